// The band-limited sawtooth, square, pulse, impulse and triangle in lanes:
// the units of a batch (units/batches.h), one unit per lane, on the AVX2 and
// AVX-512 paths. Each batch steps every lane's phases through the block
// first, then reads the tables for all the block's frames at once (measured
// 1.25x to 1.45x faster than frame by frame); each lane makes the
// operations of its unit's one-unit compute (ugens/bandlimited.cpp) in the
// same order, so the bits are the same. The square and the pulse read their
// two sawtooths of a frame by the frame's one level. Every input is read
// before any output is written, so a unit that reads a later member (or
// itself) sees its last block.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "units/compute.h"
#include "ugens/bandlimited.h"
#include "ugens/bandlimited_lanes.h"
#include "ugens/kind.h"
#include "ugens/lanes.h"
#include "ugens/phase.h"
#include "ugens/phase_lanes.h"
#include "ugens/sawmulti.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"
#include "units/lane_states.h"

namespace {

#if defined(__x86_64__)

constexpr int kFrames = ZORV_BLOCK;

// Frame `at` of G vectors' columns, laid out as ZVU_BandPhases lays out the
// phases (at = 8g + i).
template <int W, bool Fixed>
ZVU_ALWAYS_INLINE const FloatLanes<W>& ColumnAt(const Columns<W, Fixed>* columns, int at) {
    return columns[at / kFrames][at % kFrames];
}

// A batch's block: each frame's phase and increment and the levels they
// read by (Fixed: one increment a vector, its frequency blocks repeating).
template <int W, int G, bool Fixed>
struct BandFrames {
    FloatLanes<W> phases[G * kFrames];
    FloatLanes<W> incs[G * (Fixed ? 1 : kFrames)];
    ZVU_BandLevels<W, G, Fixed> levels;  // made when the set has tables
    bool tables;

    // The increment of phases[at].
    ZVU_ALWAYS_INLINE const FloatLanes<W>& Inc(int at) const { return incs[Fixed ? at / kFrames : at]; }
};

// |inc| widened, for the gains of the square and the pulse.
template <int W>
ZVU_ALWAYS_INLINE void MagnitudeOf(Lanes<W>& out, const FloatLanes<W>& inc) {
    FloatLanes<W> magnitude;
    ZVU_MagnitudeLanes<W>(magnitude, inc);
    out = ZVU_WIDE(W, magnitude);
}

// The second phase of the square and the pulse from the shifted phase:
// rounded to single precision and brought back below +1 by one period (the
// correction is exact, see ZVU_PhaseCorrections).
template <int W>
ZVU_ALWAYS_INLINE void SecondPhaseLanes(FloatLanes<W>& out, const Lanes<W>& shifted) {
    const FloatLanes<W> p = ZVU_ROUNDED(W, shifted);
    FloatLanes<W> down, up;
    ZVU_PhaseCorrections<W>(down, up, p);
    out = p > 1.0f ? down : p;
}

// The sawtooths of both phases of every frame: value[at] at
// frames.phases[at], value[N + at] at second[at], both by the level of
// frames.phases[at] (N phases of G vectors).
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void TwoSawtooths(Lanes<W>* value, const BandFrames<W, G, Fixed>& frames,
                                    const FloatLanes<W>* second) {
    constexpr int N = G * kFrames;
    FloatLanes<W> phases[2 * N];
    for (int at = 0; at < N; ++at) {
        phases[at] = frames.phases[at];
        phases[N + at] = second[at];
    }
    if (frames.tables) {
        const ZVU_BandLevel<W>* level[2 * N];
        for (int at = 0; at < N; ++at) level[at] = level[N + at] = frames.levels.level[at];
        ZVU_ShapeAt<W, 2 * N>(value, phases, level, gZorvCompute.sawMulti, ZVU_SawtoothShape{});
    } else {
        for (int at = 0; at < 2 * N; ++at) ZVU_ExactAt<W>(value[at], phases[at], ZVU_SawtoothShape{});
    }
}

// The shape of every frame's phase, from a set.
template <int W, int G, bool Fixed, typename Shape>
ZVU_ALWAYS_INLINE void OneShape(Lanes<W>* value, const BandFrames<W, G, Fixed>& frames, const ZorvSawMulti& set,
                                Shape shape) {
    if (frames.tables) {
        ZVU_ShapeAt<W, G * kFrames>(value, frames.phases, frames.levels.level, set, shape);
    } else {
        for (int at = 0; at < G * kFrames; ++at) ZVU_ExactAt<W>(value[at], frames.phases[at], shape);
    }
}

// ---- The kinds ---------------------------------------------------------------------
//
// Each kind names its record, its set and its input blocks (frequency,
// amplitude, then its own), and makes its outputs from a block's frames and
// the columns of the inputs beside the frequency (input[k][g]: input k of
// vector g, the amplitude first); the impulse keeps its previous sawtooth
// too. Fixed: the frames' frequency blocks repeat one value (one increment
// a vector); FixedInputs: the other inputs' blocks do.

// (s1 - s2) * amplitude * (0.92 - |inc|), s1 rounded to single precision.
struct BandSquare {
    using Record = WaveBandSquareUnit;
    static constexpr int kInputs = 1;
    static constexpr bool kPrevious = false;
    ZVU_ALWAYS_INLINE static const ZorvSawMulti& Set() { return gZorvCompute.sawMulti; }

