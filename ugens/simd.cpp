// The choice of the vector path. Front: made at a fresh initialisation, or by
// a test or benchmark, while no back runs.
#include "ugens/simd.h"

#include <cstdlib>
#include <cstring>

#include "units/compute.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"

namespace {
// Indexed by the ZVU_SimdPath value, so the order must match the enum's; ZVU_ParseSimdPath returns
// the index of the matching name.
const char* const kNames[ZVU_SIMD_PATHS] = {"scalar", "sse2", "avx2", "avx512"};
}  // namespace

bool ZVU_SimdPathRuns(ZVU_SimdPath path) {
    switch (path) {
    case ZVU_SIMD_SCALAR: return true;
#if defined(__x86_64__)
    // SSE2 belongs to the x86-64 baseline, so no processor check is needed.
    case ZVU_SIMD_SSE2: return true;
    case ZVU_SIMD_AVX2: return __builtin_cpu_supports("avx2");
    case ZVU_SIMD_AVX512: return __builtin_cpu_supports("avx512f");
#endif
    // Builds for other processors reach this for every path but scalar.
    default: return false;
    }
}

int ZVU_ParseSimdPath(const char* text) {
    if (text == nullptr) return -1;
    for (int path = 0; path < ZVU_SIMD_PATHS; ++path) {
        // The match is exact and case-sensitive: "avx2" gives 2, "AVX2" gives -1.
        if (std::strcmp(text, kNames[path]) == 0) return path;
    }
    return -1;
}

ZVU_SimdPath ZVU_ChooseSimdPath() {
    const int forced = ZVU_ParseSimdPath(std::getenv("ZORV_SIMD"));
    // Unset or unrecognised text starts at the widest path, 3. The descent ends at scalar at the
    // latest: avx512 forced on a processor with only AVX2 goes from 3 to 2.
    int path = forced >= 0 ? forced : ZVU_SIMD_PATHS - 1;
    while (!ZVU_SimdPathRuns(static_cast<ZVU_SimdPath>(path))) --path;
    return static_cast<ZVU_SimdPath>(path);
}

ZVU_SimdPath ZVU_UseSimdPath(ZVU_SimdPath path) {
    int p = path;
    while (p > 0 && !ZVU_SimdPathRuns(static_cast<ZVU_SimdPath>(p))) --p;
    gZorvCompute.simdPath = static_cast<ZVU_SimdPath>(p);
    ZVU_PutPathComputes(gZorvCompute.simdPath);
    ZVU_ChangePlans();  // the lane kinds are others now
    return gZorvCompute.simdPath;
}

// Neither records the path nor calls ZVU_ChangePlans, so ZVU_ActiveSimdPath keeps naming the
// earlier one.
void ZVU_PutPathComputes(ZVU_SimdPath path) {
    ZVU_SelectOscillatorComputes(path);
    ZVU_SelectFilterComputes(path);
    ZVU_SelectBandLimitedComputes(path);
    ZVU_SelectSumComputes(path);
    ZVU_SelectArithmeticLanes(path);
    // Takes each class's zvc_Compute as the key that recognises its units, so selectors replacing
    // those computes must run earlier.
    ZVU_SelectWaveLanes(path);
    ZVU_SelectRecursiveLanes(path);
    ZVU_SelectCallBatches(path);
    ZVU_SelectDelayBatches(path);
    ZVU_SelectPlayerComputes(path);
}

ZVU_SimdPath ZVU_ActiveSimdPath() { return gZorvCompute.simdPath; }

const char* ZVU_SimdPathName(ZVU_SimdPath path) {
    return path >= 0 && path < ZVU_SIMD_PATHS ? kNames[path] : "unknown";
}
