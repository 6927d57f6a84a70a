// The kernels of the vectorised computes, one per path, on plain blocks so
// that the tests and the benchmarks can run each path beside the scalar one.
#pragma once

#include "ugens/simd.h"
#include "units/unit.h"

// One block of the sine oscillator: the phase (the port's single-precision
// value) is read, stepped through 8 frames in double precision and stored
// back; out[i] = sin(pi * phase_i) * amplitude[i], rounded to single
// precision.
using ZVU_SineKernel = void (*)(float* phase, double twoOverRate, const float* frequency, const float* amplitude,
                                float* out);
// The same, storing the products in double precision before their rounding,
// so that tests see every bit the arithmetic computes.
using ZVU_SineKernelDoubles = void (*)(float* phase, double twoOverRate, const float* frequency,
                                       const float* amplitude, double* out);

ZVU_SineKernel ZVU_SineKernelFor(ZVU_SimdPath path);
ZVU_SineKernelDoubles ZVU_SineKernelDoublesFor(ZVU_SimdPath path);

// The sine oscillator's compute for the path; nullptr for the scalar one.
ZorvComputeFunction ZVU_WaveSineComputeFor(ZVU_SimdPath path);

// The lane kind of a compute that has batches on the AVX2 and AVX-512 paths
// only: `avx2` or `avx512` describes them (units/batches.h, ZVU_BatchKind),
// the other paths (and a path given none) have none. Its units are
// recognised by `single`.
inline ZVU_LaneKind ZVU_LanesOnVectorPaths(ZVU_SimdPath path, ZorvComputeFunction single, ZVU_LaneKind (*avx2)(),
                                           ZVU_LaneKind (*avx512)()) {
    ZVU_LaneKind kind{single, 0, nullptr, nullptr, nullptr};
    if (path == ZVU_SIMD_AVX2 && avx2 != nullptr) kind = avx2();
    if (path == ZVU_SIMD_AVX512 && avx512 != nullptr) kind = avx512();
    kind.single = single;
    return kind;
}

// Batches of 8 and 16 wave tables (their arithmetic holds no vector code).
void ZVU_WaveTableBatch8(ZorvUnit* const* units);
void ZVU_WaveTableBatch16(ZorvUnit* const* units);

// The sine oscillator's lanes for the path, recognised by its compute.
ZVU_LaneKind ZVU_WaveSineLanesFor(ZVU_SimdPath path, ZorvComputeFunction single);
// The sawtooth's lanes (its single compute is the scalar one on every path),
// and the biquad's.
ZVU_LaneKind ZVU_WaveSawtoothLanesFor(ZVU_SimdPath path, ZorvComputeFunction single);
// The interpolated noise's lanes (its single compute is the scalar one on
// every path).
ZVU_LaneKind ZVU_NoiseInterpolatedLanesFor(ZVU_SimdPath path, ZorvComputeFunction single);
ZVU_LaneKind ZVU_FilterBiquadLanesFor(ZVU_SimdPath path, ZorvComputeFunction single);

// The band-limited sawtooth's compute for the path; nullptr for the scalar
// one.
ZorvComputeFunction ZVU_WaveBandSawtoothComputeFor(ZVU_SimdPath path);
// Its lanes, recognised by that compute.
ZVU_LaneKind ZVU_WaveBandSawtoothLanesFor(ZVU_SimdPath path, ZorvComputeFunction single);
// The state-variable filter's lanes (its single compute is the scalar one on
// every path).
ZVU_LaneKind ZVU_FilterStateVariableLanesFor(ZVU_SimdPath path, ZorvComputeFunction single);

// Bus writers and line outputs computed together (only their sums' trip
// through memory changes, on the vector paths).
ZVU_LaneKind ZVU_BusWriterBatchesFor(ZVU_SimdPath path, ZorvComputeFunction single);
ZVU_LaneKind ZVU_LineOutBatchesFor(ZVU_SimdPath path, ZorvComputeFunction single);

// The variable-rate sample player's lanes (its single compute is the scalar
// one on every path).
ZVU_LaneKind ZVU_PlayerSampleVarRateLanesFor(ZVU_SimdPath path, ZorvComputeFunction single);
// The envelope player's lanes (its single compute is the scalar one on
// every path).
ZVU_LaneKind ZVU_PlayerEnvelopeLanesFor(ZVU_SimdPath path, ZorvComputeFunction single);

// Put the path's computes into the oscillator and filter classes.
void ZVU_SelectOscillatorComputes(ZVU_SimdPath path);
void ZVU_SelectFilterComputes(ZVU_SimdPath path);
void ZVU_SelectBandLimitedComputes(ZVU_SimdPath path);
void ZVU_SelectSumComputes(ZVU_SimdPath path);
// Put the path's batches of the frame-by-frame kinds (arithmetic, mixing,
// bus reader, line input) into the lane kinds; their single computes stay
// the scalar ones.
void ZVU_SelectArithmeticLanes(ZVU_SimdPath path);
// The same for the square, triangle, pulse and impulse oscillators and white
// noise.
void ZVU_SelectWaveLanes(ZVU_SimdPath path);
// The same for the one-pole, one-zero, one-pole-one-zero and two-pole
// filters, the spring-mass resonator, the exponential and linear lags, the
// peak follower, the latch, the Schmitt trigger and the parabolic arch.
void ZVU_SelectRecursiveLanes(ZVU_SimdPath path);
// Batches of the table readers, each unit by its one-unit compute.
void ZVU_SelectCallBatches(ZVU_SimdPath path);
// The fixed delay's batches (ugens/delays.cpp) and the variable delay's
// lanes (ugens/delays_vector.cpp); both kinds' single computes are the
// scalar ones on every path.
ZVU_LaneKind ZVU_DelayFixedBatchesFor(ZVU_SimdPath path);
void ZVU_SelectDelayBatches(ZVU_SimdPath path);
void ZVU_SelectPlayerComputes(ZVU_SimdPath path);
