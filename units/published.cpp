// Publishing output blocks for the front's reads. The computes (one unit at
// a time or in batches) store their blocks plainly, as fast as they can;
// in real time Zorv_GetPort, running in a caller's thread, never reads those
// blocks but the word each output part publishes here, after every tick,
// with a relaxed atomic store: the first frame of the block the part holds.
// Back only, except on a unit no other thread can reach yet (its creation).
#include "core/atomic.h"
#include "units/unit.h"

void ZVU_PublishOutputs(ZorvUnit* unit) {
    if (unit->zvu_IsCircuit) {
        ZorvNode* members = &reinterpret_cast<ZorvCircuit*>(unit)->zvu_Members;
        for (ZorvNode* n = members->next; n != members; n = n->next) ZVU_PublishOutputs(ZVU_FromLink(n));
        return;
    }
    const ZorvUnitClass* cls = unit->zvu_Class;
    for (int p = 0; p < cls->zvc_NumPorts; ++p) {
        const ZorvPortDesc* port = &cls->zvc_Ports[p];
        if (port->zvp_Kind != ZV_PORT_OUTPUT) continue;
        for (int part = 0; part < port->zvp_NumParts; ++part) {
            ZorvOutputPart* output = ZVU_OutputPart(unit, port, part);
            ZorvA_StoreRelaxed(output->zvo_Latest, output->zvo_Values[0]);
        }
    }
}

void ZVU_PublishRunList(ZorvNode* list) {
    for (ZorvNode* n = list->next; n != list; n = n->next) ZVU_PublishOutputs(ZVU_FromLink(n));
}
