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
#include "core/atomic.h"
#include "ugens/bandlimited_lanes.h"
#include "ugens/families.h"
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
// The moved fraction is within 0..3 (ZVU_WholeSamples), where its whole
// part is taken by the same two comparisons, and where the fraction less
// 1 (above 1) or 2 (from 2) is exact in single precision, so that its
// rounding from double precision is that value: both differences are
// taken beside the comparisons, which keeps the chain from frame to frame
// short.
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void RunChains(VarRateChains<W, G>& chains, const Columns<W, Fixed>* rate, const float* first,
                                 double framePeriod) {
    FloatLanes<W> fraction[G];
    IntLanes<W> taken[G];
    for (int g = 0; g < G; ++g) {
        std::memcpy(&fraction[g], first + g * W, sizeof fraction[g]);
        taken[g] = IntLanes<W>{};
    }
    for (int i = 0; i < kFrames; ++i) {
        for (int g = 0; g < G; ++g) {
            chains.at[g][i] = fraction[g];
            std::memcpy(chains.taken[g][i], &taken[g], sizeof taken[g]);
            Lanes<W> step;
            ZVU_ClipLanes<W>(step, ZVU_WIDE(W, rate[g][i]) * framePeriod, 0.0, ZVU_MAX_SAMPLES_PER_FRAME);
            const FloatLanes<W> moved = ZVU_ROUNDED(W, ZVU_WIDE(W, fraction[g]) + step);
            const IntLanes<W> pastOne = moved > 1.0f;  // all bits set where true
            const IntLanes<W> pastTwo = moved >= 2.0f;
            chains.whole[g][i] = -(pastOne + pastTwo);
            taken[g] += chains.whole[g][i];
            const FloatLanes<W> lessOne = moved - 1.0f;
            const FloatLanes<W> lessTwo = moved - 2.0f;
            fraction[g] = pastTwo ? lessTwo : (pastOne ? lessOne : moved);
        }
    }
    for (int g = 0; g < G; ++g) {
        chains.last[g] = fraction[g];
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

// ---- The players and recorders of one frame per engine frame -------------------

// A block of these kinds stays within its segment when 8 frames follow the
// current one (a player reads those 8, a recorder writes the current one
// and the 7 after it, and both step by 8): then its frames are read or
// written in one vector, each sample one atomic access, and converted all
// at once; a block that leaves the segment (or an idle queue) is computed by
// the one-unit compute, stepping across the end frame by frame. Units
// compute one after another, in the batch's order, each exactly as alone.
// The frames are 8 lanes of single values on both paths.
constexpr int kSampleBatch = 8;  // units a batch computes: 8, or 16 where as many follow
using Frames = FloatLanes<kFrames>;
using FrameInts = typename LaneVector<kFrames>::ints;

ZVU_ALWAYS_INLINE bool BlockWithin(const ZorvQueuePort& queue) { return queue.zvqp_FramesLeft >= kFrames; }

ZVU_ALWAYS_INLINE void LoadBlock(Frames& out, const float* block) { std::memcpy(&out, block, sizeof out); }
ZVU_ALWAYS_INLINE void StoreBlock(float* block, const Frames& frames) { std::memcpy(block, &frames, sizeof frames); }

// Samples s * 2^-15: exact in single precision, so LoadSample's values.
ZVU_ALWAYS_INLINE void MonoSamples(Frames& out, const int16_t* first) {
    FrameInts s;
    ZVU_SetLanes<kFrames>(s, [&](int k) { return int32_t{ZorvA_LoadRelaxed(first[k])}; });
    out = __builtin_convertvector(s, Frames) * 0x1p-15f;
}
ZVU_ALWAYS_INLINE void StereoSamples(Frames& left, Frames& right, const int16_t* first) {
    FrameInts l, r;
    ZVU_SetLanes<kFrames>(l, [&](int k) { return int32_t{ZorvA_LoadRelaxed(first[2 * k])}; });
    ZVU_SetLanes<kFrames>(r, [&](int k) { return int32_t{ZorvA_LoadRelaxed(first[2 * k + 1])}; });
    left = __builtin_convertvector(l, Frames) * 0x1p-15f;
    right = __builtin_convertvector(r, Frames) * 0x1p-15f;
}

// ZorvS_FloatToShort of 8 values: the same clamps, then the rounding to the
// nearest integer (ties to even) of cvtss2si, by adding and taking off
// 1.5 * 2^23, exact for the clamped values; the integer then converts
// exactly.
ZVU_ALWAYS_INLINE void ToShorts(FrameInts& out, const Frames& x) {
    constexpr float kShift = 12582912.0f;  // 1.5 * 2^23
    const Frames y = x * 32768.0f;
    Frames c = y > -32768.0f ? y : Frames{} - 32768.0f;
    c = c < 32767.0f ? c : Frames{} + 32767.0f;
    c = y == y ? c : Frames{};
    out = __builtin_convertvector((c + kShift) - kShift, FrameInts);
}

ZVU_ALWAYS_INLINE void StoreShorts(uint8_t* frames, int stride, int channel, const FrameInts& values) {
    int16_t* samples = reinterpret_cast<int16_t*>(frames);
    ZVU_ForLanes<kFrames>(
        [&](int k) { ZorvA_StoreRelaxed(samples[k * stride + channel], static_cast<int16_t>(values[k])); });
}

ZVU_ALWAYS_INLINE void PlayMono(ZorvUnit* unit) {
    auto* self = reinterpret_cast<PlayerSampleMonoUnit*>(unit);
    if (!BlockWithin(self->queue)) return gZorvCompute.laneKinds[ZVU_LANE_PLAYER_SAMPLE_MONO].single(unit);
    Frames amplitude, v;
    LoadBlock(amplitude, ZVU_Block(self->amplitude));
    MonoSamples(v, ZVU_CurrentSamples(&self->queue) + 1);
    StoreBlock(self->output.zvo_Values, amplitude * v);
    ZVU_StepWithinSegment(&self->queue, kFrames, ZVU_MONO_FRAME_BYTES);
}

ZVU_ALWAYS_INLINE void PlayStereo(ZorvUnit* unit) {
    auto* self = reinterpret_cast<PlayerSampleStereoUnit*>(unit);
    // An amplitude that reads the unit's own left output gives each right
    // frame the left frame just written: as alone.
    const float* amplitudeBlock = ZVU_Block(self->amplitude);
    if (!BlockWithin(self->queue) || amplitudeBlock == self->output[0].zvo_Values) {
        return gZorvCompute.laneKinds[ZVU_LANE_PLAYER_SAMPLE_STEREO].single(unit);
    }
    Frames amplitude, left, right;
    LoadBlock(amplitude, amplitudeBlock);
    StereoSamples(left, right, ZVU_CurrentSamples(&self->queue) + 2);
    StoreBlock(self->output[0].zvo_Values, amplitude * left);
    StoreBlock(self->output[1].zvo_Values, amplitude * right);
    ZVU_StepWithinSegment(&self->queue, kFrames, ZVU_STEREO_FRAME_BYTES);
}

ZVU_ALWAYS_INLINE void RecordMono(ZorvUnit* unit) {
    auto* self = reinterpret_cast<RecorderSampleMonoUnit*>(unit);
    if (!BlockWithin(self->queue)) return gZorvCompute.laneKinds[ZVU_LANE_RECORDER_SAMPLE_MONO].single(unit);
    Frames input;
    LoadBlock(input, ZVU_Block(self->input));
    FrameInts shorts;
    ToShorts(shorts, input);
    StoreShorts(self->queue.zvqp_Position, 1, 0, shorts);
    ZVU_StepWithinSegment(&self->queue, kFrames, ZVU_MONO_FRAME_BYTES);
}

ZVU_ALWAYS_INLINE void RecordStereo(ZorvUnit* unit) {
    auto* self = reinterpret_cast<RecorderSampleStereoUnit*>(unit);
    if (!BlockWithin(self->queue)) return gZorvCompute.laneKinds[ZVU_LANE_RECORDER_SAMPLE_STEREO].single(unit);
    Frames left, right;
    LoadBlock(left, ZVU_Block(self->input[0]));
    LoadBlock(right, ZVU_Block(self->input[1]));
    FrameInts shorts;
    ToShorts(shorts, left);
    StoreShorts(self->queue.zvqp_Position, 2, 0, shorts);
    ToShorts(shorts, right);
    StoreShorts(self->queue.zvqp_Position, 2, 1, shorts);
    ZVU_StepWithinSegment(&self->queue, kFrames, ZVU_STEREO_FRAME_BYTES);
}

template <void (*Block)(ZorvUnit*), int Count>
ZVU_ALWAYS_INLINE void SampleBatch(ZorvUnit* const* units) {
    for (int k = 0; k < Count; ++k) Block(units[k]);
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

template <void (*Block)(ZorvUnit*), int Count>
__attribute__((target("avx2"))) void SampleAvx2Batch(ZorvUnit* const* units) {
    SampleBatch<Block, Count>(units);
}
template <void (*Block)(ZorvUnit*), int Count>
__attribute__((target("avx512f"))) void SampleAvx512Batch(ZorvUnit* const* units) {
    SampleBatch<Block, Count>(units);
}
template <void (*Block)(ZorvUnit*)>
ZVU_LaneKind SampleAvx2Run() {
    return ZVU_BatchKind<kSampleBatch>(nullptr, nullptr, SampleAvx2Batch<Block, kSampleBatch>,
                                       SampleAvx2Batch<Block, 2 * kSampleBatch>);
}
template <void (*Block)(ZorvUnit*)>
ZVU_LaneKind SampleAvx512Run() {
    return ZVU_BatchKind<kSampleBatch>(nullptr, nullptr, SampleAvx512Batch<Block, kSampleBatch>,
                                       SampleAvx512Batch<Block, 2 * kSampleBatch>);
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

void ZVU_SelectSampleLanes(ZVU_SimdPath path) {
    ZVU_LaneKind* kinds = gZorvCompute.laneKinds;
#if defined(__x86_64__)
    kinds[ZVU_LANE_PLAYER_SAMPLE_MONO] = ZVU_LanesOnVectorPaths(
        path, gZorvClassPlayerSampleMono.zvc_Compute, &SampleAvx2Run<PlayMono>, &SampleAvx512Run<PlayMono>);
    kinds[ZVU_LANE_PLAYER_SAMPLE_STEREO] = ZVU_LanesOnVectorPaths(
        path, gZorvClassPlayerSampleStereo.zvc_Compute, &SampleAvx2Run<PlayStereo>, &SampleAvx512Run<PlayStereo>);
    kinds[ZVU_LANE_RECORDER_SAMPLE_MONO] = ZVU_LanesOnVectorPaths(
        path, gZorvClassRecorderSampleMono.zvc_Compute, &SampleAvx2Run<RecordMono>, &SampleAvx512Run<RecordMono>);
    kinds[ZVU_LANE_RECORDER_SAMPLE_STEREO] =
        ZVU_LanesOnVectorPaths(path, gZorvClassRecorderSampleStereo.zvc_Compute, &SampleAvx2Run<RecordStereo>,
                               &SampleAvx512Run<RecordStereo>);
#else
    kinds[ZVU_LANE_PLAYER_SAMPLE_MONO] =
        ZVU_LanesOnVectorPaths(path, gZorvClassPlayerSampleMono.zvc_Compute, nullptr, nullptr);
    kinds[ZVU_LANE_PLAYER_SAMPLE_STEREO] =
        ZVU_LanesOnVectorPaths(path, gZorvClassPlayerSampleStereo.zvc_Compute, nullptr, nullptr);
    kinds[ZVU_LANE_RECORDER_SAMPLE_MONO] =
        ZVU_LanesOnVectorPaths(path, gZorvClassRecorderSampleMono.zvc_Compute, nullptr, nullptr);
    kinds[ZVU_LANE_RECORDER_SAMPLE_STEREO] =
        ZVU_LanesOnVectorPaths(path, gZorvClassRecorderSampleStereo.zvc_Compute, nullptr, nullptr);
#endif
}
