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

// What a batch reads from its units' records and writes back: the blocks
// its inputs read, its outputs, the phases; Repeats tells whether every
// input block repeats one value (then the increments, and all they decide,
// are made once).
template <int W, int Inputs>
struct BandBatch {
    const float* input[Inputs][W];  // frequency, amplitude, then the kind's own
    float* output[W];
    FloatLanes<W> phase;
    bool fixed;

    template <typename Record, typename Blocks>
    ZVU_ALWAYS_INLINE void Gather(ZorvUnit* const* units, Blocks blocks) {
        ZVU_Repeats repeats;
        for (int j = 0; j < W; ++j) {
            auto* self = reinterpret_cast<Record*>(units[j]);
            const float* in[Inputs];
            blocks(*self, in);
            for (int k = 0; k < Inputs; ++k) {
                input[k][j] = in[k];
                repeats.Add(in[k]);
            }
            output[j] = self->output.zvo_Values;
        }
        ZVU_SetLanes<W>(phase, [&](int j) { return reinterpret_cast<Record*>(units[j])->phase.zvv_Value; });
        fixed = repeats.All();
    }

    template <typename Record>
    ZVU_ALWAYS_INLINE void StorePhases(ZorvUnit* const* units) const {
        ZVU_ForLanes<W>([&](int j) { ZVU_WriteBack(reinterpret_cast<Record*>(units[j])->phase.zvv_Value, phase[j]); });
    }
};

template <typename Record>
ZVU_ALWAYS_INLINE void WaveBlocks(const Record& self, const float** in) {
    in[0] = ZVU_Block(self.frequency);
    in[1] = ZVU_Block(self.amplitude);
}

// A block's phases and increments, and the levels of the increments when
// the set has tables.
template <int W, bool Fixed>
struct BandFrames {
    FloatLanes<W> phases[ZORV_BLOCK];
    FloatLanes<W> incs[Fixed ? 1 : ZORV_BLOCK];

    ZVU_ALWAYS_INLINE const FloatLanes<W>& Inc(int i) const { return incs[Fixed ? 0 : i]; }
};

// |inc| widened, for the gains of the square and the pulse.
template <int W>
ZVU_ALWAYS_INLINE void MagnitudeOf(Lanes<W>& out, const FloatLanes<W>& inc) {
    FloatLanes<W> magnitude;
    ZVU_MagnitudeLanes<W>(magnitude, inc);
    out = ZVU_WIDE(W, magnitude);
}

// The second phase of the square and the pulse from the shifted phase:
// rounded to single precision and brought back below +1 by one period.
template <int W>
ZVU_ALWAYS_INLINE void SecondPhaseLanes(FloatLanes<W>& out, const Lanes<W>& shifted) {
    const FloatLanes<W> p = ZVU_ROUNDED(W, shifted);
    const FloatLanes<W> down = ZVU_ROUNDED(W, ZVU_WIDE(W, p) - 2.0);
    out = p > 1.0f ? down : p;
}

// The sawtooths of both phases of every frame: value[i] at phases[i],
// value[8 + i] at second[i], both by frame i's level.
template <int W, bool Fixed>
ZVU_ALWAYS_INLINE void TwoSawtooths(Lanes<W>* value, const BandFrames<W, Fixed>& frames,
                                    const FloatLanes<W>* second) {
    const ZorvSawMulti& set = gZorvBack.sawMulti;
    FloatLanes<W> phases[2 * ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        phases[i] = frames.phases[i];
        phases[ZORV_BLOCK + i] = second[i];
    }
    if (ZVU_HasTables(set)) {
        ZVU_BandLevels<W, Fixed> levels;
        levels.Make(frames.incs, set);
        const ZVU_BandLevel<W>* level[2 * ZORV_BLOCK];
        for (int i = 0; i < ZORV_BLOCK; ++i) level[i] = level[ZORV_BLOCK + i] = levels.level[i];
        ZVU_ShapeAt<W, 2 * ZORV_BLOCK>(value, phases, level, set, ZVU_SawtoothShape{});
    } else {
        for (int i = 0; i < 2 * ZORV_BLOCK; ++i) ZVU_ExactAt<W>(value[i], phases[i], ZVU_SawtoothShape{});
    }
}