    template <int W, int G, bool Fixed, bool FixedInputs>
    ZVU_ALWAYS_INLINE static void Values(FloatLanes<W>* out, const BandFrames<W, G, Fixed>& frames,
                                         const Columns<W, FixedInputs> (*input)[G], FloatLanes<W>*) {
        constexpr int N = G * kFrames;
        FloatLanes<W> second[N];
        // The shift is exact in single precision as well: rounded once from
        // double precision, as from the exact sum.
        for (int at = 0; at < N; ++at) SecondPhaseLanes<W>(second[at], ZVU_WIDE(W, frames.phases[at]) + 1.0);
        Lanes<W> value[2 * N];
        TwoSawtooths<W, G, Fixed>(value, frames, second);
        for (int at = 0; at < N; ++at) {
            Lanes<W> magnitude;
            MagnitudeOf<W>(magnitude, frames.Inc(at));
            const Lanes<W> gain = static_cast<double>(ZVU_BAND_SQUARE_GAIN) - magnitude;
            const Lanes<W> first = ZVU_WIDE(W, ZVU_ROUNDED(W, value[at]));
            out[at] = ZVU_ROUNDED(W, (first - value[N + at]) * ZVU_WIDE(W, ColumnAt<W>(input[0], at)) * gain);
        }
    }
};

// (s1 - s2 - w) * amplitude * (1 - |inc|), with the width w clipped to
// -1..+1 and the second phase moved by it.
struct BandPulse {
    using Record = WaveBandPulseUnit;
    static constexpr int kInputs = 2;
    static constexpr bool kPrevious = false;
    ZVU_ALWAYS_INLINE static const ZorvSawMulti& Set() { return gZorvCompute.sawMulti; }

