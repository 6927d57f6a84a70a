// The compute state: what the running units and their computes share while
// the back runs them, beneath the kinds (ugens/) that compute and the back
// that drives them. The run lists, the current block of the stereo mix and
// of the line input, the block unconnected bus outputs add into, the
// wavetable sets, the vector path and its lane kinds, the lanes batches keep,
// and the stops computes ask for. The back's own state (the whole tick's mix
// and input, the scheduler) stays in its record (back/back.h).
//
// Shared: the front sets it up at a fresh initialisation (and chooses the
// path and its lane kinds, outside any tick); the back runs on it.
#pragma once

#include <cstdint>

#include "core/ringlist.h"
#include "units/lane_states.h"
#include "units/unit.h"

constexpr int32_t ZORV_PRIORITIES = 3;

// A wavetable set (ugens/sawmulti.h builds and reads it): eight
// single-period tables of a rising sawtooth with 1, 2, 4, ..., 128
// harmonics, or of the band-limited triangle.
struct ZorvSawMulti {
    int32_t count;   // number of tables (8), 0 when the set could not be built
    int32_t n;       // points per period (1024)
    float half;      // n / 2, the phase-to-index scale
    float** tables;  // count tables of n + 1 values; point n repeats point 0
    // The same values interleaved for the lanes' reads, one 16-byte load a
    // lane-frame: for level m (0..levels - 1, levels = max(count - 1, 1)),
    // entry j (0..n - 1) is quads[4 * (n * m + j) ...] = T_m[j], T_m[j + 1],
    // T_m+1[j], T_m+1[j + 1] (T_m+1 is T_m when count is 1). Present
    // exactly when the tables are.
    float* quads;
};

// The vector paths of the hot computes (ugens/simd.h chooses one).
enum ZVU_SimdPath : int {
    ZVU_SIMD_SCALAR = 0,  // one frame at a time, as the arithmetic is written
    ZVU_SIMD_SSE2 = 1,    // frame-parallel parts in the baseline's vectors
    ZVU_SIMD_AVX2 = 2,
    ZVU_SIMD_AVX512 = 3,
};
constexpr int ZVU_SIMD_PATHS = 4;

struct ZorvCompute {
    ZorvNode runLists[ZORV_PRIORITIES];  // running units of priority 0, 1, 2
    // The current 8-frame block of the mix and of the line input, inside the
    // back's tick buffers (back/back.h); moved on block by block.
    float* mixLeftBlock;
    float* mixRightBlock;
    float* inputLeftBlock;
    float* inputRightBlock;
    // The block every unconnected bus output adds into; nothing reads it.
    float scratchBlock[ZORV_BLOCK];
    // Built at a fresh initialisation by the front, read-only while units
    // run, freed at the final termination (ugens/sawmulti.h).
    ZorvSawMulti sawMulti;
    ZorvSawMulti triangleMulti;
    // The vector path of the hot computes, chosen by the front at every fresh
    // initialisation (ugens/simd.h).
    ZVU_SimdPath simdPath;
    // The kinds with a lane compute on that path (units/batches.h), set with
    // it; read by the back as it plans batches.
    ZVU_LaneKind laneKinds[ZVU_LANE_KINDS];
    // The lanes batches keep from block to block (units/lane_states.h).
    ZVU_LaneStatePool laneStates;
    // Stops requested by computes during this tick, applied at its end
    // (the run lists are walked only when there are some).
    int32_t stopRequests;
};

// Reset rules in core/process.h.
extern ZorvCompute gZorvCompute;

// Back: asks for the unit's stop (a member's: its circuit's) at the end of
// this tick.
void ZVU_RequestStop(ZorvUnit* unit);
