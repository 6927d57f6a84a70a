// Port values on the back: a timed set reaching its tick writes the value,
// converted by the part's signal type, into the part. Back only.
#include "core/atomic.h"
#include "units/lane_states.h"
#include "units/unit.h"

void ZVU_ApplyPortValue(ZorvUnit* unit, const ZorvPortDesc* port, int32_t part, float value) {
    ZVU_NewLaneEpoch();  // a batch may keep the old value in its lanes
    if (port->zvp_Kind == ZV_PORT_INPUT) {
        ZorvInputPart* in = ZVU_InputPart(unit, port, part);
        float converted = 0.0f;
        if (ZVU_ConvertSignal(in->zvi_SignalType, value, &converted) != 0) return;
        for (float& v : in->zvi_Values) ZorvA_StoreRelaxed(v, converted);  // the front may read them
    } else if (port->zvp_Kind == ZV_PORT_VARIABLE) {
        ZorvVariablePart* var = ZVU_VariablePart(unit, port, part);
        float converted = 0.0f;
        if (ZVU_ConvertSignal(var->zvv_SignalType, value, &converted) != 0) return;
        ZVU_WriteBack(var->zvv_Value, converted);
    }
}