    template <int W, int G, bool Fixed, bool FixedInputs>
    ZVU_ALWAYS_INLINE static void Values(FloatLanes<W>* out, const BandFrames<W, G, Fixed>& frames,
                                         const Columns<W, FixedInputs> (*input)[G], FloatLanes<W>*) {
        constexpr int N = G * kFrames;
        constexpr int kWidths = G * (FixedInputs ? 1 : kFrames);  // one a vector, or one a frame
        Lanes<W> w[kWidths];
        for (int l = 0; l < kWidths; ++l) {
            const FloatLanes<W>& width = FixedInputs ? input[1][l][0] : ColumnAt<W>(input[1], l);
            ZVU_ClipLanes<W>(w[l], ZVU_WIDE(W, width), -1.0, 1.0);
        }
        FloatLanes<W> second[N];
        for (int at = 0; at < N; ++at) {
            SecondPhaseLanes<W>(second[at], ZVU_WIDE(W, frames.phases[at]) + 1.0 - w[FixedInputs ? at / kFrames : at]);
        }
        Lanes<W> value[2 * N];
        TwoSawtooths<W, G, Fixed>(value, frames, second);
        for (int at = 0; at < N; ++at) {
            Lanes<W> magnitude;
            MagnitudeOf<W>(magnitude, frames.Inc(at));
            const Lanes<W> gain = 1.0 - magnitude;
            const Lanes<W> first = ZVU_WIDE(W, ZVU_ROUNDED(W, value[at]));
            const Lanes<W> difference = first - value[N + at] - w[FixedInputs ? at / kFrames : at];
            out[at] = ZVU_ROUNDED(W, difference * ZVU_WIDE(W, ColumnAt<W>(input[0], at)) * gain);
        }
    }
};

// (previous - s) * amplitude * 0.5, previous then s rounded to single
// precision: frame i's previous is frame i - 1's sawtooth, frame 0's the
// unit's own.
struct BandImpulse {
    using Record = WaveBandImpulseUnit;
    static constexpr int kInputs = 1;
    static constexpr bool kPrevious = true;
    ZVU_ALWAYS_INLINE static const ZorvSawMulti& Set() { return gZorvCompute.sawMulti; }

    template <int W, int G, bool Fixed, bool FixedInputs>
    ZVU_ALWAYS_INLINE static void Values(FloatLanes<W>* out, const BandFrames<W, G, Fixed>& frames,
                                         const Columns<W, FixedInputs> (*input)[G], FloatLanes<W>* previous) {
        Lanes<W> value[G * kFrames];
        OneShape<W, G, Fixed>(value, frames, Set(), ZVU_SawtoothShape{});
        for (int g = 0; g < G; ++g) {
            for (int i = 0; i < kFrames; ++i) {
                const int at = kFrames * g + i;
                out[at] = ZVU_ROUNDED(W, (ZVU_WIDE(W, previous[g]) - value[at]) * ZVU_WIDE(W, input[0][g][i]) * 0.5);
                previous[g] = ZVU_ROUNDED(W, value[at]);
            }
        }
    }
};

// A set's shape read at the phase, times the amplitude: the sawtooth, and
// the triangle from its own set.
template <typename Unit, typename Shape>
struct BandRead {
    using Record = Unit;
    static constexpr int kInputs = 1;
    static constexpr bool kPrevious = false;
    ZVU_ALWAYS_INLINE static const ZorvSawMulti& Set() {
        if constexpr (std::is_same_v<Shape, ZVU_TriangleShape>) {
            return gZorvCompute.triangleMulti;
        } else {
            return gZorvCompute.sawMulti;
        }
    }

