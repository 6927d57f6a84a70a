// The band-limited square, pulse, impulse and triangle in lanes: the units
// of a batch (units/batches.h), one unit per lane, on the AVX2 and AVX-512
// paths. As the sawtooth's lanes do (ugens/bandlimited_vector.cpp), each
// batch steps every lane's phases through the block first, then reads the
// tables for all the block's frames at once; each lane makes the
// operations of its unit's one-unit compute (ugens/bandlimited.cpp) in the
// same order, so the bits are the same. The square and the pulse read their
// two sawtooths of a frame by the frame's one level. Every input is read
// before any output is written, so a unit that reads a later member (or
// itself) sees its last block.
#include <cstdint>
#include <cstring>

#include "back/back.h"
#include "ugens/bandlimited.h"
#include "ugens/bandlimited_lanes.h"
#include "ugens/kind.h"
#include "ugens/lanes.h"
#include "ugens/phase.h"
#include "ugens/phase_lanes.h"
#include "ugens/sawmulti.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"

namespace {

#if defined(__x86_64__)

// What a batch of G vectors of W units reads from its units' records and
// writes back: the blocks its inputs read, its outputs, the phases; fixed
// when every input block repeats one value (then the increments, and all
// they decide, are made once).
template <int W, int G, int Inputs>
struct BandBatch {
    static constexpr int kUnits = G * W;
    const float* input[Inputs][kUnits];  // frequency, amplitude, then the kind's own
    float* output[kUnits];
    FloatLanes<W> phase[G];
    bool fixed;

    template <typename Record, typename Blocks>
    ZVU_ALWAYS_INLINE void Gather(ZorvUnit* const* units, Blocks blocks) {
        ZVU_Repeats repeats;
        for (int j = 0; j < kUnits; ++j) {
            auto* self = reinterpret_cast<Record*>(units[j]);
            const float* in[Inputs];
            blocks(*self, in);
            for (int k = 0; k < Inputs; ++k) {
                input[k][j] = in[k];
                repeats.Add(in[k]);
            }
            output[j] = self->output.zvo_Values;
        }
        for (int g = 0; g < G; ++g) {
            ZVU_SetLanes<W>(phase[g], [&](int l) { return reinterpret_cast<Record*>(units[g * W + l])->phase.zvv_Value; });
        }
        fixed = repeats.All();
    }

    // The columns of input k, vector by vector.
    template <bool Fixed>
    ZVU_ALWAYS_INLINE void Load(Columns<W, Fixed>* columns, int k) const {
        for (int g = 0; g < G; ++g) columns[g].Load(input[k] + g * W);
    }

    template <typename Record>
    ZVU_ALWAYS_INLINE void StorePhases(ZorvUnit* const* units) const {
        for (int g = 0; g < G; ++g) {
            ZVU_ForLanes<W>([&](int l) {
                ZVU_WriteBack(reinterpret_cast<Record*>(units[g * W + l])->phase.zvv_Value, phase[g][l]);
            });
        }
    }

    // out[8g + i]: frame i of vector g's units.
    ZVU_ALWAYS_INLINE void Store(FloatLanes<W>* out) const {
        for (int g = 0; g < G; ++g) StoreColumns<W>(output + g * W, out + ZORV_BLOCK * g);
    }
};

template <typename Record>
ZVU_ALWAYS_INLINE void WaveBlocks(const Record& self, const float** in) {
    in[0] = ZVU_Block(self.frequency);
    in[1] = ZVU_Block(self.amplitude);
}

// The phases and increments of a batch's block, laid out as ZVU_BandPhases
// lays them out.
template <int W, int G, bool Fixed>
struct BandFrames {
    FloatLanes<W> phases[G * ZORV_BLOCK];
    FloatLanes<W> incs[G * (Fixed ? 1 : ZORV_BLOCK)];

