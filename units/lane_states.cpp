// The arena of lane states (units/lane_states.h). Two sides, each marked:
// the front touches the arena once in the process and resets the pool at a
// fresh initialisation, while no back runs; the back hands its lines to the
// leaders of a plan's batches and takes them all back when the plan changes.
#include "units/lane_states.h"

#include <cstdint>
#include <cstring>

#include "units/compute.h"

namespace {
constexpr int32_t kLine = 64;
constexpr int32_t kHeaderLines = static_cast<int32_t>(offsetof(ZVU_LaneState, lanes)) / kLine;
static_assert(offsetof(ZVU_LaneState, lanes) % kLine == 0);

struct alignas(64) Line {
    unsigned char bytes[kLine];
};
Line gArena[ZVU_LANE_STATE_LINES];
bool gArenaTouched = false;

int32_t LinesFor(int32_t bytes) { return kHeaderLines + (bytes + kLine - 1) / kLine; }

// The lines handed out under this pass's plan.
int32_t& UsedNow() {
    ZVU_LaneStatePool& pool = gZorvCompute.laneStates;
    if (pool.generation != gZorvProcess.passGeneration) {  // the last plan's are free again
        pool.generation = gZorvProcess.passGeneration;
        pool.used = 0;
    }
    return pool.used;
}
}  // namespace

// ---- Front: the pool's life -----------------------------------------------

void ZVU_InitLaneStates() {
    gZorvCompute.laneStates = ZVU_LaneStatePool{};
    // Every page written once in the process, here on the front, so that the
    // back's first use of a state never waits for the system to map one.
    // What the states hold is valid only under the plan that handed them out.
    if (!gArenaTouched) {
        std::memset(static_cast<void*>(gArena), 0, sizeof gArena);
        gArenaTouched = true;
    }
}

// ---- Back: states for the leaders of a plan ---------------------------------

ZVU_LaneState* ZVU_LaneStateOf(ZorvUnit* leader, int32_t bytes) {
    ZVU_LaneState* state = leader->zvu_LaneState;
    if (state != nullptr && state->bytes >= bytes) return state;
    int32_t& used = UsedNow();
    const int32_t lines = LinesFor(bytes);
    if (bytes > ZVU_LANE_STATE_BYTES || lines > ZVU_LANE_STATE_LINES - used) return nullptr;
    state = reinterpret_cast<ZVU_LaneState*>(&gArena[used]);
    used += lines;
    state->epoch = 0;
    state->bytes = bytes;
    leader->zvu_LaneState = state;
    return state;
}

bool ZVU_LaneStateFree(int32_t bytes) { return LinesFor(bytes) <= ZVU_LANE_STATE_LINES - UsedNow(); }

int32_t ZVU_LaneStateLinesLeft() { return ZVU_LANE_STATE_LINES - UsedNow(); }