    template <int W, int G, bool Fixed, bool FixedInputs>
    ZVU_ALWAYS_INLINE static void Values(FloatLanes<W>* out, const BandFrames<W, G, Fixed>& frames,
                                         const Columns<W, FixedInputs> (*input)[G], FloatLanes<W>*) {
        Lanes<W> value[G * kFrames];
        OneShape<W, G, Fixed>(value, frames, Set(), Shape{});
        for (int at = 0; at < G * kFrames; ++at) {
            out[at] = ZVU_ROUNDED(W, value[at] * ZVU_WIDE(W, ColumnAt<W>(input[0], at)));
        }
    }
};
using BandSawtooth = BandRead<WaveBandSawtoothUnit, ZVU_SawtoothShape>;
using BandTriangle = BandRead<WaveBandTriangleUnit, ZVU_TriangleShape>;

template <typename Record>
ZVU_ALWAYS_INLINE void WaveBlocks(const Record& self, const float** in) {
    in[0] = ZVU_Block(self.frequency);
    in[1] = ZVU_Block(self.amplitude);
}
ZVU_ALWAYS_INLINE void WaveBlocks(const WaveBandPulseUnit& self, const float** in) {
    in[0] = ZVU_Block(self.frequency);
    in[1] = ZVU_Block(self.amplitude);
    in[2] = ZVU_Block(self.width);
}

// ---- Batches -----------------------------------------------------------------------

// What a batch keeps from block to block (units/lane_states.h) when every
// unit's frequency is its own values, each block repeating one value: the
// frequency columns, the levels of their increments, and the phases (and
// previous sawtooths) as the units store them. The other inputs' columns
// are kept too when they are the units' own repeating values (`fixed`);
// otherwise (an envelope's amplitude, mostly) they are read at every block
// from the blocks kept, so that the members' records are only written.
template <int W, int G, int Inputs>
struct BandKept {
    Columns<W, true> frequency[G];
    Columns<W, true> input[Inputs][G];
    const float* blocks[Inputs][G * W];
    bool fixed;
    FloatLanes<W> phase[G];
    FloatLanes<W> previous[G];
    ZVU_BandLevel<W> levels[G];
};

// One block of a batch from its input columns: the phases stepped, the
// levels made (or, given, those kept), the outputs stored. Fixed: the
// frequency blocks repeat; FixedInputs: the other inputs' blocks too.
template <typename Kind, int W, int G, bool Fixed, bool FixedInputs>
ZVU_ALWAYS_INLINE void BandBlock(BandFrames<W, G, Fixed>& frames, const Columns<W, Fixed>* frequency,
                                 const Columns<W, FixedInputs> (*input)[G], float* const* output,
                                 FloatLanes<W>* phase, FloatLanes<W>* previous, const ZVU_BandLevel<W>* kept) {
    ZVU_BandPhases<W, G, Fixed>(frames.phases, frames.incs, frequency, phase, ZVU_TwoOverRate());
    frames.tables = ZVU_HasTables(Kind::Set());
    if (frames.tables) {
        if constexpr (Fixed) {
            if (kept != nullptr) {
                frames.levels.Use(kept);
            } else {
                frames.levels.Make(frames.incs, Kind::Set());
            }
        } else {
            frames.levels.Make(frames.incs, Kind::Set());
        }
    }
    FloatLanes<W> out[G * kFrames];
    Kind::template Values<W, G, Fixed, FixedInputs>(out, frames, input, previous);
    for (int g = 0; g < G; ++g) StoreColumns<W>(output + g * W, out + kFrames * g);
}

// The columns of G vectors' blocks of each input beside the frequency
// (blocks[k]: input k + 1 of every unit).
template <int W, int G, int Inputs, bool Fixed>
ZVU_ALWAYS_INLINE void LoadInputs(Columns<W, Fixed> (*input)[G], const float* const (*blocks)[G * W]) {
    for (int k = 0; k < Inputs; ++k) {
        for (int g = 0; g < G; ++g) input[k][g].Load(blocks[k] + g * W);
    }
}

// The lanes of G vectors of W units of a kind, one unit per lane. Every
// input is read before any output is written.
template <typename Kind, int W, int G>
ZVU_ALWAYS_INLINE void BandLanes(ZorvUnit* const* units) {
    using Record = typename Kind::Record;
    constexpr int kUnits = G * W;
    constexpr int kInputs = Kind::kInputs;  // beside the frequency
    using Kept = BandKept<W, G, kInputs>;
    const auto record = [units](int j) { return reinterpret_cast<Record*>(units[j]); };
    float* output[kUnits];
    for (int j = 0; j < kUnits; ++j) output[j] = record(j)->output.zvo_Values;
    FloatLanes<W> phase[G];
    FloatLanes<W> previous[G] = {};  // the impulse's
    // blocks[0]: the frequencies; blocks[k + 1]: input k beside them
    const float* blocks[kInputs + 1][kUnits];
    Kept* kept = ZVU_KeptLanes<Kept>(units[0]);
    if (kept != nullptr) {
        BandFrames<W, G, true> frames;
        if (kept->fixed) {
            BandBlock<Kind, W, G, true, true>(frames, kept->frequency, kept->input, output, kept->phase,
                                              kept->previous, kept->levels);
        } else {
            Columns<W, false> input[kInputs][G];
            LoadInputs<W, G, kInputs>(input, kept->blocks);
            BandBlock<Kind, W, G, true, false>(frames, kept->frequency, input, output, kept->phase, kept->previous,
                                               kept->levels);
        }
        for (int g = 0; g < G; ++g) {
            phase[g] = kept->phase[g];
            if constexpr (Kind::kPrevious) previous[g] = kept->previous[g];
        }
    } else {
        bool own[2] = {true, true};  // the frequencies, the other inputs
        ZVU_Repeats repeats[2];
        for (int j = 0; j < kUnits; ++j) {
            const float* in[kInputs + 1];
            WaveBlocks(*record(j), in);
            for (int k = 0; k <= kInputs; ++k) {
                blocks[k][j] = in[k];
                repeats[k == 0 ? 0 : 1].Add(in[k]);
            }
            own[0] &= in[0] == record(j)->frequency.zvi_Values;
            own[1] &= in[1] == record(j)->amplitude.zvi_Values;
            if constexpr (kInputs > 1) own[1] &= in[2] == record(j)->width.zvi_Values;
        }
        for (int g = 0; g < G; ++g) {
            ZVU_SetLanes<W>(phase[g], [&](int l) { return record(g * W + l)->phase.zvv_Value; });
            if constexpr (Kind::kPrevious) {
                ZVU_SetLanes<W>(previous[g], [&](int l) { return record(g * W + l)->previous; });
            }
        }
        if (repeats[0].All()) {
            Columns<W, true> frequency[G];
            for (int g = 0; g < G; ++g) frequency[g].Load(blocks[0] + g * W);
            BandFrames<W, G, true> frames;
            // Kept for the next blocks with the other inputs' columns where
            // they are the units' own values (inputs read from other units
            // change from block to block, even where this one repeats).
            const auto keep = [&](const Columns<W, true> (*fixedInput)[G]) {
                kept = own[0] ? ZVU_KeepLanes<Kept>(units[0]) : nullptr;
                if (kept == nullptr) return;
                kept->fixed = fixedInput != nullptr;
                if (!kept->fixed) std::memcpy(kept->blocks, blocks + 1, sizeof kept->blocks);
                for (int g = 0; g < G; ++g) {
                    kept->frequency[g] = frequency[g];
                    if (fixedInput != nullptr) {
                        for (int k = 0; k < kInputs; ++k) kept->input[k][g] = fixedInput[k][g];
                    }
                    kept->phase[g] = phase[g];
                    if constexpr (Kind::kPrevious) kept->previous[g] = previous[g];
                    if (frames.tables) kept->levels[g] = frames.levels.levels[g];
                }
            };
            if (repeats[1].All()) {
                Columns<W, true> input[kInputs][G];
                LoadInputs<W, G, kInputs>(input, blocks + 1);
                BandBlock<Kind, W, G, true, true>(frames, frequency, input, output, phase, previous, nullptr);
                keep(own[1] ? input : nullptr);
            } else {
                Columns<W, false> input[kInputs][G];
                LoadInputs<W, G, kInputs>(input, blocks + 1);
                BandBlock<Kind, W, G, true, false>(frames, frequency, input, output, phase, previous, nullptr);
                keep(nullptr);
            }
        } else {
            Columns<W, false> frequency[G];
            for (int g = 0; g < G; ++g) frequency[g].Load(blocks[0] + g * W);
            Columns<W, false> input[kInputs][G];
            LoadInputs<W, G, kInputs>(input, blocks + 1);
            BandFrames<W, G, false> frames;
            BandBlock<Kind, W, G, false, false>(frames, frequency, input, output, phase, previous, nullptr);
        }
    }
    for (int g = 0; g < G; ++g) {
        ZVU_ForLanes<W>([&](int l) {
            ZVU_WriteBack(record(g * W + l)->phase.zvv_Value, phase[g][l]);
            if constexpr (Kind::kPrevious) record(g * W + l)->previous = previous[g][l];
        });
    }
}

// ---- The paths ---------------------------------------------------------------------

constexpr int kAvx2Width = 4;
constexpr int kAvx512Width = 8;

// The lane computes of a kind on each path and the batches the planner
// makes: on AVX-512 one vector and a pair of vectors, on AVX2 two and four
// vectors of four (the vectors' phase chains and reads overlap; four lanes
// alone leave the processor waiting on each).
#define ZVU_BAND_LANES(Kind)                                                                                  \
    __attribute__((target("avx2"))) void Kind##Avx2Lanes(ZorvUnit* const* units) {                           \
        BandLanes<Band##Kind, kAvx2Width, 2>(units);                                                          \
    }                                                                                                         \
    __attribute__((target("avx2"))) void Kind##Avx2Pairs(ZorvUnit* const* units) {                           \
        BandLanes<Band##Kind, kAvx2Width, 4>(units);                                                          \
    }                                                                                                         \
    __attribute__((target("avx512f"))) void Kind##Avx512Lanes(ZorvUnit* const* units) {                      \
        BandLanes<Band##Kind, kAvx512Width, 1>(units);                                                                 \
    }                                                                                                         \
    __attribute__((target("avx512f"))) void Kind##Avx512Pairs(ZorvUnit* const* units) {                      \
        BandLanes<Band##Kind, kAvx512Width, 2>(units);                                                                 \
    }                                                                                                         \
    ZVU_LaneKind Kind##Avx2Run() {                                                                            \
        return ZVU_BatchKind<2 * kAvx2Width>(nullptr, nullptr, Kind##Avx2Lanes, Kind##Avx2Pairs);             \
    }                                                                                                         \
    ZVU_LaneKind Kind##Avx512Run() {                                                                          \
        return ZVU_BatchKind<kAvx512Width>(nullptr, nullptr, Kind##Avx512Lanes, Kind##Avx512Pairs);           \
    }