// The shape of every frame's phase, from a set.
template <int W, bool Fixed, typename Shape>
ZVU_ALWAYS_INLINE void OneShape(Lanes<W>* value, const BandFrames<W, Fixed>& frames, const ZorvSawMulti& set,
                                Shape shape) {
    if (ZVU_HasTables(set)) {
        ZVU_BandLevels<W, Fixed> levels;
        levels.Make(frames.incs, set);
        ZVU_ShapeAt<W, ZORV_BLOCK>(value, frames.phases, levels.level, set, shape);
    } else {
        for (int i = 0; i < ZORV_BLOCK; ++i) ZVU_ExactAt<W>(value[i], frames.phases[i], shape);
    }
}

// ---- The square --------------------------------------------------------------------

// (s1 - s2) * amplitude * (0.92 - |inc|), s1 rounded to single precision.
template <int W, bool Fixed>
ZVU_ALWAYS_INLINE void SquareFrames(BandBatch<W, 2>& batch) {
    Columns<W, Fixed> f, a;
    f.Load(batch.input[0]);
    a.Load(batch.input[1]);
    BandFrames<W, Fixed> frames;
    ZVU_BandPhases<W, Fixed>(frames.phases, frames.incs, f, batch.phase, ZVU_TwoOverRate());
    FloatLanes<W> second[ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) SecondPhaseLanes<W>(second[i], ZVU_WIDE(W, frames.phases[i]) + 1.0);
    Lanes<W> value[2 * ZORV_BLOCK];
    TwoSawtooths<W, Fixed>(value, frames, second);
    FloatLanes<W> out[ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        Lanes<W> magnitude;
        MagnitudeOf<W>(magnitude, frames.Inc(i));
        const Lanes<W> gain = static_cast<double>(ZVU_BAND_SQUARE_GAIN) - magnitude;
        const Lanes<W> first = ZVU_WIDE(W, ZVU_ROUNDED(W, value[i]));
        out[i] = ZVU_ROUNDED(W, (first - value[ZORV_BLOCK + i]) * ZVU_WIDE(W, a[i]) * gain);
    }
    StoreColumns<W>(batch.output, out);
}