    ZVU_ALWAYS_INLINE void Step(const Columns<W, Fixed>* f, FloatLanes<W>* phase) {
        ZVU_BandPhases<W, G, Fixed>(phases, incs, f, phase, ZVU_TwoOverRate());
    }
    // The increment of phases[at].
    ZVU_ALWAYS_INLINE const FloatLanes<W>& Inc(int at) const {
        return incs[Fixed ? at / ZORV_BLOCK : at];
    }
};

// Frame at's value of a column per vector, laid out as the phases.
template <int W, bool Fixed>
ZVU_ALWAYS_INLINE const FloatLanes<W>& ColumnAt(const Columns<W, Fixed>* columns, int at) {
    return columns[at / ZORV_BLOCK][at % ZORV_BLOCK];
}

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

constexpr int kFrames = ZORV_BLOCK;

// The sawtooths of both phases of every frame: value[at] at
// frames.phases[at], value[N + at] at second[at], both by the level of
// frames.phases[at] (N phases of G vectors).
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void TwoSawtooths(Lanes<W>* value, const BandFrames<W, G, Fixed>& frames,
                                    const FloatLanes<W>* second) {
    constexpr int N = G * kFrames;
    const ZorvSawMulti& set = gZorvBack.sawMulti;
    FloatLanes<W> phases[2 * N];
    for (int at = 0; at < N; ++at) {
        phases[at] = frames.phases[at];
        phases[N + at] = second[at];
    }
    if (ZVU_HasTables(set)) {
        ZVU_BandLevels<W, G, Fixed> levels;
        levels.Make(frames.incs, set);
        const ZVU_BandLevel<W>* level[2 * N];
        for (int at = 0; at < N; ++at) level[at] = level[N + at] = levels.level[at];
        ZVU_ShapeAt<W, 2 * N>(value, phases, level, set, ZVU_SawtoothShape{});
    } else {
        for (int at = 0; at < 2 * N; ++at) ZVU_ExactAt<W>(value[at], phases[at], ZVU_SawtoothShape{});
    }
}

// The shape of every frame's phase, from a set.
template <int W, int G, bool Fixed, typename Shape>
ZVU_ALWAYS_INLINE void OneShape(Lanes<W>* value, const BandFrames<W, G, Fixed>& frames, const ZorvSawMulti& set,
                                Shape shape) {
    if (ZVU_HasTables(set)) {
        ZVU_BandLevels<W, G, Fixed> levels;
        levels.Make(frames.incs, set);
        ZVU_ShapeAt<W, G * kFrames>(value, frames.phases, levels.level, set, shape);
    } else {
        for (int at = 0; at < G * kFrames; ++at) ZVU_ExactAt<W>(value[at], frames.phases[at], shape);
    }
}

// A kind's frames with every input as one column per vector (Fixed) or as
// columns of frames. (Not through a lambda: one would be built for the
// baseline processor, not for the path.)
#define ZVU_BAND_FRAMES(Frames, batch, ...)                      \
    do {                                                          \
        if ((batch).fixed) {                                      \
            Frames<W, G, true>((batch), (batch).phase, ##__VA_ARGS__);  \
        } else {                                                  \
            Frames<W, G, false>((batch), (batch).phase, ##__VA_ARGS__); \
        }                                                         \
    } while (false)

// ---- The square --------------------------------------------------------------------

// (s1 - s2) * amplitude * (0.92 - |inc|), s1 rounded to single precision.
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void SquareFrames(BandBatch<W, G, 2>& batch, FloatLanes<W>* phase) {
    constexpr int N = G * kFrames;
    Columns<W, Fixed> f[G], a[G];
    batch.Load(f, 0);
    batch.Load(a, 1);
    BandFrames<W, G, Fixed> frames;
    frames.Step(f, phase);
    FloatLanes<W> second[N];
    for (int at = 0; at < N; ++at) second[at] = frames.phases[at] + 1.0f;  // exact: see below
    for (int at = 0; at < N; ++at) SecondPhaseLanes<W>(second[at], ZVU_WIDE(W, second[at]));
    Lanes<W> value[2 * N];
    TwoSawtooths<W, G, Fixed>(value, frames, second);
    FloatLanes<W> out[N];
    for (int at = 0; at < N; ++at) {
        Lanes<W> magnitude;
        MagnitudeOf<W>(magnitude, frames.Inc(at));
        const Lanes<W> gain = static_cast<double>(ZVU_BAND_SQUARE_GAIN) - magnitude;
        const Lanes<W> first = ZVU_WIDE(W, ZVU_ROUNDED(W, value[at]));
        out[at] = ZVU_ROUNDED(W, (first - value[N + at]) * ZVU_WIDE(W, ColumnAt<W>(a, at)) * gain);
    }
    batch.Store(out);
}

template <int W, int G>
ZVU_ALWAYS_INLINE void SquareLanes(ZorvUnit* const* units) {
    BandBatch<W, G, 2> batch;
    batch.template Gather<WaveBandSquareUnit>(units, WaveBlocks<WaveBandSquareUnit>);
    ZVU_BAND_FRAMES(SquareFrames, batch);
    batch.template StorePhases<WaveBandSquareUnit>(units);
}

// ---- The pulse ---------------------------------------------------------------------

ZVU_ALWAYS_INLINE void PulseBlocks(const WaveBandPulseUnit& self, const float** in) {
    in[0] = ZVU_Block(self.frequency);
    in[1] = ZVU_Block(self.amplitude);
    in[2] = ZVU_Block(self.width);
}

// (s1 - s2 - w) * amplitude * (1 - |inc|), with the width w clipped to
// -1..+1 and the second phase moved by it.
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void PulseFrames(BandBatch<W, G, 3>& batch, FloatLanes<W>* phase) {
    constexpr int N = G * kFrames;
    constexpr int kWidths = G * (Fixed ? 1 : kFrames);
    Columns<W, Fixed> f[G], a[G], width[G];
    batch.Load(f, 0);
    batch.Load(a, 1);
    batch.Load(width, 2);
    BandFrames<W, G, Fixed> frames;
    frames.Step(f, phase);
    Lanes<W> w[kWidths];  // laid out as the increments
    for (int l = 0; l < kWidths; ++l) {
        ZVU_ClipLanes<W>(w[l], ZVU_WIDE(W, Fixed ? width[l][0] : ColumnAt<W>(width, l)), -1.0, 1.0);
    }
    const auto widthAt = [&w](int at) -> const Lanes<W>& { return w[Fixed ? at / kFrames : at]; };
    FloatLanes<W> second[N];
    for (int at = 0; at < N; ++at) SecondPhaseLanes<W>(second[at], ZVU_WIDE(W, frames.phases[at]) + 1.0 - widthAt(at));
    Lanes<W> value[2 * N];
    TwoSawtooths<W, G, Fixed>(value, frames, second);
    FloatLanes<W> out[N];
    for (int at = 0; at < N; ++at) {
        Lanes<W> magnitude;
        MagnitudeOf<W>(magnitude, frames.Inc(at));
        const Lanes<W> gain = 1.0 - magnitude;
        const Lanes<W> first = ZVU_WIDE(W, ZVU_ROUNDED(W, value[at]));
        out[at] = ZVU_ROUNDED(W, (first - value[N + at] - widthAt(at)) * ZVU_WIDE(W, ColumnAt<W>(a, at)) * gain);
    }
    batch.Store(out);
}

template <int W, int G>
ZVU_ALWAYS_INLINE void PulseLanes(ZorvUnit* const* units) {
    BandBatch<W, G, 3> batch;
    batch.template Gather<WaveBandPulseUnit>(units, PulseBlocks);
    ZVU_BAND_FRAMES(PulseFrames, batch);
    batch.template StorePhases<WaveBandPulseUnit>(units);
}

// Whether a pulse reads (as frequency, amplitude or width) an output of one
// of the units before it in the batch.
bool PulseReadsEarlier(ZorvUnit* unit, ZorvUnit* const* units, int count) {
    auto* self = reinterpret_cast<WaveBandPulseUnit*>(unit);
    return ZVU_PhaseReadsEarlier<WaveBandPulseUnit>(unit, units, count) ||
           ZVU_ReadsOutputOf<WaveBandPulseUnit>(self->width, units, count);
}

// ---- The impulse -------------------------------------------------------------------

// (previous - s) * amplitude * 0.5, previous then s rounded to single
// precision: frame i's previous is frame i - 1's sawtooth, frame 0's the
// unit's own.
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void ImpulseFrames(BandBatch<W, G, 2>& batch, FloatLanes<W>* phase,
                                     FloatLanes<W>* previous) {
    Columns<W, Fixed> f[G], a[G];
    batch.Load(f, 0);
    batch.Load(a, 1);
    BandFrames<W, G, Fixed> frames;
    frames.Step(f, phase);
    Lanes<W> value[G * kFrames];
    OneShape<W, G, Fixed>(value, frames, gZorvBack.sawMulti, ZVU_SawtoothShape{});
    FloatLanes<W> out[G * kFrames];
    for (int g = 0; g < G; ++g) {
        for (int i = 0; i < kFrames; ++i) {
            const int at = kFrames * g + i;
            out[at] = ZVU_ROUNDED(W, (ZVU_WIDE(W, previous[g]) - value[at]) * ZVU_WIDE(W, a[g][i]) * 0.5);
            previous[g] = ZVU_ROUNDED(W, value[at]);
        }
    }
    batch.Store(out);
}

template <int W, int G>
ZVU_ALWAYS_INLINE void ImpulseLanes(ZorvUnit* const* units) {
    const auto record = [units](int g, int l) { return reinterpret_cast<WaveBandImpulseUnit*>(units[g * W + l]); };
    FloatLanes<W> previous[G];
    for (int g = 0; g < G; ++g) ZVU_SetLanes<W>(previous[g], [&](int l) { return record(g, l)->previous; });
    BandBatch<W, G, 2> batch;
    batch.template Gather<WaveBandImpulseUnit>(units, WaveBlocks<WaveBandImpulseUnit>);
    ZVU_BAND_FRAMES(ImpulseFrames, batch, previous);
    batch.template StorePhases<WaveBandImpulseUnit>(units);
    for (int g = 0; g < G; ++g) ZVU_ForLanes<W>([&](int l) { record(g, l)->previous = previous[g][l]; });
}

// ---- The triangle ------------------------------------------------------------------

// The triangle set read as the sawtooth's is, times the amplitude.
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void TriangleFrames(BandBatch<W, G, 2>& batch, FloatLanes<W>* phase) {
    Columns<W, Fixed> f[G], a[G];
    batch.Load(f, 0);
    batch.Load(a, 1);
    BandFrames<W, G, Fixed> frames;
    frames.Step(f, phase);
    Lanes<W> value[G * kFrames];
    OneShape<W, G, Fixed>(value, frames, gZorvBack.triangleMulti, ZVU_TriangleShape{});
    FloatLanes<W> out[G * kFrames];
    for (int at = 0; at < G * kFrames; ++at) out[at] = ZVU_ROUNDED(W, value[at] * ZVU_WIDE(W, ColumnAt<W>(a, at)));
    batch.Store(out);
}

template <int W, int G>
ZVU_ALWAYS_INLINE void TriangleLanes(ZorvUnit* const* units) {
    BandBatch<W, G, 2> batch;
    batch.template Gather<WaveBandTriangleUnit>(units, WaveBlocks<WaveBandTriangleUnit>);
    ZVU_BAND_FRAMES(TriangleFrames, batch);
    batch.template StorePhases<WaveBandTriangleUnit>(units);
}

// ---- The paths ---------------------------------------------------------------------

constexpr int kAvx2Width = 4;
constexpr int kAvx512Width = 8;

// The lane computes of a kind on each path, one vector and a pair of
// vectors (their phase chains overlap), and the run that plans its batches.
#define ZVU_BAND_LANES(Kind, ReadsEarlier, Lane)                                                              \
    __attribute__((target("avx2"))) void Kind##Avx2Lanes(ZorvUnit* const* units) {                           \
        Kind##Lanes<kAvx2Width, 1>(units);                                                                   \
    }                                                                                                         \
    __attribute__((target("avx2"))) void Kind##Avx2Pairs(ZorvUnit* const* units) {                           \
        Kind##Lanes<kAvx2Width, 2>(units);                                                                   \
    }                                                                                                         \
    __attribute__((target("avx512f"))) void Kind##Avx512Lanes(ZorvUnit* const* units) {                      \
        Kind##Lanes<kAvx512Width, 1>(units);                                                                 \
    }                                                                                                         \
    __attribute__((target("avx512f"))) void Kind##Avx512Pairs(ZorvUnit* const* units) {                      \
        Kind##Lanes<kAvx512Width, 2>(units);                                                                 \
    }                                                                                                         \
    ZorvNode* Kind##Avx2Run(ZorvNode* n, ZorvNode* head) {                                                    \
        return ZVU_RunBatchOrPair<kAvx2Width>(n, head, gZorvBack.laneKinds[Lane].single, ReadsEarlier,       \
                                              Kind##Avx2Lanes, Kind##Avx2Pairs);                             \
    }                                                                                                         \
    ZorvNode* Kind##Avx512Run(ZorvNode* n, ZorvNode* head) {                                                  \
        return ZVU_RunBatchOrPair<kAvx512Width>(n, head, gZorvBack.laneKinds[Lane].single, ReadsEarlier,     \
                                                Kind##Avx512Lanes, Kind##Avx512Pairs);                       \
    }

ZVU_BAND_LANES(Square, ZVU_PhaseReadsEarlier<WaveBandSquareUnit>, ZVU_LANE_BAND_SQUARE)
ZVU_BAND_LANES(Pulse, PulseReadsEarlier, ZVU_LANE_BAND_PULSE)
ZVU_BAND_LANES(Impulse, ZVU_PhaseReadsEarlier<WaveBandImpulseUnit>, ZVU_LANE_BAND_IMPULSE)
ZVU_BAND_LANES(Triangle, ZVU_PhaseReadsEarlier<WaveBandTriangleUnit>,
               ZVU_LANE_BAND_TRIANGLE)

#define ZVU_BAND_RUNS(Kind) &Kind##Avx2Run, &Kind##Avx512Run
#else
#define ZVU_BAND_RUNS(Kind) nullptr, nullptr
#endif
}  // namespace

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
