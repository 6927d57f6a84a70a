// Lanes a batch keeps from one block to the next (units/batches.h).
//
// Under a plan only its batch computes a member, and outside the computes a
// member's record changes only through a port value the back applies (a
// set-port command reaching its tick) or through what changes the plan (a
// start, a stop, a connection, the dispatch path). What a batch read from
// its members' records (input values of their own, settings, the blocks its
// inputs read) and what it wrote back (phases, filter histories) therefore
// still holds at its next block: the batch keeps them in its lane layout and
// reads them back, instead of gathering them from every record again. Each
// port value applied counts up the lane epoch, which makes everything kept
// stale; a new plan takes new lane states.
//
// The states come from one arena of memory the process keeps (its pages
// touched once, at the first initialisation); the back hands each batch of
// a plan the bytes its kind keeps, in turn, and takes them all back when the
// plan generation changes. When the arena runs out, the batches left gather
// their lanes at every block, as without it.
#pragma once

#include <cstdint>

#include "core/process.h"
#include "units/unit.h"

constexpr int ZVU_LANE_STATE_BYTES = 1536;      // what one batch keeps at most
constexpr int32_t ZVU_LANE_STATE_LINES = 24576;  // the arena, in lines of 64 bytes (1.5 MB)

struct alignas(64) ZVU_LaneState {
    uint64_t epoch;  // the lane epoch of what it keeps; 0: nothing
    int32_t bytes;   // what it holds
    alignas(64) unsigned char lanes[ZVU_LANE_STATE_BYTES];
};

struct ZVU_LaneStatePool {
    int32_t used;  // back: lines handed out under `generation`
    uint64_t generation;
};

// Front, at a fresh initialisation.
void ZVU_InitLaneStates();

// Back: makes what every batch keeps stale (a port value is being applied).
inline void ZVU_NewLaneEpoch() { gZorvProcess.laneEpoch += 1; }

// Back: the state of the batch `leader` leads under this pass's plan, of at
// least `bytes`, taken from the arena at first use; none when it has run out.
ZVU_LaneState* ZVU_LaneStateOf(ZorvUnit* leader, int32_t bytes);

// Back: whether a state of `bytes` is left for a batch of this pass's plan.
bool ZVU_LaneStateFree(int32_t bytes);
// Back: the lines of the arena not handed out under this pass's plan.
int32_t ZVU_LaneStateLinesLeft();

// Back: what the batch kept at an earlier block, or none.
template <typename Kept>
inline Kept* ZVU_KeptLanes(const ZorvUnit* leader) {
    static_assert(sizeof(Kept) <= ZVU_LANE_STATE_BYTES && alignof(Kept) <= 64);
    ZVU_LaneState* state = leader->zvu_LaneState;
    if (state == nullptr || state->epoch != gZorvProcess.laneEpoch) return nullptr;
    return reinterpret_cast<Kept*>(state->lanes);
}

// Back: where the batch keeps this block's lanes for its next blocks (marked
// kept as of now), or none.
template <typename Kept>
inline Kept* ZVU_KeepLanes(ZorvUnit* leader) {
    static_assert(sizeof(Kept) <= ZVU_LANE_STATE_BYTES && alignof(Kept) <= 64);
    ZVU_LaneState* state = ZVU_LaneStateOf(leader, static_cast<int32_t>(sizeof(Kept)));
    if (state == nullptr) return nullptr;
    state->epoch = gZorvProcess.laneEpoch;
    return reinterpret_cast<Kept*>(state->lanes);
}
