// Publishing output blocks for the front's reads. The computes (one unit at
// a time or in batches) store their blocks plainly, as fast as they can;
// in real time Zorv_GetPort, running in a caller's thread, never reads those
// blocks but the word each output part publishes here, after every tick,
// with a relaxed atomic store: the first frame of the block the part holds.
// Back only, except on a unit no other thread can reach yet (its creation).
#include "core/atomic.h"
#include "units/unit.h"

void ZVU_PublishOutputs(ZorvUnit* unit) {
    ZVU_ForEachOutputPart(unit, [](ZorvOutputPart* output) {
        ZorvA_StoreRelaxed(output->zvo_Latest, output->zvo_Values[0]);
    });
}

void ZVU_PublishRunList(ZorvNode* list) {
    for (ZorvNode* n = list->next; n != list; n = n->next) ZVU_PublishOutputs(ZVU_FromLink(n));
}
