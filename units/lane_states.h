// Lanes a batch keeps from one block of a tick to the next (units/batches.h).
//
// Between two blocks of a tick only the units' computes write their
// records, and under a plan only its batch computes a member. What a batch
// read from its members' records at one block (input values of their own,
// settings) and what it wrote back (phases, filter histories) therefore
// still holds at the next block of the tick: the batch keeps them in its
// lane layout and reads them back, instead of gathering them from each
// record again. Everything else may change only between ticks (commands,
// port values), or changes the plan (a connection, a start, a stop), and
// either makes what was kept stale: each tick and each port value the back
// applies counts up the lane epoch, and a new plan takes new lane states.
//
// The states come from a pool the front allocates at a fresh
// initialisation; the back hands them to the batches of a plan in turn and
// takes them all back when the plan generation changes. When the pool runs
// out, the batches left gather their lanes at every block, as without it.
#pragma once

#include <cstdint>

#include "core/process.h"
#include "units/unit.h"

constexpr int ZVU_LANE_STATE_BYTES = 1280;
constexpr int ZVU_LANE_STATES = 512;

struct alignas(64) ZVU_LaneState {
    uint64_t epoch;  // the lane epoch of what it keeps; 0: nothing
    alignas(64) unsigned char lanes[ZVU_LANE_STATE_BYTES];
};

struct ZVU_LaneStatePool {
    void* memory;           // the front's allocation
    ZVU_LaneState* states;  // aligned within it
    int32_t count;
    int32_t used;           // back: handed out under `generation`
    uint64_t generation;
};

// Front, at a fresh initialisation and at the final termination.
void ZVU_InitLaneStates();
void ZVU_FreeLaneStates();

// Back: makes what every batch keeps stale (a port value was applied, or a
// tick begins).
inline void ZVU_NewLaneEpoch() { gZorvProcess.laneEpoch += 1; }

// Back: the state of the batch `leader` leads under this pass's plan, taken
// from the pool at first use; none when the pool has run out.
ZVU_LaneState* ZVU_LaneStateOf(ZorvUnit* leader);

// Back: what the batch kept at an earlier block of this tick, or none.
template <typename Kept>
inline Kept* ZVU_KeptLanes(const ZorvUnit* leader) {
    static_assert(sizeof(Kept) <= ZVU_LANE_STATE_BYTES && alignof(Kept) <= 64);
    ZVU_LaneState* state = leader->zvu_LaneState;
    if (state == nullptr || state->epoch != gZorvProcess.laneEpoch) return nullptr;
    return reinterpret_cast<Kept*>(state->lanes);
}

// Back: where the batch keeps this block's lanes for the next blocks of the
// tick (marked kept as of now), or none.
template <typename Kept>
inline Kept* ZVU_KeepLanes(ZorvUnit* leader) {
    static_assert(sizeof(Kept) <= ZVU_LANE_STATE_BYTES && alignof(Kept) <= 64);
    ZVU_LaneState* state = ZVU_LaneStateOf(leader);
    if (state == nullptr) return nullptr;
    state->epoch = gZorvProcess.laneEpoch;
    return reinterpret_cast<Kept*>(state->lanes);
}