template <int W>
ZVU_ALWAYS_INLINE void SquareLanes(ZorvUnit* const* units) {
    BandBatch<W, 2> batch;
    batch.template Gather<WaveBandSquareUnit>(units, WaveBlocks<WaveBandSquareUnit>);
    if (batch.fixed) {
        SquareFrames<W, true>(batch);
    } else {
        SquareFrames<W, false>(batch);
    }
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
template <int W, bool Fixed>
ZVU_ALWAYS_INLINE void PulseFrames(BandBatch<W, 3>& batch) {
    Columns<W, Fixed> f, a, width;
    f.Load(batch.input[0]);
    a.Load(batch.input[1]);
    width.Load(batch.input[2]);
    BandFrames<W, Fixed> frames;
    ZVU_BandPhases<W, Fixed>(frames.phases, frames.incs, f, batch.phase, ZVU_TwoOverRate());
    Lanes<W> w[Fixed ? 1 : ZORV_BLOCK];
    for (int i = 0; i < (Fixed ? 1 : ZORV_BLOCK); ++i) ZVU_ClipLanes<W>(w[i], ZVU_WIDE(W, width[i]), -1.0, 1.0);
    FloatLanes<W> second[ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        SecondPhaseLanes<W>(second[i], ZVU_WIDE(W, frames.phases[i]) + 1.0 - w[Fixed ? 0 : i]);
    }
    Lanes<W> value[2 * ZORV_BLOCK];
    TwoSawtooths<W, Fixed>(value, frames, second);
    FloatLanes<W> out[ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        Lanes<W> magnitude;
        MagnitudeOf<W>(magnitude, frames.Inc(i));
        const Lanes<W> gain = 1.0 - magnitude;
        const Lanes<W> first = ZVU_WIDE(W, ZVU_ROUNDED(W, value[i]));
        out[i] = ZVU_ROUNDED(W, (first - value[ZORV_BLOCK + i] - w[Fixed ? 0 : i]) * ZVU_WIDE(W, a[i]) * gain);
    }
    StoreColumns<W>(batch.output, out);
}

template <int W>
ZVU_ALWAYS_INLINE void PulseLanes(ZorvUnit* const* units) {
    BandBatch<W, 3> batch;
    batch.template Gather<WaveBandPulseUnit>(units, PulseBlocks);
    if (batch.fixed) {
        PulseFrames<W, true>(batch);
    } else {
        PulseFrames<W, false>(batch);
    }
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
template <int W, bool Fixed>
ZVU_ALWAYS_INLINE void ImpulseFrames(BandBatch<W, 2>& batch, FloatLanes<W>& previous) {
    Columns<W, Fixed> f, a;
    f.Load(batch.input[0]);
    a.Load(batch.input[1]);
    BandFrames<W, Fixed> frames;
    ZVU_BandPhases<W, Fixed>(frames.phases, frames.incs, f, batch.phase, ZVU_TwoOverRate());
    Lanes<W> value[ZORV_BLOCK];
    OneShape<W, Fixed>(value, frames, gZorvBack.sawMulti, ZVU_SawtoothShape{});
    FloatLanes<W> out[ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        out[i] = ZVU_ROUNDED(W, (ZVU_WIDE(W, previous) - value[i]) * ZVU_WIDE(W, a[i]) * 0.5);
        previous = ZVU_ROUNDED(W, value[i]);
    }
    StoreColumns<W>(batch.output, out);
}

template <int W>
ZVU_ALWAYS_INLINE void ImpulseLanes(ZorvUnit* const* units) {
    BandBatch<W, 2> batch;
    batch.template Gather<WaveBandImpulseUnit>(units, WaveBlocks<WaveBandImpulseUnit>);
    FloatLanes<W> previous;
    ZVU_SetLanes<W>(previous, [&](int j) { return reinterpret_cast<WaveBandImpulseUnit*>(units[j])->previous; });
    if (batch.fixed) {
        ImpulseFrames<W, true>(batch, previous);
    } else {
        ImpulseFrames<W, false>(batch, previous);
    }
    batch.template StorePhases<WaveBandImpulseUnit>(units);
    ZVU_ForLanes<W>([&](int j) { reinterpret_cast<WaveBandImpulseUnit*>(units[j])->previous = previous[j]; });
}

// ---- The triangle ------------------------------------------------------------------

// The triangle set read as the sawtooth's is, times the amplitude.
template <int W, bool Fixed>
ZVU_ALWAYS_INLINE void TriangleFrames(BandBatch<W, 2>& batch) {
    Columns<W, Fixed> f, a;
    f.Load(batch.input[0]);
    a.Load(batch.input[1]);
    BandFrames<W, Fixed> frames;
    ZVU_BandPhases<W, Fixed>(frames.phases, frames.incs, f, batch.phase, ZVU_TwoOverRate());
    Lanes<W> value[ZORV_BLOCK];
    OneShape<W, Fixed>(value, frames, gZorvBack.triangleMulti, ZVU_TriangleShape{});
    FloatLanes<W> out[ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) out[i] = ZVU_ROUNDED(W, value[i] * ZVU_WIDE(W, a[i]));
    StoreColumns<W>(batch.output, out);
}

template <int W>
ZVU_ALWAYS_INLINE void TriangleLanes(ZorvUnit* const* units) {
    BandBatch<W, 2> batch;
    batch.template Gather<WaveBandTriangleUnit>(units, WaveBlocks<WaveBandTriangleUnit>);
    if (batch.fixed) {
        TriangleFrames<W, true>(batch);
    } else {
        TriangleFrames<W, false>(batch);
    }
    batch.template StorePhases<WaveBandTriangleUnit>(units);
}

// ---- The paths ---------------------------------------------------------------------

constexpr int kAvx2Width = 4;
constexpr int kAvx512Width = 8;

// One lane compute per kind and path, and the run that plans its batches.
#define ZVU_BAND_LANES(Kind, ReadsEarlier, Lane)                                                              \
    __attribute__((target("avx2"))) void Kind##Avx2Lanes(ZorvUnit* const* units) {                           \
        Kind##Lanes<kAvx2Width>(units);                                                                      \
    }                                                                                                         \
    __attribute__((target("avx512f"))) void Kind##Avx512Lanes(ZorvUnit* const* units) {                      \
        Kind##Lanes<kAvx512Width>(units);                                                                    \
    }                                                                                                         \
    ZorvNode* Kind##Avx2Run(ZorvNode* n, ZorvNode* head) {                                                    \
        return ZVU_RunBatchOrPair<kAvx2Width>(n, head, gZorvBack.laneKinds[Lane].single, ReadsEarlier,       \
                                              Kind##Avx2Lanes, nullptr);                                     \
    }                                                                                                         \
    ZorvNode* Kind##Avx512Run(ZorvNode* n, ZorvNode* head) {                                                  \
        return ZVU_RunBatchOrPair<kAvx512Width>(n, head, gZorvBack.laneKinds[Lane].single, ReadsEarlier,     \
                                                Kind##Avx512Lanes, nullptr);                                 \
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
