// Running units on the back: start, stop, holding outputs, and the compute
// operation of circuits. Back only; these run only between blocks, never
// while a run list is being run.
#include "units/compute.h"
#include "core/atomic.h"
#include "units/batches.h"
#include "units/lane_states.h"
#include "units/planner.h"
#include "units/unit.h"
#include "zorv.h"

int32_t ZVU_StartUnit(ZorvUnit* unit) {
    if (unit->zvu_Running == ZVU_RUNNING) return 0;
    // A start posted before the unit became a member of a circuit is refused.
    if (!ZVU_TakeClaim(unit, ZVU_CLAIM_RUN_LIST)) return ZORV_ERR_NOT_INDEPENDENT;
    const int32_t defaults = ZVU_ApplyDefaults(unit, ZV_APPLY_AT_START);
    if (defaults < 0) {
        ZVU_DropClaim(unit);
        return defaults;
    }
    // The front may set the priority meanwhile: a start takes either value.
    const uint8_t priority = ZorvA_LoadRelaxed(unit->zvu_Priority);
    ZorvL_InsertBefore(&gZorvCompute.runLists[priority], ZVU_Link(unit));
    unit->zvu_Running = ZVU_RUNNING;
    ZVU_NoteStart(unit, priority);
    return 0;
}

int32_t ZVU_StopUnit(ZorvUnit* unit) {
    // Only a running unit holds the run-list claim; a member is never running.
    if (unit->zvu_Running != ZVU_STOPPED) {
        ZorvL_Remove(ZVU_Link(unit));
        unit->zvu_Running = ZVU_STOPPED;
        ZVU_NoteStop(unit);
        ZVU_DropClaim(unit);
        ZVU_HoldOutputs(unit);
    }
    return 0;
}

// A stopped unit's outputs keep their last computed value in every frame.
void ZVU_HoldOutputs(ZorvUnit* unit) {
    ZVU_ForEachOutputPart(unit, [](ZorvOutputPart* output) {
        float* values = output->zvo_Values;
        for (int i = 0; i < ZORV_BLOCK - 1; ++i) values[i] = values[ZORV_BLOCK - 1];
    });
}

void ZVU_ComputeCircuit(ZorvUnit* circuit) {
    // A run list's plan computes a running circuit's members itself; this
    // computes them one by one in member order, where a list is computed in
    // list order or a circuit is computed outside its list. What batches
    // keep may then be out of date: they gather again.
    ZVU_NewLaneEpoch();
    ZorvNode* members = &reinterpret_cast<ZorvCircuit*>(circuit)->zvu_Members;
    for (ZorvNode* n = members->next; n != members;) {
        ZorvNode* next = n->next;
        ZorvUnit* member = ZVU_FromLink(n);
        member->zvu_Compute(member);
        n = next;
    }
}
