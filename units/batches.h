// Units of one kind computed together, one unit per vector lane. A run list
// or a circuit is computed in its order; units of a kind that has a lane
// compute form a batch when they follow one another and none of them reads
// the output of one before it in the run. Each unit then computes exactly
// the operations it computes alone: a unit that reads a later member of the
// batch (or itself) still sees that unit's last block, because a batch reads
// all its inputs before it writes its outputs.
//
// Units of the pure kinds (their computes read only their input blocks and
// write only their own record) may also be taken from further down the
// list, computed earlier, over the units between them, when none of those
// reads a block the moved unit writes or writes a block it reads, and each
// of those is of a kind whose compute touches nothing else that a moved unit
// touches (never a circuit). No two units that touch the same data change
// order, so every unit reads its sources' current or last block as before,
// and every sum (a bus, the mix) adds in the same order.
//
// The batches are planned on the back, in the units' records, the first time
// a pass meets a unit after anything they depend on changed: a connection
// (made by the front), a start or a stop, the dispatch path. Each change
// counts up one plan generation; a pass reads it once at its start and plans
// again the units whose role belongs to an older one.
#pragma once

#include <cstddef>
#include <type_traits>

#include "back/back.h"
#include "core/process.h"
#include "units/unit.h"

// The kinds with a lane compute of the chosen path: gZorvBack.laneKinds
// (ZVU_LaneKind in units/unit.h).

// The roles of a unit in the plan: computed alone, leading a batch (whose
// units it lists in zvu_Batch), or a member (computed by its leader,
// earlier in the pass).
enum : uint8_t {
    ZVU_BATCH_ALONE = 0,
    ZVU_BATCH_LEADER = 1,
    ZVU_BATCH_MEMBER = 2,
};

// Counts up on every change a plan depends on (front and back).
void ZVU_ChangePlans();
// Back: the generation the pass about to begin plans for.
void ZVU_BeginPass();

// The units a batch would move over: each one's record and the blocks its
// inputs read from other units.
constexpr int ZVU_MAX_JUMPED = 48;
constexpr int ZVU_MAX_JUMPED_READS = 96;
struct ZVU_Jumped {
    int count = 0;
    int reads = 0;
    const uint8_t* start[ZVU_MAX_JUMPED];
    const uint8_t* end[ZVU_MAX_JUMPED];
    const float* read[ZVU_MAX_JUMPED_READS];
};

// Whether a unit's kind is pure, so that it may be moved earlier.
bool ZVU_MayMove(const ZorvUnit* unit);
// Adds a unit to be moved over; false (nothing added) when it is a circuit,
// of a kind not known to touch only its inputs, its own record and sums that
// no pure kind reads, or when the set is full.
bool ZVU_Jump(ZVU_Jumped& jumped, ZorvUnit* unit);
// Whether a unit of a pure kind reads a block of a jumped unit, or a jumped
// unit reads one of its blocks.
bool ZVU_TouchesJumped(const ZVU_Jumped& jumped, ZorvUnit* unit);

inline void ZVU_SetRole(ZorvUnit* unit, uint8_t role) {
    unit->zvu_BatchRole = role;
    unit->zvu_PlanGeneration = gZorvProcess.passGeneration;
}

// Whether a unit is a member of a batch in this pass's plan (computed by its
// leader, earlier in the pass).
inline bool ZVU_IsMemberInPass(const ZorvUnit* unit) {
    return unit->zvu_PlanGeneration == gZorvProcess.passGeneration && unit->zvu_BatchRole == ZVU_BATCH_MEMBER;
}

// Plans the unit at n (alone, or leading a batch of its kind), computes it
// and returns the node to go on with, which it keeps for the passes that
// follow under the same plan.
ZorvNode* ZVU_PlanAndCompute(ZorvNode* n, ZorvNode* head);

// Computes the unit at n, or the batch it leads; returns the node to go on
// with, passing by the members of batches computed already (a run list
// changes only between passes, and every change plans anew).
inline ZorvNode* ZVU_ComputeNext(ZorvNode* n, ZorvNode* head) {
    ZorvUnit* unit = ZVU_FromLink(n);
    if (unit->zvu_PlanGeneration != gZorvProcess.passGeneration) return ZVU_PlanAndCompute(n, head);
    switch (unit->zvu_BatchRole) {
    case ZVU_BATCH_ALONE: unit->zvu_Compute(unit); return unit->zvu_PlanSkip;
    case ZVU_BATCH_LEADER: unit->zvu_BatchCompute(unit->zvu_Batch); return unit->zvu_PlanSkip;
    default: return n->next;  // a member: its leader computed it
    }
}

