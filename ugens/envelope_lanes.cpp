// The envelope player in lanes: the units of a batch (units/batches.h), one
// unit per lane, on the AVX2 and AVX-512 paths. Within a segment a block
// reads nothing from the queue: progress moves on by rate times increment,
// and the level is the segment's start plus its span times progress. The
// lanes run those frames of all the batch's units side by side, in the
// operations of the one-unit compute (ugens/players.cpp). A unit whose
// segment ends within the block (its progress reaches 1 at a frame), or
// whose rate reads its own output, computes the block frame by frame, as
// alone, from the inputs the batch read before it wrote any output; one
// whose envelope left the finite numbers is put back to rest as alone. The
// start of a block (an idle player taking what is queued) is the one-unit
// compute's for every unit.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "ugens/bandlimited_lanes.h"
#include "ugens/kind.h"
#include "ugens/lanes.h"
#include "ugens/players.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"
#include "units/lane_states.h"

namespace {

#if defined(__x86_64__)

constexpr int kFrames = ZORV_BLOCK;

// The segment fields that follow progress in the record, read and written
// four at a time.
static_assert(offsetof(PlayerEnvelopeUnit, level) == offsetof(PlayerEnvelopeUnit, increment) + 4 &&
              offsetof(PlayerEnvelopeUnit, start) == offsetof(PlayerEnvelopeUnit, increment) + 8 &&
              offsetof(PlayerEnvelopeUnit, target) == offsetof(PlayerEnvelopeUnit, increment) + 12 &&
              offsetof(PlayerEnvelopeUnit, increment) == offsetof(PlayerEnvelopeUnit, progress) + 4);

// The inputs and segments of G vectors of W units, read before any output
// is written; Fixed when every input block repeats one value.
template <int W, int G, bool Fixed>
struct EnvelopeBatch {
    Columns<W, Fixed> rate[G];
    Columns<W, Fixed> amplitude[G];
    FloatLanes<W> progress[G];  // the block's first
    FloatLanes<W> increment[G];
    FloatLanes<W> start[G];
    FloatLanes<W> target[G];
};

// The rate and amplitude columns of G vectors of units from their blocks.
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void ReadControls(EnvelopeBatch<W, G, Fixed>& batch, const float* const* rate,
                                    const float* const* amplitude) {
    for (int g = 0; g < G; ++g) {
        batch.rate[g].Load(rate + g * W);
        batch.amplitude[g].Load(amplitude + g * W);
    }
}

// The segments of G vectors of units, each unit's block started.
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void ReadSegments(EnvelopeBatch<W, G, Fixed>& batch, ZorvUnit* const* units) {
    float progress[G * W];
    for (int u = 0; u < G * W; ++u) {
        progress[u] = ZVU_EnvelopeBlockStart(reinterpret_cast<PlayerEnvelopeUnit*>(units[u]));
    }
    for (int g = 0; g < G; ++g) {
        const float* fields[W];
        for (int l = 0; l < W; ++l) fields[l] = &reinterpret_cast<PlayerEnvelopeUnit*>(units[g * W + l])->increment;
        FloatLanes<W> quad[4];  // increment, level, start, target
        ZVU_LoadLaneQuads<W>(quad, fields);
        ZVU_SetLanes<W>(batch.progress[g], [&](int l) { return progress[g * W + l]; });
        batch.increment[g] = quad[0];
        batch.start[g] = quad[2];
        batch.target[g] = quad[3];
    }
}

// The block of one unit frame by frame, on the inputs the batch read (a
// rate that reads the unit's own output sees each frame as it is written).
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void UnitAlone(const EnvelopeBatch<W, G, Fixed>& batch, PlayerEnvelopeUnit* self,
                                 const float* ownRate, int g, int l) {
    float rate[kFrames];
    float amplitude[kFrames];
    for (int i = 0; i < kFrames; ++i) {
        rate[i] = batch.rate[g][i][l];
        amplitude[i] = batch.amplitude[g][i][l];
    }
    ZVU_EnvelopeFrames(self, batch.progress[g][l], ownRate == nullptr ? rate : ownRate, amplitude);
}

// The lanes whose mask (all ones or none) is set, as bits: the lanes' sign
// bits, gathered by one instruction for each 128 or 256 bits.
template <int W>
__attribute__((target("avx"))) ZVU_ALWAYS_INLINE uint32_t LaneBits(const typename LaneVector<W>::ints& mask) {
    if constexpr (W == 4) {
        return static_cast<uint32_t>(_mm_movemask_ps(__builtin_bit_cast(__m128, mask)));
    } else {
        return static_cast<uint32_t>(_mm256_movemask_ps(__builtin_bit_cast(__m256, mask)));
    }
}

// The lanes where x - x is 0 (x finite), as bits, from the doubles' compare.
template <int W>
__attribute__((target("avx"))) ZVU_ALWAYS_INLINE uint32_t FiniteBits(const Lanes<W>& x) {
    const auto finite = x - x == 0.0;
    if constexpr (W == 4) {
        return static_cast<uint32_t>(_mm256_movemask_pd(__builtin_bit_cast(__m256d, finite)));
    } else {
        const auto low = __builtin_shufflevector(finite, finite, 0, 1, 2, 3);
        const auto high = __builtin_shufflevector(finite, finite, 4, 5, 6, 7);
        return static_cast<uint32_t>(_mm256_movemask_pd(__builtin_bit_cast(__m256d, low))) |
               static_cast<uint32_t>(_mm256_movemask_pd(__builtin_bit_cast(__m256d, high))) << 4;
    }
}

// The block of G vectors of units whose rate and amplitude columns `batch`
// holds; `rate` names the blocks the rates read, none when they are the
// units' own values (which read no unit's output).
template <int W, int G, bool Fixed>
__attribute__((target("avx2"))) ZVU_ALWAYS_INLINE void EnvelopeFrames(ZorvUnit* const* units, EnvelopeBatch<W, G, Fixed>& batch,
                                      const float* const* rate) {
    using Mask = typename LaneVector<W>::ints;
    ReadSegments<W, G, Fixed>(batch, units);
    FloatLanes<W> progress[G];
    Lanes<W> start[G];
    Lanes<W> span[G];
    Lanes<W> increment[G];
    Lanes<W> level[G] = {};
    Mask ends[G];  // a segment ends within the block
    FloatLanes<W> output[G][kFrames];
    for (int g = 0; g < G; ++g) {
        progress[g] = batch.progress[g];
        start[g] = ZVU_WIDE(W, batch.start[g]);
        span[g] = ZVU_WIDE(W, batch.target[g]) - start[g];
        increment[g] = ZVU_WIDE(W, batch.increment[g]);
        ends[g] = Mask{};
    }
    for (int i = 0; i < kFrames; ++i) {
        for (int g = 0; g < G; ++g) {
            // With a rate that repeats through the block, progress moves one
            // way by one step (each rounding keeps the order), so its largest
            // value is at the first frame or the last.
            if (!Fixed || i == 0 || i == kFrames - 1) ends[g] |= progress[g] >= 1.0f;
            level[g] = start[g] + span[g] * ZVU_WIDE(W, progress[g]);
            output[g][i] = ZVU_ROUNDED(W, ZVU_WIDE(W, batch.amplitude[g][i]) * level[g]);
            progress[g] = ZVU_ROUNDED(W, ZVU_WIDE(W, progress[g]) + ZVU_WIDE(W, batch.rate[g][i]) * increment[g]);
        }
    }
    for (int g = 0; g < G; ++g) {
        float* rows[W];
        for (int l = 0; l < W; ++l) {
            rows[l] = reinterpret_cast<PlayerEnvelopeUnit*>(units[g * W + l])->output.zvo_Values;
        }
        StoreColumns<W>(rows, output[g]);
    }
    for (int g = 0; g < G; ++g) {
        float* fields[W];
        uint32_t ownRate = 0;
        for (int l = 0; l < W; ++l) {
            auto* self = reinterpret_cast<PlayerEnvelopeUnit*>(units[g * W + l]);
            fields[l] = &self->progress;
            if (rate != nullptr) ownRate |= static_cast<uint32_t>(rate[g * W + l] == self->output.zvo_Values) << l;
        }
        // The envelope after the block, finite exactly where this sum is.
        const FloatLanes<W> last = ZVU_ROUNDED(W, level[g]);
        const Lanes<W> sum = ZVU_WIDE(W, progress[g]) + ZVU_WIDE(W, last) + start[g] + ZVU_WIDE(W, batch.target[g]);
        constexpr uint32_t kAll = (1u << W) - 1;
        const uint32_t notFinite = ~FiniteBits<W>(sum) & kAll;
        ZVU_StoreLaneQuads<W>(fields, progress[g], batch.increment[g], last, batch.start[g]);
        // Where a segment ended, the rate read the unit's own output or the
        // envelope left the finite numbers, the unit's block is its own.
        const uint32_t framewise = LaneBits<W>(ends[g]) | ownRate;
        uint32_t alone = framewise | notFinite;
        while (alone != 0) {
            const int l = __builtin_ctz(alone);
            alone &= alone - 1;
            auto* self = reinterpret_cast<PlayerEnvelopeUnit*>(units[g * W + l]);
            if (((framewise >> l) & 1) != 0) {
                UnitAlone<W, G, Fixed>(batch, self, ((ownRate >> l) & 1) != 0 ? self->output.zvo_Values : nullptr,
                                       g, l);
            } else {
                ZVU_EnvelopeRestIfNotFinite(self);
            }
        }
    }
}

// What a batch keeps from block to block (units/lane_states.h) when every
// unit's rate and amplitude are its own values and repeat one value (they
// change only when a port value is applied): their columns. The segments are
// read from the records at every block (a queue operation changes them
// too).
template <int W, int G>
struct EnvelopeKept {
    Columns<W, true> rate[G];
    Columns<W, true> amplitude[G];
};

// Units whose rates and amplitudes all repeat one value through the block
// (unconnected, or fed so) take it from one column.
template <int W, int G>
__attribute__((target("avx2"))) ZVU_ALWAYS_INLINE void EnvelopeLanes(ZorvUnit* const* units) {
    using Kept = EnvelopeKept<W, G>;
    if (const Kept* kept = ZVU_KeptLanes<Kept>(units[0])) {
        EnvelopeBatch<W, G, true> batch;
        for (int g = 0; g < G; ++g) {
            batch.rate[g] = kept->rate[g];
            batch.amplitude[g] = kept->amplitude[g];
        }
        return EnvelopeFrames<W, G, true>(units, batch, nullptr);
    }
    const float* rate[G * W];
    const float* amplitude[G * W];
    bool own = true;
    for (int u = 0; u < G * W; ++u) {
        auto* self = reinterpret_cast<PlayerEnvelopeUnit*>(units[u]);
        rate[u] = ZVU_Block(self->rate);
        amplitude[u] = ZVU_Block(self->amplitude);
        own &= rate[u] == self->rate.zvi_Values && amplitude[u] == self->amplitude.zvi_Values;
    }
    ZVU_Repeats repeats;
    for (int u = 0; u < G * W; ++u) {
        repeats.Add(rate[u]);
        repeats.Add(amplitude[u]);
    }
    if (repeats.All()) {
        EnvelopeBatch<W, G, true> batch;
        ReadControls<W, G, true>(batch, rate, amplitude);
        if (Kept* kept = own ? ZVU_KeepLanes<Kept>(units[0]) : nullptr) {
            for (int g = 0; g < G; ++g) {
                kept->rate[g] = batch.rate[g];
                kept->amplitude[g] = batch.amplitude[g];
            }
        }
        EnvelopeFrames<W, G, true>(units, batch, own ? nullptr : rate);
    } else {
        EnvelopeBatch<W, G, false> batch;
        ReadControls<W, G, false>(batch, rate, amplitude);
        EnvelopeFrames<W, G, false>(units, batch, rate);
    }
}

constexpr int kAvx2Width = 4;
constexpr int kAvx512Width = 8;

// On AVX2 a batch is two vectors of four units, or four: each frame's
// progress waits on the last, and four vectors' chains hide one another's
// waits where two leave the unit idle.
__attribute__((target("avx2"))) void EnvelopeAvx2Lanes(ZorvUnit* const* units) {
    EnvelopeLanes<kAvx2Width, 2>(units);
}
__attribute__((target("avx2"))) void EnvelopeAvx2Pairs(ZorvUnit* const* units) {
    EnvelopeLanes<kAvx2Width, 4>(units);
}
__attribute__((target("avx512f"))) void EnvelopeAvx512Lanes(ZorvUnit* const* units) {
    EnvelopeLanes<kAvx512Width, 1>(units);
}
__attribute__((target("avx512f"))) void EnvelopeAvx512Pairs(ZorvUnit* const* units) {
    EnvelopeLanes<kAvx512Width, 2>(units);
}
ZVU_LaneKind EnvelopeAvx2Run() {
    return ZVU_BatchKind<2 * kAvx2Width>(nullptr, nullptr, EnvelopeAvx2Lanes, EnvelopeAvx2Pairs);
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
