// The band-limited sawtooth in vectors: the table positions, crossfades and
// reads of several values at once, either the 8 frames of one unit (its
// block compute, AVX-512) or the frames of the units of a batch
// (units/batches.h, one unit per lane: AVX2 and AVX-512). Each lane makes
// the operations of the one-unit compute (ugens/bandlimited.cpp,
// ugens/sawmulti_read.h) in the same order, so the bits are the same: every
// case of a lane's level is computed and the lane's own case chosen, and the
// table values are read lane by lane.
#include <cstdint>
#include <cstring>

#include "units/compute.h"
#include "ugens/kind.h"
#include "ugens/bandlimited_lanes.h"
#include "ugens/lanes.h"
#include "ugens/phase.h"
#include "ugens/phase_lanes.h"
#include "ugens/sawmulti.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"

namespace {

#if defined(__x86_64__)

using BandSawtoothUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_BAND_SAWTOOTH>;

// ---- One unit by blocks ------------------------------------------------------------

ZVU_ALWAYS_INLINE void BandSawtoothUnitBlock(ZorvUnit* unit) {
    auto* self = reinterpret_cast<BandSawtoothUnit*>(unit);
    ZVU_Floats8 frequency, amplitude;
    std::memcpy(&frequency, ZVU_Block(self->frequency), sizeof frequency);
    std::memcpy(&amplitude, ZVU_Block(self->amplitude), sizeof amplitude);
    const double twoOverRate = ZVU_TwoOverRate();
    ZVU_Doubles8 inc;
    ZVU_ClipLanes<8>(inc, twoOverRate * ZVU_WIDE(8, frequency), -1.0, 1.0);

    // The serial part: each frame's phase, rounded, depends on the last one.
    float phase = self->phase.zvv_Value;
    ZVU_Floats8 phases;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        phase = static_cast<float>(static_cast<double>(phase) + inc[i]);
        if (phase >= 1.0f) {
            phase = static_cast<float>(static_cast<double>(phase) - 2.0);
        } else if (phase < -1.0f) {
            phase = static_cast<float>(static_cast<double>(phase) + 2.0);
        }
        phases[i] = phase;
    }
    ZVU_WriteBack(self->phase.zvv_Value, phase);

    const ZorvSawMulti& set = gZorvCompute.sawMulti;
    ZVU_Doubles8 value;
    if (ZVU_HasTables(set)) {
        ZVU_BandLevel<8> level;
        ZVU_LevelOf<8>(level, ZVU_ROUNDED(8, inc), set);
        const ZVU_BandLevel<8>* levels[1] = {&level};
        ZVU_ShapeAt<8, 1>(&value, &phases, levels, set, ZVU_SawtoothShape{});
    } else {
        ZVU_ExactAt<8>(value, phases, ZVU_SawtoothShape{});
    }
    const ZVU_Floats8 rounded = ZVU_ROUNDED(8, value * ZVU_WIDE(8, amplitude));
    std::memcpy(self->output.zvo_Values, &rounded, sizeof rounded);
}

// ---- Units in lanes -----------------------------------------------------------------

