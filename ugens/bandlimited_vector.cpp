// The band-limited sawtooth by blocks: the frame-parallel parts (the
// increments, their table levels, the table positions and crossfade weights,
// the amplitude products) in vector registers, apart from the serial phase
// step and the table reads. Built for AVX-512 through a target attribute;
// it makes the operations of the one-unit compute (ugens/bandlimited.cpp,
// ugens/sawmulti_read.h) in the same order, so the bits are the same.
#include <cstdint>
#include <cstring>

#include "back/back.h"
#include "ugens/kind.h"
#include "ugens/lanes.h"
#include "ugens/phase.h"
#include "ugens/sawmulti.h"
#include "ugens/sawmulti_read.h"
#include "ugens/vector_computes.h"

namespace {

typedef int32_t Ints8 __attribute__((vector_size(32)));
typedef int64_t Longs8 __attribute__((vector_size(64)));

#define ZVU_SPLAT8(x) (ZVU_Doubles8{(x), (x), (x), (x), (x), (x), (x), (x)})

using BandSawtoothUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_BAND_SAWTOOTH>;

// clip(x, lo, hi) as ZVU_Clip takes it (not a number gives lo).
ZVU_ALWAYS_INLINE void Clip8(ZVU_Doubles8& out, const ZVU_Doubles8& x, double lo, double hi) {
    const ZVU_Doubles8 high = x > ZVU_SPLAT8(hi) ? ZVU_SPLAT8(hi) : x;
    out = x >= ZVU_SPLAT8(lo) ? high : ZVU_SPLAT8(lo);
}

// SawMulti_RoundedIndex of 8 values.
ZVU_ALWAYS_INLINE void RoundedIndex8(Ints8& out, const ZVU_Doubles8& t) {
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
    const ZVU_Doubles8 whole = (t - 0.5 + kShift) - kShift;
    out = __builtin_convertvector(whole, Ints8);
}

// SawMulti_LevelOf of 8 increments.
ZVU_ALWAYS_INLINE void Levels8(ZVU_Floats8& out, const ZVU_Floats8& inc) {
    constexpr double kMantissaScale = 1.1920930376163766e-07;
    Ints8 bits;
    std::memcpy(&bits, &inc, sizeof bits);
    const Ints8 exponent = (bits >> 23) & 0xff;
    const Ints8 mantissa = bits & 0x7fffff;
    const ZVU_Doubles8 sum =
        __builtin_convertvector(exponent, ZVU_Doubles8) + __builtin_convertvector(mantissa, ZVU_Doubles8) * kMantissaScale;
    out = __builtin_convertvector(126.0 - sum, ZVU_Floats8);
}

ZVU_ALWAYS_INLINE void BandSawtoothUnitBlock(ZorvUnit* unit) {
    auto* self = reinterpret_cast<BandSawtoothUnit*>(unit);
    ZVU_Floats8 frequency, amplitude;
    std::memcpy(&frequency, ZVU_Block(self->frequency), sizeof frequency);
    std::memcpy(&amplitude, ZVU_Block(self->amplitude), sizeof amplitude);
    const double twoOverRate = ZVU_TwoOverRate();
    ZVU_Doubles8 inc;
    Clip8(inc, twoOverRate * __builtin_convertvector(frequency, ZVU_Doubles8), -1.0, 1.0);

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

    const ZorvSawMulti& set = gZorvBack.sawMulti;
    if (set.count < 1 || set.tables == nullptr) {
        // No tables: the exact sawtooth, the clipped phase.
        ZVU_Doubles8 p;
        Clip8(p, __builtin_convertvector(phases, ZVU_Doubles8), -1.0, 1.0);
        const ZVU_Doubles8 exact = __builtin_convertvector(__builtin_convertvector(p, ZVU_Floats8), ZVU_Doubles8);
        const ZVU_Floats8 rounded = __builtin_convertvector(exact * __builtin_convertvector(amplitude, ZVU_Doubles8),
                                                            ZVU_Floats8);
        std::memcpy(self->output.zvo_Values, &rounded, sizeof rounded);
        return;
    }

    // Frame-parallel: the position in the tables and the crossfade.
    const ZVU_Floats8 incF = __builtin_convertvector(inc, ZVU_Floats8);
    ZVU_Floats8 level;
    Levels8(level, incF);
    ZVU_Doubles8 clipped;
    Clip8(clipped, __builtin_convertvector(phases, ZVU_Doubles8), -1.0, 1.0);
    const ZVU_Floats8 p = __builtin_convertvector(clipped, ZVU_Floats8);
    const double half = set.half;
    const ZVU_Doubles8 exact = __builtin_convertvector(p, ZVU_Doubles8);
    const ZVU_Floats8 t = __builtin_convertvector(exact * half + half, ZVU_Floats8);
    const ZVU_Doubles8 td = __builtin_convertvector(t, ZVU_Doubles8);
    Ints8 index;
    RoundedIndex8(index, td);
    const int32_t last = set.n - 1;
    index = index > last ? Ints8{} + last : index;
    index = index < 0 ? Ints8{} : index;
    const ZVU_Floats8 fraction = __builtin_convertvector(td - __builtin_convertvector(index, ZVU_Doubles8), ZVU_Floats8);
    ZVU_Doubles8 clippedLevel;
    Clip8(clippedLevel, __builtin_convertvector(level, ZVU_Doubles8), -2.0, 127.0);
    Ints8 k;
    RoundedIndex8(k, clippedLevel);
    const ZVU_Floats8 g = __builtin_convertvector(clippedLevel - __builtin_convertvector(k, ZVU_Doubles8), ZVU_Floats8);
    const ZVU_Doubles8 incD = __builtin_convertvector(incF, ZVU_Doubles8);
    ZVU_Doubles8 a;  // fabs: the sign bit off
    Longs8 magnitude;
    std::memcpy(&magnitude, &incD, sizeof magnitude);
    magnitude &= INT64_MAX;
    std::memcpy(&a, &magnitude, sizeof a);
    const int32_t top = set.count - 1;
    const double topIncrement = static_cast<double>(int64_t{1} << set.count);

    // The reads and the case of each frame's level.
    ZVU_Doubles8 value;
    for (int j = 0; j < ZORV_BLOCK; ++j) {
        const int32_t i = index[j];
        const float f = fraction[j];
        const int32_t kj = k[j];
        if (kj > top - 1) {
            const double v = SawMulti_ReadAt(set.tables[top], i, f);
            value[j] = exact[j] + (v - exact[j]) * (a[j] * topIncrement);
        } else if (kj >= 0) {
            const double low = SawMulti_ReadAt(set.tables[kj], i, f);
            const double high = SawMulti_ReadAt(set.tables[kj + 1], i, f);
            value[j] = low + (high - low) * g[j];
        } else if (kj == -1) {
            value[j] = SawMulti_ReadAt(set.tables[0], i, f) * g[j];
        } else {
            value[j] = 0.0;
        }
    }
    const ZVU_Floats8 rounded = __builtin_convertvector(value * __builtin_convertvector(amplitude, ZVU_Doubles8),
                                                        ZVU_Floats8);
    std::memcpy(self->output.zvo_Values, &rounded, sizeof rounded);
}

// Only AVX-512 gains: built for the baseline and for AVX2 the block was
// measured 1.3x to 1.4x slower than the one-unit compute with its inline
// table read (ugens/bandlimited.cpp), so those paths keep that one.
#if defined(__x86_64__)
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