// Plans the batch of a kind from n: up to W units computed by `single`, each
// taken while readsEarlier(unit, units, count) says it reads none of the
// outputs of the units before it, from the units that follow n one after
// another or (a pure kind) over units it may be moved over; units already
// computed in the pass are passed by. Returns the number found, in units.
template <int W, typename ReadsEarlier>
inline int ZVU_PlanBatch(ZorvNode* n, ZorvNode* head, ZorvComputeFunction single, ReadsEarlier readsEarlier,
                         ZorvUnit** units) {
    int count = 0;
    ZVU_Jumped jumped;
    const bool mayMove = ZVU_MayMove(ZVU_FromLink(n));
    for (ZorvNode* next = n; count < W && next != head; next = next->next) {
        ZorvUnit* unit = ZVU_FromLink(next);
        if (ZVU_IsMemberInPass(unit)) continue;
        if (unit->zvu_Compute == single) {
            if (readsEarlier(unit, units, count)) break;
            if (jumped.count > 0 && ZVU_TouchesJumped(jumped, unit)) break;
            units[count++] = unit;
        } else if (!mayMove || !ZVU_Jump(jumped, unit)) {
            break;
        }
    }
    return count;
}

// Makes units[0] the leader of units[0 .. count): the members are marked,
// the first `listed` of them are listed in the leader's zvu_Batch, and the
// passes under this plan call `compute` on that list. `state` is the
// leader's lane state, or none (then taken at first use).
inline void ZVU_LeadBatch(ZorvUnit* const* units, int count, int listed, void (*compute)(ZorvUnit* const*),
                          ZVU_LaneState* state) {
    ZorvUnit* leader = units[0];
    ZVU_SetRole(leader, ZVU_BATCH_LEADER);
    leader->zvu_BatchSize = static_cast<uint8_t>(count);
    leader->zvu_LaneState = state;
    leader->zvu_BatchCompute = compute;
    for (int k = 0; k < listed; ++k) leader->zvu_Batch[k] = units[k];
    for (int k = 1; k < count; ++k) ZVU_SetRole(units[k], ZVU_BATCH_MEMBER);
}

// Plans the batch n leads and computes it (the kinds' `run`, called by
// ZVU_PlanAndCompute): with 2W units (when `pair` computes two vectors of
// lanes at once, so that their serial chains of state overlap), `pair`
// computes them; with W, `lanes`; with fewer, the unit at n computes alone
// (the next one plans anew). Returns the node after n: the members that
// follow are passed by.
template <int W, typename ReadsEarlier, typename LanesCompute, typename PairCompute>
inline ZorvNode* ZVU_RunBatchOrPair(ZorvNode* n, ZorvNode* head, ZorvComputeFunction single,
                                    ReadsEarlier readsEarlier, LanesCompute lanes, PairCompute pair) {
    constexpr bool kPairs = !std::is_same_v<PairCompute, std::nullptr_t>;
    constexpr int kMost = kPairs ? 2 * W : W;
    static_assert(kMost <= ZVU_MAX_LANES);
    ZorvUnit* leader = ZVU_FromLink(n);
    ZorvNode* after = n->next;
    ZorvUnit* units[kMost];
    const int found = ZVU_PlanBatch<kMost>(n, head, single, readsEarlier, units);
    if (found < W) {
        ZVU_SetRole(leader, ZVU_BATCH_ALONE);
        single(leader);
        return after;
    }
    // The units after the first W were checked against those before them
    // only, so the first W make a batch by themselves.
    const int size = found == kMost ? kMost : W;
    void (*compute)(ZorvUnit* const*) = lanes;
    if constexpr (kPairs) {
        if (size == 2 * W) compute = pair;
    }
    ZVU_LeadBatch(units, size, size, compute, nullptr);
    compute(leader->zvu_Batch);
    return after;
}

// Batches of W units only.
template <int W, typename ReadsEarlier, typename LanesCompute>
inline ZorvNode* ZVU_RunBatch(ZorvNode* n, ZorvNode* head, ZorvComputeFunction single, ReadsEarlier readsEarlier,
                              LanesCompute lanes) {
    return ZVU_RunBatchOrPair<W>(n, head, single, readsEarlier, lanes, nullptr);
}