// W sawtooths, one per lane: first the serial part, each frame's phase
// from the last, then the reads of all the block's frames at once
// (ZVU_ShapeAt), measured 1.25x to 1.45x faster than frame by frame. Every
// input is read before any output is written, so a unit that reads a later
// member (or itself) sees its last block. Fixed: every frequency and
// amplitude block repeats one value, so the increments and what they decide
// are made once.
template <int W, bool Fixed>
ZVU_ALWAYS_INLINE void BandSawtoothFrames(const float* const* frequency, const float* const* amplitude,
                                          float* const* output, FloatLanes<W>& phase) {
    Columns<W, Fixed> f;
    Columns<W, Fixed> a;
    f.Load(frequency);
    a.Load(amplitude);
    FloatLanes<W> phases[ZORV_BLOCK];
    FloatLanes<W> incs[Fixed ? 1 : ZORV_BLOCK];
    ZVU_BandPhases<W, 1, Fixed>(phases, incs, &f, &phase, ZVU_TwoOverRate());
    const ZorvSawMulti& set = gZorvCompute.sawMulti;
    Lanes<W> value[ZORV_BLOCK];
    if (ZVU_HasTables(set)) {
        ZVU_BandLevels<W, 1, Fixed> levels;
        levels.Make(incs, set);
        ZVU_ShapeAt<W, ZORV_BLOCK>(value, phases, levels.level, set, ZVU_SawtoothShape{});
    } else {
        for (int i = 0; i < ZORV_BLOCK; ++i) ZVU_ExactAt<W>(value[i], phases[i], ZVU_SawtoothShape{});
    }
    FloatLanes<W> out[ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) out[i] = ZVU_ROUNDED(W, value[i] * ZVU_WIDE(W, a[i]));
    StoreColumns<W>(output, out);
}

template <int W>
ZVU_ALWAYS_INLINE void BandSawtoothLanes(ZorvUnit* const* units) {
    const float* frequency[W];
    const float* amplitude[W];
    float* output[W];
    FloatLanes<W> phase;
    ZVU_Repeats repeats;
    for (int j = 0; j < W; ++j) {
        auto* self = reinterpret_cast<BandSawtoothUnit*>(units[j]);
        frequency[j] = ZVU_Block(self->frequency);
        amplitude[j] = ZVU_Block(self->amplitude);
        repeats.Add(frequency[j]);
        repeats.Add(amplitude[j]);
        output[j] = self->output.zvo_Values;
        phase[j] = self->phase.zvv_Value;
    }
    if (repeats.All()) {
        BandSawtoothFrames<W, true>(frequency, amplitude, output, phase);
    } else {
        BandSawtoothFrames<W, false>(frequency, amplitude, output, phase);
    }
    for (int j = 0; j < W; ++j) ZVU_WriteBack(reinterpret_cast<BandSawtoothUnit*>(units[j])->phase.zvv_Value, phase[j]);
}


constexpr int kAvx2Width = 4;
constexpr int kAvx512Width = 8;

// The block compute only on AVX-512: built for the baseline and for AVX2 it
// was measured 1.3x to 1.4x slower than the one-unit compute with its
// inline table read (ugens/bandlimited.cpp), so those paths keep that one.
__attribute__((target("avx512f"))) void BandSawtoothAvx512(ZorvUnit* unit) { BandSawtoothUnitBlock(unit); }

__attribute__((target("avx2"))) void BandSawtoothAvx2Lanes(ZorvUnit* const* units) {
    BandSawtoothLanes<kAvx2Width>(units);
}
__attribute__((target("avx512f"))) void BandSawtoothAvx512Lanes(ZorvUnit* const* units) {
    BandSawtoothLanes<kAvx512Width>(units);
}
ZVU_LaneKind BandSawtoothAvx2Run() { return ZVU_BatchKind<kAvx2Width>(nullptr, nullptr, BandSawtoothAvx2Lanes); }
ZVU_LaneKind BandSawtoothAvx512Run() {
    return ZVU_BatchKind<kAvx512Width>(nullptr, nullptr, BandSawtoothAvx512Lanes);
}
#endif
}  // namespace

ZorvComputeFunction ZVU_WaveBandSawtoothComputeFor(ZVU_SimdPath path) {
    switch (path) {
#if defined(__x86_64__)
    case ZVU_SIMD_AVX512: return &BandSawtoothAvx512;
#endif
    default: return nullptr;
    }
}

ZVU_LaneKind ZVU_WaveBandSawtoothLanesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
#if defined(__x86_64__)
    return ZVU_LanesOnVectorPaths(path, single, &BandSawtoothAvx2Run, &BandSawtoothAvx512Run);
#else
    return ZVU_LanesOnVectorPaths(path, single, nullptr, nullptr);
#endif
}
