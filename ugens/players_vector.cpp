// The variable-rate sample player in lanes: the units of a batch
// (units/batches.h), one unit per lane, on the AVX2 and AVX-512 paths. A
// block's fractions form a chain from frame to frame that depends on the
// rates alone; the lanes run the chains of all the batch's units side by
// side, then each unit makes its outputs and queue steps as its one-unit
// compute does (ugens/players.cpp). Each lane makes the operations of its
// unit's one-unit compute: the whole part of each fraction by the rounding
// of ZVU_FloorIndexNear, which is the one-unit compute's comparisons' value
// for every fraction it can hold. Every input is read before any output is
// written, so a unit that reads a later member sees its last block; a unit
// whose rate reads its own output computes frame by frame, as alone.
#include <cstdint>
#include <cstring>

#include "units/compute.h"
#include "core/front.h"
#include "ugens/bandlimited_lanes.h"
#include "ugens/kind.h"
#include "ugens/lanes.h"
#include "ugens/players.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"

namespace {

#if defined(__x86_64__)

constexpr int kFrames = ZORV_BLOCK;

// The block's fractions and whole steps of G vectors of W units.
template <int W, int G>
struct VarRateChains {
    FloatLanes<W> at[G][kFrames];    // the fraction each frame starts with
    IntLanes<W> whole[G][kFrames];   // the samples each frame steps on by
    FloatLanes<W> last[G];           // the fraction after the block
};

// fraction -> fraction moved on by the rate, less its whole part, in lanes.
template <int W, int G>
ZVU_ALWAYS_INLINE void RunChains(VarRateChains<W, G>& chains, const float (*rate)[kFrames], const float* first,
                                 double framePeriod) {
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52, as ZVU_FloorIndexNear
    Lanes<W> fraction[G];
    for (int g = 0; g < G; ++g) ZVU_SetLanes<W>(fraction[g], [&](int l) { return double{first[g * W + l]}; });
    for (int i = 0; i < kFrames; ++i) {
        for (int g = 0; g < G; ++g) {
            chains.at[g][i] = ZVU_ROUNDED(W, fraction[g]);
            Lanes<W> r;
            ZVU_SetLanes<W>(r, [&](int l) { return double{rate[g * W + l][i]}; });
            Lanes<W> step;
            ZVU_ClipLanes<W>(step, r * framePeriod, 0.0, ZVU_MAX_SAMPLES_PER_FRAME);
            const Lanes<W> moved = ZVU_WIDE(W, ZVU_ROUNDED(W, fraction[g] + step));
            const Lanes<W> whole = (moved - 0.5 + kShift) - kShift;
            chains.whole[g][i] = __builtin_convertvector(whole, IntLanes<W>);
            fraction[g] = ZVU_WIDE(W, ZVU_ROUNDED(W, moved - whole));
        }
    }
    for (int g = 0; g < G; ++g) chains.last[g] = ZVU_ROUNDED(W, fraction[g]);
}

template <int W, int G>
ZVU_ALWAYS_INLINE void VarRateLanes(ZorvUnit* const* units) {
    constexpr int N = W * G;
    float rate[N][kFrames];
    float amplitude[N][kFrames];
    bool ownRate[N];
    for (int u = 0; u < N; ++u) {
        auto* self = reinterpret_cast<PlayerSampleVarRateUnit*>(units[u]);
        const float* r = ZVU_Block(self->rate);
        ownRate[u] = r == self->output.zvo_Values;
        std::memcpy(rate[u], r, sizeof rate[u]);
        std::memcpy(amplitude[u], ZVU_Block(self->amplitude), sizeof amplitude[u]);
    }
    ZVU_SamplePair pair[N];
    float first[N];
    for (int u = 0; u < N; ++u) {
        auto* self = reinterpret_cast<PlayerSampleVarRateUnit*>(units[u]);
        pair[u] = ZVU_SamplePair{self->previous, self->next};
        first[u] = ZVU_VarRateStart(self, pair[u]);
    }
    const double framePeriod = gZorvFront.zvf_FramePeriod;
    VarRateChains<W, G> chains;
    RunChains<W, G>(chains, rate, first, framePeriod);
    for (int u = 0; u < N; ++u) {
        auto* self = reinterpret_cast<PlayerSampleVarRateUnit*>(units[u]);
        float* output = self->output.zvo_Values;
        const int g = u / W;
        const int l = u % W;
        float fraction = chains.last[g][l];
        if (ownRate[u]) {
            fraction = ZVU_VarRateFrames(units[u], &self->queue, pair[u], first[u], output, amplitude[u], output);
        } else {
            float at[kFrames];
            int32_t whole[kFrames];
            int32_t steps = 0;
            for (int i = 0; i < kFrames; ++i) {
                at[i] = chains.at[g][i][l];
                whole[i] = chains.whole[g][i][l];
                steps += whole[i];
            }
            ZVU_VarRateReads(units[u], &self->queue, pair[u], at, whole, steps, amplitude[u], output);
        }
        self->fraction = fraction;
        self->previous = pair[u].previous;
        self->next = pair[u].next;
    }
}

constexpr int kAvx2Width = 4;
constexpr int kAvx512Width = 8;

__attribute__((target("avx2"))) void VarRateAvx2Lanes(ZorvUnit* const* units) { VarRateLanes<kAvx2Width, 1>(units); }
__attribute__((target("avx2"))) void VarRateAvx2Pairs(ZorvUnit* const* units) { VarRateLanes<kAvx2Width, 2>(units); }
__attribute__((target("avx512f"))) void VarRateAvx512Lanes(ZorvUnit* const* units) {
    VarRateLanes<kAvx512Width, 1>(units);
}
__attribute__((target("avx512f"))) void VarRateAvx512Pairs(ZorvUnit* const* units) {
    VarRateLanes<kAvx512Width, 2>(units);
}
ZVU_LaneKind VarRateAvx2Run() {
    return ZVU_BatchKind<kAvx2Width>(nullptr, nullptr, VarRateAvx2Lanes, VarRateAvx2Pairs);
}
ZVU_LaneKind VarRateAvx512Run() {
    return ZVU_BatchKind<kAvx512Width>(nullptr, nullptr, VarRateAvx512Lanes, VarRateAvx512Pairs);
}
#endif

}  // namespace

ZVU_LaneKind ZVU_PlayerSampleVarRateLanesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
#if defined(__x86_64__)
    return ZVU_LanesOnVectorPaths(path, single, &VarRateAvx2Run, &VarRateAvx512Run);
#else
    return ZVU_LanesOnVectorPaths(path, single, nullptr, nullptr);
#endif
}
