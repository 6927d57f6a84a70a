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

#include "back/back.h"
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

// The block's fractions and steps of G vectors of W units.
template <int W, int G>
struct VarRateChains {
    FloatLanes<W> at[G][kFrames];       // the fraction each frame starts with
    int32_t taken[G][kFrames][W];       // the samples stepped by before each frame
    IntLanes<W> whole[G][kFrames];      // the samples each frame steps on by
    IntLanes<W> steps[G];               // in the block
    FloatLanes<W> last[G];              // the fraction after the block
};

// fraction -> fraction moved on by the rate, less its whole part, in lanes.
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void RunChains(VarRateChains<W, G>& chains, const Columns<W, Fixed>* rate, const float* first,
                                 double framePeriod) {
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52, as ZVU_FloorIndexNear
    Lanes<W> fraction[G];
    IntLanes<W> taken[G];
    for (int g = 0; g < G; ++g) {
        ZVU_SetLanes<W>(fraction[g], [&](int l) { return double{first[g * W + l]}; });
        taken[g] = IntLanes<W>{};
    }
    for (int i = 0; i < kFrames; ++i) {
        for (int g = 0; g < G; ++g) {
            chains.at[g][i] = ZVU_ROUNDED(W, fraction[g]);
            std::memcpy(chains.taken[g][i], &taken[g], sizeof taken[g]);
            Lanes<W> step;
            ZVU_ClipLanes<W>(step, ZVU_WIDE(W, rate[g][i]) * framePeriod, 0.0, ZVU_MAX_SAMPLES_PER_FRAME);
            const Lanes<W> moved = ZVU_WIDE(W, ZVU_ROUNDED(W, fraction[g] + step));
            const Lanes<W> whole = (moved - 0.5 + kShift) - kShift;
            chains.whole[g][i] = __builtin_convertvector(whole, IntLanes<W>);
            taken[g] += chains.whole[g][i];
            fraction[g] = ZVU_WIDE(W, ZVU_ROUNDED(W, moved - whole));
        }
    }
    for (int g = 0; g < G; ++g) {
        chains.last[g] = ZVU_ROUNDED(W, fraction[g]);
        chains.steps[g] = taken[g];
    }
}

// Lane l of a block's columns, as a row.
template <int W, bool Fixed>
ZVU_ALWAYS_INLINE void LaneRow(float* row, const Columns<W, Fixed>& columns, int l) {
    for (int i = 0; i < kFrames; ++i) row[i] = columns[i][l];
}

// A unit whose block leaves its segment (or whose rate reads its own
// output) as its one-unit compute makes it, from the inputs the batch read.
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void VarRateAlone(PlayerSampleVarRateUnit* self, ZVU_SamplePair& pair, float first, bool ownRate,
                                    const VarRateChains<W, G>& chains, const Columns<W, Fixed>& amplitudes, int g,
                                    int l) {
    float* output = self->output.zvo_Values;
    float amplitude[kFrames];
    LaneRow<W, Fixed>(amplitude, amplitudes, l);
    if (ownRate) {
        self->fraction = ZVU_VarRateFrames(&self->unit, &self->queue, pair, first, output, amplitude, output);
        return;
    }
    float at[kFrames];
    int32_t whole[kFrames];
    for (int i = 0; i < kFrames; ++i) {
        at[i] = chains.at[g][i][l];
        whole[i] = chains.whole[g][i][l];
    }
    ZVU_VarRateReads(&self->unit, &self->queue, pair, at, whole, chains.steps[g][l], amplitude, output);
    self->fraction = chains.last[g][l];
}

