// The band-limited sawtooth of one unit in vectors: the table positions,
// crossfades and reads of its block's 8 frames at once (AVX-512; its lanes,
// one unit per lane, are built as the other band-limited kinds' are, in
// ugens/bandlimited_shapes.cpp). Each lane makes the operations of the
// one-unit compute (ugens/bandlimited.cpp, ugens/sawmulti_read.h) in the
// same order, so the bits are the same: every case of a lane's level is
// computed and the lane's own case chosen, and the table values are read
// lane by lane.
#include <cstdint>
#include <cstring>

#include "units/compute.h"
#include "ugens/kind.h"
#include "ugens/bandlimited_lanes.h"
#include "ugens/lanes.h"
#include "ugens/phase.h"
#include "ugens/sawmulti.h"
#include "ugens/vector_computes.h"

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

// The block compute only on AVX-512: built for the baseline and for AVX2 it
// was measured 1.3x to 1.4x slower than the one-unit compute with its
// inline table read (ugens/bandlimited.cpp), so those paths keep that one.
__attribute__((target("avx512f"))) void BandSawtoothAvx512(ZorvUnit* unit) { BandSawtoothUnitBlock(unit); }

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