ZVU_BAND_LANES(Sawtooth)
ZVU_BAND_LANES(Square)
ZVU_BAND_LANES(Pulse)
ZVU_BAND_LANES(Impulse)
ZVU_BAND_LANES(Triangle)

#define ZVU_BAND_RUNS(Kind) &Kind##Avx2Run, &Kind##Avx512Run
#else
#define ZVU_BAND_RUNS(Kind) nullptr, nullptr
#endif
}  // namespace

ZVU_LaneKind ZVU_WaveBandSawtoothLanesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    return ZVU_LanesOnVectorPaths(path, single, ZVU_BAND_RUNS(Sawtooth));
}
ZVU_LaneKind ZVU_WaveBandSquareLanesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    return ZVU_LanesOnVectorPaths(path, single, ZVU_BAND_RUNS(Square));
}
ZVU_LaneKind ZVU_WaveBandPulseLanesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    return ZVU_LanesOnVectorPaths(path, single, ZVU_BAND_RUNS(Pulse));
}
ZVU_LaneKind ZVU_WaveBandImpulseLanesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    return ZVU_LanesOnVectorPaths(path, single, ZVU_BAND_RUNS(Impulse));
}
ZVU_LaneKind ZVU_WaveBandTriangleLanesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    return ZVU_LanesOnVectorPaths(path, single, ZVU_BAND_RUNS(Triangle));
}
