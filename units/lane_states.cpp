// The pool of lane states (units/lane_states.h). Two sides, each marked:
// the front allocates the pool at a fresh initialisation and frees it at the
// final termination, while no back runs; the back hands its states to the
// leaders of a plan's batches and takes them all back when the plan changes.
#include "units/lane_states.h"

#include <cstdint>

#include "back/back.h"
#include "core/memory.h"

// ---- Front: the pool's life -----------------------------------------------

void ZVU_InitLaneStates() {
    ZVU_LaneStatePool& pool = gZorvBack.laneStates;
    pool = ZVU_LaneStatePool{};
    constexpr int32_t kBytes = ZVU_LANE_STATES * static_cast<int32_t>(sizeof(ZVU_LaneState)) + 64;
    pool.memory = ZorvF_AllocateMemory(kBytes, "lane states");
    if (pool.memory == nullptr) return;  // batches then gather at every block
    // Every page touched here, so that the back's first use of a state never
    // waits for the system to map one.
    auto* bytes = static_cast<volatile unsigned char*>(pool.memory);
    for (int32_t at = 0; at < kBytes; at += 4096) bytes[at] = 0;
    const auto at = reinterpret_cast<uintptr_t>(pool.memory);
    pool.states = reinterpret_cast<ZVU_LaneState*>((at + 63) & ~uintptr_t{63});
    pool.count = ZVU_LANE_STATES;
}

void ZVU_FreeLaneStates() {
    ZVU_LaneStatePool& pool = gZorvBack.laneStates;
    if (pool.memory != nullptr) ZorvF_FreeMemory(pool.memory);
    pool = ZVU_LaneStatePool{};
}

// ---- Back: states for the leaders of a plan ---------------------------------

ZVU_LaneState* ZVU_LaneStateOf(ZorvUnit* leader) {
    if (leader->zvu_LaneState != nullptr) return leader->zvu_LaneState;
    ZVU_LaneStatePool& pool = gZorvBack.laneStates;
    if (pool.generation != gZorvProcess.passGeneration) {  // the last plan's are free again
        pool.generation = gZorvProcess.passGeneration;
        pool.used = 0;
    }
    if (pool.used == pool.count) return nullptr;
    ZVU_LaneState* state = &pool.states[pool.used++];
    state->epoch = 0;
    leader->zvu_LaneState = state;
    return state;
}

bool ZVU_LaneStateFree() {
    const ZVU_LaneStatePool& pool = gZorvBack.laneStates;
    return pool.states != nullptr && (pool.generation != gZorvProcess.passGeneration || pool.used < pool.count);
}
