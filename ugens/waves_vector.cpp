// The square, triangle, pulse and impulse oscillators in vector lanes (one
// unit per lane, in one vector or a pair, as the sine and the sawtooth in
// ugens/oscillators_vector.cpp), and white noise in batches of units
// computed one after another (ugens/block_lanes.h). Each lane makes the
// operations of its unit's one-unit compute (ugens/oscillators.cpp) in their
// order: the phase step in double precision (ugens/phase.h), the value after
// it from the stepped phase, the phase stored in single precision after the
// block.
#include <cstdint>
#include <cstring>

#include "units/compute.h"
#include "core/process.h"
#include "ugens/block_lanes.h"
#include "ugens/families.h"
#include "ugens/lanes.h"
#include "ugens/phase.h"
#include "ugens/random.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"
#include "units/lane_states.h"

namespace {

using WaveSquareUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_SQUARE>;
using WaveTriangleUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_TRIANGLE>;
using WaveImpulseUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_IMPULSE>;
using WavePulseUnit = ZVU_PulseUnit<ZORV_UNIT_WAVE_PULSE>;

// ---- Phase oscillators in lanes ----------------------------------------------

// G vectors of W oscillators, frame by frame, from their frequency,
// amplitude and (the pulse) width columns: value(out, phase, up, down,
// amplitude, width) gives a frame's outputs from the stepped phases, where
// up and down tell the lanes whose step wrapped (phase >= 1 before its
// correction, phase < -1). All the inputs are read before any output is
// written, so a unit that reads a later member of the batch (or itself)
// sees that output's last block, as it would alone.
template <int W, int G, bool Fixed, typename Value>
ZVU_ALWAYS_INLINE void WaveFrames(const Columns<W, Fixed>* f, const Columns<W, Fixed>* a,
                                  const Columns<W, Fixed>* width, float* const* output, Lanes<W>* phase,
                                  double twoOverRate, Value value) {
    const Lanes<W> one = ZVU_LANE_SPLAT(W, 1.0);
    const Lanes<W> minusOne = ZVU_LANE_SPLAT(W, -1.0);
    FloatLanes<W> out[G][ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        for (int g = 0; g < G; ++g) {
            const Lanes<W> x = twoOverRate * ZVU_WIDEN(W, f[g][i]);
            const Lanes<W> high = x > one ? one : x;
            const Lanes<W> inc = x >= minusOne ? high : minusOne;  // ZVU_Clip: not a number gives -1
            const Lanes<W> stepped = phase[g] + inc;
            const auto up = stepped >= one;
            const auto down = stepped < minusOne;
            phase[g] = up ? stepped - 2.0 : (down ? stepped + 2.0 : stepped);
            const FloatLanes<W> w = width != nullptr ? width[g][i] : FloatLanes<W>{};
            value(out[g][i], phase[g], up, down, a[g][i], w);
        }
    }
    for (int g = 0; g < G; ++g) StoreColumns<W>(output + g * W, out[g]);
}

// The outputs of the kinds after the phase step, as the one-unit computes
// give them: the single-precision amplitude itself or negated (no
// arithmetic, so that a denormal amplitude passes even where denormal
// operands count as zero), or a product in double precision rounded once.
// A lane mask of the phases' comparisons as one of the single-precision
// lanes (a macro: vectors passed by value would change the calling
// convention between the paths).
#define ZVU_FLOAT_MASK(W, mask) __builtin_convertvector((mask), typename LaneVector<W>::ints)
struct Square {
    using Record = WaveSquareUnit;
    static constexpr bool kWidth = false;
    template <int W, typename Mask>
    ZVU_ALWAYS_INLINE static void Value(FloatLanes<W>& out, const Lanes<W>& phase, const Mask&, const Mask&,
                                        const FloatLanes<W>& a, const FloatLanes<W>&) {
        out = ZVU_FLOAT_MASK(W, phase < ZVU_LANE_SPLAT(W, 0.0)) ? -a : a;
    }
};
struct Triangle {
    using Record = WaveTriangleUnit;
    static constexpr bool kWidth = false;
    template <int W, typename Mask>
    ZVU_ALWAYS_INLINE static void Value(FloatLanes<W>& out, const Lanes<W>& phase, const Mask&, const Mask&,
                                        const FloatLanes<W>& a, const FloatLanes<W>&) {
        const Lanes<W> t = phase >= ZVU_LANE_SPLAT(W, 0.0) ? 0.5 - phase : phase + 0.5;
        out = __builtin_convertvector(2.0 * t * ZVU_WIDEN(W, a), FloatLanes<W>);
    }
};
// Low while the phase is below the width.
struct Pulse {
    using Record = WavePulseUnit;
    static constexpr bool kWidth = true;
    template <int W, typename Mask>
    ZVU_ALWAYS_INLINE static void Value(FloatLanes<W>& out, const Lanes<W>& phase, const Mask&, const Mask&,
                                        const FloatLanes<W>& a, const FloatLanes<W>& width) {
        out = ZVU_FLOAT_MASK(W, phase < ZVU_WIDEN(W, width)) ? -a : a;
    }
};
// The amplitude where the step wrapped (one choice after the other: a mask
// of masks would be taken apart lane by lane on AVX-512F), else +0.
struct Impulse {
    using Record = WaveImpulseUnit;
    static constexpr bool kWidth = false;
    template <int W, typename Mask>
    ZVU_ALWAYS_INLINE static void Value(FloatLanes<W>& out, const Lanes<W>&, const Mask& up, const Mask& down,
                                        const FloatLanes<W>& a, const FloatLanes<W>&) {
        const FloatLanes<W> below = ZVU_FLOAT_MASK(W, down) ? a : FloatLanes<W>{};
        out = ZVU_FLOAT_MASK(W, up) ? a : below;
    }
};

template <typename Kind>
ZVU_ALWAYS_INLINE const float* WidthBlock(typename Kind::Record* self) {
    if constexpr (Kind::kWidth) {
        return ZVU_Block(self->width);
    } else {
        (void)self;
        return nullptr;
    }
}

// What a batch keeps from block to block (units/lane_states.h) when every
// unit's frequency, amplitude (and width) are its own values, which repeat
// one value and change only when a port value is applied: those values as
// columns, and the phases as the units store them (in single precision,
// widened).
template <int W, int G, bool Width>
struct WaveKept {
    Columns<W, true> frequency[G], amplitude[G], width[Width ? G : 1];
    Lanes<W> phase[G];
};

// Stores the stepped phases into the units' records, and into what the
// batch keeps when it keeps them.
template <typename Kind, int W, int G>
ZVU_ALWAYS_INLINE void StoreWavePhases(ZorvUnit* const* units, const Lanes<W>* phase,
                                       WaveKept<W, G, Kind::kWidth>* kept) {
    for (int g = 0; g < G; ++g) {
        const FloatLanes<W> stored = __builtin_convertvector(phase[g], FloatLanes<W>);
        ZVU_ForLanes<W>([&](int l) {
            ZVU_WriteBack(reinterpret_cast<typename Kind::Record*>(units[g * W + l])->phase.zvv_Value, stored[l]);
        });
        if (kept != nullptr) kept->phase[g] = ZVU_WIDEN(W, stored);
    }
}

// A batch of G vectors of W oscillators of one kind: their blocks gathered
// as columns (one column each where every block repeats one value, as
// unconnected inputs do), their phases in lanes; or, where it kept them,
// the columns and phases of its last block.
template <typename Kind, int W, int G>
ZVU_ALWAYS_INLINE void WaveLanes(ZorvUnit* const* units) {
    using Record = typename Kind::Record;
    using Kept = WaveKept<W, G, Kind::kWidth>;
    constexpr int kUnits = G * W;
    auto value = [](FloatLanes<W>& out, const Lanes<W>& p, const auto& up, const auto& down,
                    const FloatLanes<W>& a, const FloatLanes<W>& w) { Kind::template Value<W>(out, p, up, down, a, w); };
    float* output[kUnits];
    for (int j = 0; j < kUnits; ++j) output[j] = reinterpret_cast<Record*>(units[j])->output.zvo_Values;
    Lanes<W> phase[G];
    if (Kept* kept = ZVU_KeptLanes<Kept>(units[0])) {
        for (int g = 0; g < G; ++g) phase[g] = kept->phase[g];
        WaveFrames<W, G, true>(kept->frequency, kept->amplitude, Kind::kWidth ? kept->width : nullptr, output, phase,
                               ZVU_TwoOverRate(), value);
        StoreWavePhases<Kind, W, G>(units, phase, kept);
        return;
    }
    const float* frequency[kUnits];
    const float* amplitude[kUnits];
    const float* width[kUnits];
    ZVU_Repeats repeats;
    bool own = true;
    for (int j = 0; j < kUnits; ++j) {
        auto* self = reinterpret_cast<Record*>(units[j]);
        frequency[j] = ZVU_Block(self->frequency);
        amplitude[j] = ZVU_Block(self->amplitude);
        repeats.Add(frequency[j]);
        repeats.Add(amplitude[j]);
        own &= frequency[j] == self->frequency.zvi_Values && amplitude[j] == self->amplitude.zvi_Values;
        width[j] = WidthBlock<Kind>(self);
        if constexpr (Kind::kWidth) {
            repeats.Add(width[j]);
            own &= width[j] == self->width.zvi_Values;
        }
    }
    for (int g = 0; g < G; ++g) {
        ZVU_SetLanes<W>(phase[g], [&](int l) {
            return static_cast<double>(reinterpret_cast<Record*>(units[g * W + l])->phase.zvv_Value);
        });
    }
    if (!repeats.All()) {
        Columns<W, false> f[G], a[G], w[Kind::kWidth ? G : 1];
        for (int g = 0; g < G; ++g) {
            f[g].Load(frequency + g * W);
            a[g].Load(amplitude + g * W);
            if constexpr (Kind::kWidth) w[g].Load(width + g * W);
        }
        WaveFrames<W, G, false>(f, a, Kind::kWidth ? w : nullptr, output, phase, ZVU_TwoOverRate(), value);
        StoreWavePhases<Kind, W, G>(units, phase, nullptr);
        return;
    }
    Columns<W, true> f[G], a[G], w[Kind::kWidth ? G : 1];
    for (int g = 0; g < G; ++g) {
        f[g].Load(frequency + g * W);
        a[g].Load(amplitude + g * W);
        if constexpr (Kind::kWidth) w[g].Load(width + g * W);
    }
    WaveFrames<W, G, true>(f, a, Kind::kWidth ? w : nullptr, output, phase, ZVU_TwoOverRate(), value);
    Kept* kept = own ? ZVU_KeepLanes<Kept>(units[0]) : nullptr;
    if (kept != nullptr) {
        for (int g = 0; g < G; ++g) {
            kept->frequency[g] = f[g];
            kept->amplitude[g] = a[g];
            if constexpr (Kind::kWidth) kept->width[g] = w[g];
        }
    }
    StoreWavePhases<Kind, W, G>(units, phase, kept);
}

// Whether an oscillator reads (as frequency, amplitude or width) an output
// of one of the units before it in the batch.
template <typename Kind>
ZVU_ALWAYS_INLINE bool WaveReadsEarlier(ZorvUnit* unit, ZorvUnit* const* units, int count) {
    using Record = typename Kind::Record;
    auto* self = reinterpret_cast<Record*>(unit);
    if constexpr (Kind::kWidth) {
        if (ZVU_ReadsOutputOf<Record>(self->width, units, count)) return true;
    }
    return ZVU_ReadsOutputOf<Record>(self->frequency, units, count) ||
           ZVU_ReadsOutputOf<Record>(self->amplitude, units, count);
}

// ---- White noise: a block of random values at once ------------------------------

typedef uint32_t Randoms __attribute__((vector_size(4 * ZORV_BLOCK)));

// The generator's state k = 1 .. 8 steps on from s is m_k s + c_k (modulo
// 2^32): the same integers the eight steps one after another give.
constexpr uint32_t RandomJump(int steps, bool increment) {
    uint32_t m = 1;
    uint32_t c = 0;
    for (int k = 0; k < steps; ++k) {
        m = m * 196314165u;
        c = c * 196314165u + 907633515u;
    }
    return increment ? c : m;
}
#define ZVU_RANDOM_JUMPS(c)                                                                                    \
    Randoms {                                                                                                  \
        RandomJump(1, c), RandomJump(2, c), RandomJump(3, c), RandomJump(4, c), RandomJump(5, c),              \
            RandomJump(6, c), RandomJump(7, c), RandomJump(8, c)                                               \
    }
constexpr Randoms kJumpMultiplier = ZVU_RANDOM_JUMPS(false);
constexpr Randoms kJumpIncrement = ZVU_RANDOM_JUMPS(true);
#undef ZVU_RANDOM_JUMPS

// One value a frame, v * 2^-31 * amplitude, each unit taking the next eight
// values of the shared sequence.
struct NoiseWhite {
    template <int W>
    ZVU_ALWAYS_INLINE static void Block(ZorvUnit* unit) {
        auto* self = reinterpret_cast<NoiseWhiteUnit*>(unit);
        const float* amplitude = ZVU_Block(self->amplitude);
        const Randoms states = kJumpMultiplier * gZorvProcess.randomState + kJumpIncrement;
        gZorvProcess.randomState = states[ZORV_BLOCK - 1];
        int32_t values[ZORV_BLOCK];
        std::memcpy(values, &states, sizeof values);
        for (int h = 0; h < ZORV_BLOCK; h += W) {
            typename LaneVector<W>::ints v;
            std::memcpy(&v, values + h, sizeof v);
            FloatLanes<W> a;
            ZVU_LoadFrames<W>(a, amplitude, h);
            const Lanes<W> product = ZVU_WIDEN(W, v) * ZVU_TWO_TO_MINUS_31 * ZVU_WIDEN(W, a);
            ZVU_StoreFrames<W>(self->output.zvo_Values, h, ZVU_NARROW(W, product));
        }
    }
};

// ---- One set of entry points per path ----------------------------------------------

template <int Index, void (*Lanes)(ZorvUnit* const*), void (*Pairs)(ZorvUnit* const*), typename ReadsEarlier,
          int W>
ZVU_LaneKind Run() {
    return ZVU_BatchKind<W>(nullptr, nullptr, Lanes, Pairs);
}

template <typename Kind>
struct WaveReads {
    bool operator()(ZorvUnit* unit, ZorvUnit* const* units, int count) const {
        return WaveReadsEarlier<Kind>(unit, units, count);
    }
};
struct ReadsNothing {
    bool operator()(ZorvUnit*, ZorvUnit* const*, int) const { return false; }
};

#if defined(__x86_64__)
template <typename Kind, int G>
__attribute__((target("avx2"))) void WaveAvx2(ZorvUnit* const* units) {
    WaveLanes<Kind, 4, G>(units);
}
template <typename Kind, int G>
__attribute__((target("avx512f"))) void WaveAvx512(ZorvUnit* const* units) {
    WaveLanes<Kind, 8, G>(units);
}
template <int Count>
__attribute__((target("avx2"))) void NoiseAvx2(ZorvUnit* const* units) {
    ZVU_BlockBatch<NoiseWhite, 4, Count>(units);
}
template <int Count>
__attribute__((target("avx512f"))) void NoiseAvx512(ZorvUnit* const* units) {
    ZVU_BlockBatch<NoiseWhite, 8, Count>(units);
}

template <int Index, typename Kind>
void SelectWaveLanes(ZVU_SimdPath path, const ZorvUnitClass& cls) {
    gZorvCompute.laneKinds[Index] = ZVU_LanesOnVectorPaths(
        path, cls.zvc_Compute, &Run<Index, WaveAvx2<Kind, 1>, WaveAvx2<Kind, 2>, WaveReads<Kind>, 4>,
        &Run<Index, WaveAvx512<Kind, 1>, WaveAvx512<Kind, 2>, WaveReads<Kind>, 8>);
}
void SelectNoiseLanes(ZVU_SimdPath path, const ZorvUnitClass& cls) {
    constexpr int kUnits = ZVU_BLOCK_BATCH;
    gZorvCompute.laneKinds[ZVU_LANE_NOISE_WHITE] = ZVU_LanesOnVectorPaths(
        path, cls.zvc_Compute,
        &Run<ZVU_LANE_NOISE_WHITE, NoiseAvx2<kUnits>, NoiseAvx2<2 * kUnits>, ReadsNothing, kUnits>,
        &Run<ZVU_LANE_NOISE_WHITE, NoiseAvx512<kUnits>, NoiseAvx512<2 * kUnits>, ReadsNothing, kUnits>);
}
#else
template <int Index, typename Kind>
void SelectWaveLanes(ZVU_SimdPath path, const ZorvUnitClass& cls) {
    gZorvCompute.laneKinds[Index] = ZVU_LanesOnVectorPaths(path, cls.zvc_Compute, nullptr, nullptr);
}
void SelectNoiseLanes(ZVU_SimdPath path, const ZorvUnitClass& cls) {
    gZorvCompute.laneKinds[ZVU_LANE_NOISE_WHITE] = ZVU_LanesOnVectorPaths(path, cls.zvc_Compute, nullptr, nullptr);
}
#endif

}  // namespace

void ZVU_SelectWaveLanes(ZVU_SimdPath path) {
    SelectWaveLanes<ZVU_LANE_SQUARE, Square>(path, gZorvClassWaveSquare);
    SelectWaveLanes<ZVU_LANE_TRIANGLE, Triangle>(path, gZorvClassWaveTriangle);
    SelectWaveLanes<ZVU_LANE_PULSE, Pulse>(path, gZorvClassWavePulse);
    SelectWaveLanes<ZVU_LANE_IMPULSE, Impulse>(path, gZorvClassWaveImpulse);
    SelectNoiseLanes(path, gZorvClassNoiseWhite);
}
