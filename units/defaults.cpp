// The writing of port defaults, shared by both sides: the front writes the
// creation defaults into a unit it has just made, the back the start
// defaults into a unit it is starting; each writes only a record no other
// thread is computing or changing at that moment.
#include "core/atomic.h"
#include "units/unit.h"

namespace {
// One relaxed atomic store a value: the front may read an input's values,
// and an output's published frame, at any time (Zorv_GetPort).
void Fill(float* values, float value) {
    for (int i = 0; i < ZORV_BLOCK; ++i) ZorvA_StoreRelaxed(values[i], value);
}

// Defaults are converted with the declared type, not a part's current one.
void WriteDefault(ZorvUnit* unit, const ZorvPortDesc* port, int part) {
    float value = 0.0f;
    if (ZVU_ConvertSignal(port->zvp_SignalType, port->zvp_Default, &value) != 0) return;
    switch (port->zvp_Kind) {
        case ZV_PORT_INPUT: Fill(ZVU_InputPart(unit, port, part)->zvi_Values, value); break;
        case ZV_PORT_OUTPUT: {
            ZorvOutputPart* output = ZVU_OutputPart(unit, port, part);
            Fill(output->zvo_Values, value);
            ZorvA_StoreRelaxed(output->zvo_Latest, value);
            break;
        }
        case ZV_PORT_VARIABLE: ZVU_WriteBack(ZVU_VariablePart(unit, port, part)->zvv_Value, value); break;
        default: break;
    }
}
}  // namespace

int32_t ZVU_ApplyDefaults(ZorvUnit* unit, uint8_t mask) {
    if (unit->zvu_IsCircuit) {
        ZorvNode* members = &reinterpret_cast<ZorvCircuit*>(unit)->zvu_Members;
        for (ZorvNode* n = members->next; n != members; n = n->next) {
            const int32_t result = ZVU_ApplyDefaults(ZVU_FromLink(n), mask);
            if (result < 0) return result;
        }
        return 0;
    }
    const ZorvUnitClass* cls = unit->zvu_Class;
    for (int p = 0; p < cls->zvc_NumPorts; ++p) {
        const ZorvPortDesc* port = &cls->zvc_Ports[p];
        if ((port->zvp_ApplyWhen & mask) == 0) continue;
        for (int part = 0; part < port->zvp_NumParts; ++part) WriteDefault(unit, port, part);
    }
    return 0;
}
