// Units of one kind computed together, one unit per vector lane. A run list
// or a circuit is computed in its order; where several units of a kind that
// has a lane compute follow one another, and none of them reads the output
// of one before it in the run, they are computed as one batch. Each unit
// then computes exactly the operations it computes alone: a unit that reads
// a later member of the batch (or itself) still sees that unit's last block,
// because a batch reads all its inputs before it writes its outputs. The
// check is made per block, since the front may connect ports at any time.
#pragma once

#include "units/unit.h"

// A kind with a lane compute, recognised by its units' compute function.
struct ZVU_LaneKind {
    ZorvComputeFunction single;
    // Computes a batch from n (or the unit at n alone when no batch can be
    // made) and returns the node to go on with; head ends the ring.
    ZorvNode* (*run)(ZorvNode* n, ZorvNode* head);
};

constexpr int ZVU_LANE_KINDS = 4;  // sine, sawtooth, biquad, state-variable filter
extern ZVU_LaneKind gZvuLaneKinds[ZVU_LANE_KINDS];

// Computes the unit at n, or the batch it starts; returns the node to go on
// with (read before anything computes: a unit may leave the list then).
inline ZorvNode* ZVU_ComputeNext(ZorvNode* n, ZorvNode* head) {
    ZorvUnit* unit = ZVU_FromLink(n);
    ZorvNode* next = n->next;
    // A batch needs at least the next unit to be of the same kind; a unit
    // between others computes at once.
    if (next != head && ZVU_FromLink(next)->zvu_Compute == unit->zvu_Compute) {
        for (const ZVU_LaneKind& kind : gZvuLaneKinds) {
            if (kind.run != nullptr && unit->zvu_Compute == kind.single) return kind.run(n, head);
        }
    }
    unit->zvu_Compute(unit);
    return next;
}

// The run of a kind: up to W consecutive units computed by `single`, each
// taken while readsEarlier(unit, units, count) says it reads none of the
// outputs of the units before it. With W of them, `lanes` computes them;
// with fewer, the first computes alone and the next one starts anew.
template <int W, typename ReadsEarlier, typename LanesCompute>
inline ZorvNode* ZVU_RunBatch(ZorvNode* n, ZorvNode* head, ZorvComputeFunction single, ReadsEarlier readsEarlier,
                              LanesCompute lanes) {
    ZorvUnit* units[W];
    int count = 0;
    ZorvNode* next = n;
    while (count < W && next != head) {
        ZorvUnit* unit = ZVU_FromLink(next);
        if (unit->zvu_Compute != single || readsEarlier(unit, units, count)) break;
        units[count++] = unit;
        next = next->next;
    }
    if (count == W) {
        lanes(units);
        return next;
    }
    ZorvNode* after = n->next;
    single(units[0]);
    return after;
}
