// The envelope player in lanes: the units of a batch (units/batches.h), one
// unit per lane, on the AVX2 and AVX-512 paths. Within a segment a block
// reads nothing from the queue: progress moves on by rate times increment,
// and the level is the segment's start plus its span times progress. The
// lanes run those frames of all the batch's units side by side, in the
// operations of the one-unit compute (ugens/players.cpp). A unit whose
// segment ends within the block (its progress reaches 1 at a frame), or
// whose rate reads its own output, computes the block frame by frame, as
// alone, from the inputs the batch read before it wrote any output. The
// start of a block (an idle player taking what is queued) is the one-unit
// compute's for every unit.
#include <cstdint>
#include <cstring>

#include "ugens/bandlimited_lanes.h"
#include "ugens/kind.h"
#include "ugens/lanes.h"
#include "ugens/players.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"

namespace {

#if defined(__x86_64__)

constexpr int kFrames = ZORV_BLOCK;

// The inputs and segments of G vectors of W units, read before any output
// is written; Fixed when every input block repeats one value.
template <int W, int G, bool Fixed>
struct EnvelopeBatch {
    Columns<W, Fixed> rate[G];
    Columns<W, Fixed> amplitude[G];
    FloatLanes<W> progress[G];  // the block's first
    Lanes<W> increment[G];
    Lanes<W> start[G];
    Lanes<W> span[G];  // target - start
};

template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void ReadBatch(EnvelopeBatch<W, G, Fixed>& batch, ZorvUnit* const* units,
                                 const float* const* rate, const float* const* amplitude) {
    for (int g = 0; g < G; ++g) {
        batch.rate[g].Load(rate + g * W);
        batch.amplitude[g].Load(amplitude + g * W);
    }
    float progress[G * W];
    for (int u = 0; u < G * W; ++u) {
        progress[u] = ZVU_EnvelopeBlockStart(reinterpret_cast<PlayerEnvelopeUnit*>(units[u]));
    }
    for (int g = 0; g < G; ++g) {
        auto unit = [&](int l) { return reinterpret_cast<PlayerEnvelopeUnit*>(units[g * W + l]); };
        ZVU_SetLanes<W>(batch.progress[g], [&](int l) { return progress[g * W + l]; });
        ZVU_SetLanes<W>(batch.increment[g], [&](int l) { return double{unit(l)->increment}; });
        ZVU_SetLanes<W>(batch.start[g], [&](int l) { return double{unit(l)->start}; });
        Lanes<W> target;
        ZVU_SetLanes<W>(target, [&](int l) { return double{unit(l)->target}; });
        batch.span[g] = target - batch.start[g];
    }
}

// The block of one unit frame by frame, on the inputs the batch read (a
// rate that reads the unit's own output sees each frame as it is written).
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void UnitAlone(const EnvelopeBatch<W, G, Fixed>& batch, PlayerEnvelopeUnit* self, int g, int l) {
    float rate[kFrames];
    float amplitude[kFrames];
    for (int i = 0; i < kFrames; ++i) {
        rate[i] = batch.rate[g][i][l];
        amplitude[i] = batch.amplitude[g][i][l];
    }
    float* output = self->output.zvo_Values;
    const bool ownRate = ZVU_Block(self->rate) == output;
    ZVU_EnvelopeFrames(self, batch.progress[g][l], ownRate ? output : rate, amplitude);
}

template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void EnvelopeFrames(ZorvUnit* const* units, const float* const* rate,
                                      const float* const* amplitude) {
    using Mask = typename LaneVector<W>::ints;
    EnvelopeBatch<W, G, Fixed> batch;
    ReadBatch<W, G, Fixed>(batch, units, rate, amplitude);
    FloatLanes<W> progress[G];
    Lanes<W> level[G] = {};
    Mask ends[G];  // a segment ends within the block
    FloatLanes<W> output[G][kFrames];
    for (int g = 0; g < G; ++g) {
        progress[g] = batch.progress[g];
        ends[g] = Mask{};
    }
    for (int i = 0; i < kFrames; ++i) {
        for (int g = 0; g < G; ++g) {
            ends[g] |= progress[g] >= 1.0f;
            level[g] = batch.start[g] + batch.span[g] * ZVU_WIDE(W, progress[g]);
            output[g][i] = ZVU_ROUNDED(W, ZVU_WIDE(W, batch.amplitude[g][i]) * level[g]);
            progress[g] = ZVU_ROUNDED(W, ZVU_WIDE(W, progress[g]) + ZVU_WIDE(W, batch.rate[g][i]) * batch.increment[g]);
        }
    }
    for (int g = 0; g < G; ++g) {
        float* rows[W];
        for (int l = 0; l < W; ++l) rows[l] = reinterpret_cast<PlayerEnvelopeUnit*>(units[g * W + l])->output.zvo_Values;
        StoreColumns<W>(rows, output[g]);
    }
    for (int g = 0; g < G; ++g) {
        ZVU_ForLanes<W>([&](int l) {
            auto* self = reinterpret_cast<PlayerEnvelopeUnit*>(units[g * W + l]);
            if (ends[g][l] != 0 || rate[g * W + l] == self->output.zvo_Values) {
                UnitAlone<W, G, Fixed>(batch, self, g, l);
                return;
            }
            self->progress = progress[g][l];
            self->level = static_cast<float>(level[g][l]);
            ZVU_EnvelopeRestIfNotFinite(self);
        });
    }
}

// Units whose rates and amplitudes all repeat one value through the block
// (unconnected, or fed so) take it from one column.
template <int W, int G>
ZVU_ALWAYS_INLINE void EnvelopeLanes(ZorvUnit* const* units) {
    const float* rate[G * W];
    const float* amplitude[G * W];
    ZVU_Repeats repeats;
    for (int u = 0; u < G * W; ++u) {
        auto* self = reinterpret_cast<PlayerEnvelopeUnit*>(units[u]);
        rate[u] = ZVU_Block(self->rate);
        amplitude[u] = ZVU_Block(self->amplitude);
        repeats.Add(rate[u]);
        repeats.Add(amplitude[u]);
    }
    if (repeats.All()) {
        EnvelopeFrames<W, G, true>(units, rate, amplitude);
    } else {
        EnvelopeFrames<W, G, false>(units, rate, amplitude);
    }
}

constexpr int kAvx2Width = 4;
constexpr int kAvx512Width = 8;

__attribute__((target("avx2"))) void EnvelopeAvx2Lanes(ZorvUnit* const* units) {
    EnvelopeLanes<kAvx2Width, 1>(units);
}
__attribute__((target("avx2"))) void EnvelopeAvx2Pairs(ZorvUnit* const* units) {
    EnvelopeLanes<kAvx2Width, 2>(units);
}
__attribute__((target("avx512f"))) void EnvelopeAvx512Lanes(ZorvUnit* const* units) {
    EnvelopeLanes<kAvx512Width, 1>(units);
}
__attribute__((target("avx512f"))) void EnvelopeAvx512Pairs(ZorvUnit* const* units) {
    EnvelopeLanes<kAvx512Width, 2>(units);
}
ZVU_LaneKind EnvelopeAvx2Run() {
    return ZVU_BatchKind<kAvx2Width>(nullptr, nullptr, EnvelopeAvx2Lanes, EnvelopeAvx2Pairs);
}
ZVU_LaneKind EnvelopeAvx512Run() {
    return ZVU_BatchKind<kAvx512Width>(nullptr, nullptr, EnvelopeAvx512Lanes, EnvelopeAvx512Pairs);
}
#endif

}  // namespace

ZVU_LaneKind ZVU_PlayerEnvelopeLanesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
#if defined(__x86_64__)
    return ZVU_LanesOnVectorPaths(path, single, &EnvelopeAvx2Run, &EnvelopeAvx512Run);
#else
    return ZVU_LanesOnVectorPaths(path, single, nullptr, nullptr);
#endif
}
