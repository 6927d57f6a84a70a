// The SawMulti read, inline, so that an oscillator's block loop keeps the
// set's fields in registers and makes no call per frame. Its operations are
// those of SawMulti_Lookup (ugens/sawmulti.h), which is built from it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ugens/kind.h"
#include "ugens/sawmulti.h"

// ZVU_FloorIndex for |t| below 2^50 without a call: t - 0.5 rounded to the
// nearest integer, ties to even, by adding and taking off 1.5 * 2^52, where
// the doubles are one apart. In the engine's rounding mode this is the
// nearbyint of ZVU_FloorIndex, bit for bit.
inline int32_t SawMulti_RoundedIndex(double t) {
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
    return static_cast<int32_t>((t - 0.5 + kShift) - kShift);
}

// The table level for a phase increment, as SawMulti_Level gives it.
inline float SawMulti_LevelOf(float inc) {
    constexpr double kMantissaScale = 1.1920930376163766e-07;  // 1 / (2^23 - 1)
    uint32_t bits;
    std::memcpy(&bits, &inc, sizeof bits);
    const uint32_t exponent = (bits >> 23) & 0xffu;
    const uint32_t mantissa = bits & 0x7fffffu;
    return static_cast<float>(126.0 - (exponent + mantissa * kMantissaScale));
}

// Linear interpolation between points i and i + 1 of a table.
inline double SawMulti_ReadAt(const float* table, int32_t i, float f) {
    const double low = table[i];
    return low + (static_cast<double>(table[i + 1]) - low) * f;
}

// The lookup of a set whose tables hold one band-limited period of a shape
// whose exact value at the clipped phase p (-1..+1) is `exact`: below the
// top table's increment the result moves on to it, and an empty set yields
// it. Every index stays in range: t lies in 0..n, the level is clipped.
inline double SawMulti_ReadShape(const ZorvSawMulti* set, float p, double exact, float inc, float level) {
    if (set->count < 1 || set->tables == nullptr) return exact;

    const int32_t n = set->n;
    const float t = static_cast<float>(static_cast<double>(p) * set->half + set->half);
    int32_t i = SawMulti_RoundedIndex(t);
    if (i > n - 1) i = n - 1;  // phase +1 reads up to the guard point
    if (i < 0) i = 0;
    const float f = static_cast<float>(static_cast<double>(t) - i);

    // Levels run from about -130 (huge increments) to 126 (increment 0); the
    // limits keep the index defined and send a level that is not a number to
    // silence.
    const double clippedLevel = ZVU_Clip(level, -2.0, 127.0);
    const int32_t k = SawMulti_RoundedIndex(clippedLevel);
    const float g = static_cast<float>(clippedLevel - k);
    const double a = std::fabs(static_cast<double>(inc));
    const int32_t top = set->count - 1;

    if (k > top - 1) {
        // Below the top table's increment the result moves on to the exact
        // shape, reached at increment 0.
        const double v = SawMulti_ReadAt(set->tables[top], i, f);
        const double topIncrement = static_cast<double>(int64_t{1} << set->count);
        return exact + (v - exact) * (a * topIncrement);
    }
    if (k >= 0) {
        const double low = SawMulti_ReadAt(set->tables[k], i, f);
        const double high = SawMulti_ReadAt(set->tables[k + 1], i, f);
        return low + (high - low) * g;
    }
    if (k == -1) return SawMulti_ReadAt(set->tables[0], i, f) * g;  // the fundamental, fading out
    return 0.0;
}

// Callers pass phases of -1..+1; anything else reads as the nearer end.
inline float SawMulti_ClipPhase(float phase) { return static_cast<float>(ZVU_Clip(phase, -1.0, 1.0)); }

inline double SawMulti_Read(const ZorvSawMulti* set, float phase, float inc, float level) {
    const float p = SawMulti_ClipPhase(phase);
    return SawMulti_ReadShape(set, p, p, inc, level);
}

inline double SawMulti_ReadTriangle(const ZorvSawMulti* set, float phase, float inc, float level) {
    const float p = SawMulti_ClipPhase(phase);
    const double exact = p >= 0.0f ? 1.0 - 2.0 * p : 1.0 + 2.0 * p;
    return SawMulti_ReadShape(set, p, exact, inc, level);
}
