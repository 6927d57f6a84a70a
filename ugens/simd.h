// The vector paths of the hot computes. Each is built for the baseline
// processor and, on x86-64, for AVX2 and AVX-512; one path is chosen at every
// fresh initialisation from the processor's features, or forced by the
// environment variable ZORV_SIMD (scalar, sse2, avx2 or avx512; a path the
// processor cannot run falls back to the best one it can). Every path
// computes the same IEEE operations in the same order as the scalar one, so
// all of them give the same bits.
#pragma once

// ZVU_SimdPath is declared with the compute state, which holds the chosen one.
#include "units/compute.h"

// True when this processor (and this build) can run the path.
bool ZVU_SimdPathRuns(ZVU_SimdPath path);
// The path named by text as ZORV_SIMD takes it; -1 for any other text.
int ZVU_ParseSimdPath(const char* text);
// The path an initialisation takes: ZORV_SIMD if it names one that runs,
// else the best that runs.
ZVU_SimdPath ZVU_ChooseSimdPath();
// Puts the path's computes into the unit classes; units created afterwards
// use them. Front only, outside any tick. A path that does not run here
// gives the best one below it. Returns the path taken.
ZVU_SimdPath ZVU_UseSimdPath(ZVU_SimdPath path);
// Puts the path's computes into the unit classes and the lane kinds as
// given, whether or not this processor runs it: what ZVU_UseSimdPath does
// once it has taken a path, and how the unit reference reads every path's
// computes without running one. Front only, outside any tick; afterwards
// ZVU_UseSimdPath again before any unit computes.
void ZVU_PutPathComputes(ZVU_SimdPath path);
ZVU_SimdPath ZVU_ActiveSimdPath();
const char* ZVU_SimdPathName(ZVU_SimdPath path);