// The batch: the chains in lanes; then each unit whose steps stay within its
// segment takes its samples at the positions the steps reach
// (ZVU_HeldSamples, as its one-unit compute does) and the outputs of those
// units are made in lanes; the others compute as alone.
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void VarRateBatch(PlayerSampleVarRateUnit* const* self, const float* const* rateRows,
                                    const float* const* amplitudeRows) {
    constexpr int N = W * G;
    Columns<W, Fixed> rate[G];
    Columns<W, Fixed> amplitude[G];
    for (int g = 0; g < G; ++g) {
        rate[g].Load(rateRows + g * W);
        amplitude[g].Load(amplitudeRows + g * W);
    }
    ZVU_SamplePair pair[N];
    float first[N];
    for (int u = 0; u < N; ++u) {
        pair[u] = ZVU_SamplePair{self[u]->previous, self[u]->next};
        first[u] = ZVU_VarRateStart(self[u], pair[u]);
    }
    VarRateChains<W, G> chains;
    RunChains<W, G, Fixed>(chains, rate, first, gZorvFront.zvf_FramePeriod);
    ZVU_HeldSamples held[N];
    bool within[N];
    for (int u = 0; u < N; ++u) {
        const int g = u / W;
        const int l = u % W;
        const int32_t steps = chains.steps[g][l];
        const ZorvQueuePort& queue = self[u]->queue;
        const bool ownRate = rateRows[u] == self[u]->output.zvo_Values;
        within[u] = !ownRate && steps <= queue.zvqp_FramesLeft && steps <= ZVU_MAX_BLOCK_STEPS;
        if (within[u]) {
            held[u].Load(pair[u], ZVU_CurrentSamples(&queue), steps, queue.zvqp_FramesLeft);
        } else {
            VarRateAlone<W, G, Fixed>(self[u], pair[u], first[u], ownRate, chains, amplitude[g], g, l);
            held[u].Load(ZVU_SamplePair{}, nullptr, 0, 0);
            for (int i = 0; i < kFrames; ++i) chains.taken[g][i][l] = 0;
        }
    }
    float aside[N][kFrames];
    for (int g = 0; g < G; ++g) {
        FloatLanes<W> out[kFrames];
        for (int i = 0; i < kFrames; ++i) {
            Lanes<W> a, b;
            ZVU_SetLanes<W>(a, [&](int l) { return double{held[g * W + l].value[chains.taken[g][i][l]]}; });
            ZVU_SetLanes<W>(b, [&](int l) { return double{held[g * W + l].value[chains.taken[g][i][l] + 1]}; });
            out[i] = ZVU_ROUNDED(W, (a + (b - a) * ZVU_WIDE(W, chains.at[g][i])) * ZVU_WIDE(W, amplitude[g][i]));
        }
        float* rows[W];
        for (int l = 0; l < W; ++l) {
            const int u = g * W + l;
            rows[l] = within[u] ? self[u]->output.zvo_Values : aside[u];
        }
        StoreColumns<W>(rows, out);
    }
    for (int u = 0; u < N; ++u) {
        if (!within[u]) continue;
        const int g = u / W;
        const int l = u % W;
        const int32_t steps = chains.steps[g][l];
        pair[u] = held[u].PairAfter(steps);
        ZVU_StepWithinSegment(&self[u]->queue, steps, ZVU_MONO_FRAME_BYTES);
        self[u]->fraction = chains.last[g][l];
        self[u]->previous = pair[u].previous;
        self[u]->next = pair[u].next;
    }
    for (int u = 0; u < N; ++u) {
        if (within[u]) continue;
        self[u]->previous = pair[u].previous;
        self[u]->next = pair[u].next;
    }
}

// Inputs that repeat one value through the block (unconnected ones) are
// read as one column.
template <int W, int G>
ZVU_ALWAYS_INLINE void VarRateLanes(ZorvUnit* const* units) {
    constexpr int N = W * G;
    PlayerSampleVarRateUnit* self[N];
    const float* rateRows[N];
    const float* amplitudeRows[N];
    ZVU_Repeats repeats;
    for (int u = 0; u < N; ++u) {
        self[u] = reinterpret_cast<PlayerSampleVarRateUnit*>(units[u]);
        rateRows[u] = ZVU_Block(self[u]->rate);
        amplitudeRows[u] = ZVU_Block(self[u]->amplitude);
        repeats.Add(rateRows[u]);
        repeats.Add(amplitudeRows[u]);
    }
    if (repeats.All()) {
        VarRateBatch<W, G, true>(self, rateRows, amplitudeRows);
    } else {
        VarRateBatch<W, G, false>(self, rateRows, amplitudeRows);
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
