// The phase step of the phase-accumulator oscillators. The phase runs from -1
// to +1 once a period and lies in -1 <= phase < +1 after every frame; the
// increment of a frame is 2/r times the frequency, at most one half period.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/front.h"
#include "ugens/kind.h"
#include "zorv.h"

// The record of a phase oscillator: Frequency, Amplitude, Phase, Output in
// the order of its port table. Each kind instantiates its own type.
template <uint32_t TypeId>
struct ZVU_WaveUnit {
    ZorvUnit unit;
    ZorvInputPart frequency;
    ZorvInputPart amplitude;
    ZorvVariablePart phase;
    ZorvOutputPart output;
};

// The same with the pulse's Width before the Output.
template <uint32_t TypeId>
struct ZVU_PulseUnit {
    ZorvUnit unit;
    ZorvInputPart frequency;
    ZorvInputPart amplitude;
    ZorvVariablePart phase;
    ZorvInputPart width;
    ZorvOutputPart output;
};

// 2/r as the oscillators use it: the single-precision value, widened.
inline double ZVU_TwoOverRate() { return static_cast<double>(gZorvFront.zvf_TwoOverRate); }

// One frame's increment; a frequency at or beyond half the frame rate moves
// the phase by exactly one half period (not a number gives -1).
inline double ZVU_PhaseIncrement(double twoOverRate, float frequency) {
    return ZVU_Clip(twoOverRate * static_cast<double>(frequency), -1.0, 1.0);
}

// One frame of phase in double precision: add the increment, then bring the
// phase back into -1..+1 with at most one correction. True when a correction
// was made, in either direction.
inline bool ZVU_AdvancePhase(double& phase, double increment) {
    phase += increment;
    if (phase >= 1.0) {
        phase -= 2.0;
        return true;
    }
    if (phase < -1.0) {
        phase += 2.0;
        return true;
    }
    return false;
}
inline bool ZVU_StepPhase(double& phase, double twoOverRate, float frequency) {
    return ZVU_AdvancePhase(phase, ZVU_PhaseIncrement(twoOverRate, frequency));
}

// Whether a block repeats its first value bit for bit, as an unconnected
// input always does: then one frame's increment is every frame's.
inline bool ZVU_BlockRepeats(const float* block) {
    uint32_t bits[ZORV_BLOCK];
    std::memcpy(bits, block, sizeof bits);
    uint32_t differ = 0;
    for (int i = 1; i < ZORV_BLOCK; ++i) differ |= bits[i] ^ bits[0];
    return differ == 0;
}

// The same step for a phase kept in single precision: rounded after the
// addition and again after a correction.
inline bool ZVU_StepPhaseSingle(float& phase, double twoOverRate, float frequency) {
    phase = static_cast<float>(static_cast<double>(phase) + ZVU_PhaseIncrement(twoOverRate, frequency));
    if (phase >= 1.0f) {
        phase = static_cast<float>(static_cast<double>(phase) - 2.0);
        return true;
    }
    if (phase < -1.0f) {
        phase = static_cast<float>(static_cast<double>(phase) + 2.0);
        return true;
    }
    return false;
}

constexpr double ZVU_PI = 3.141592653589793;

// The coefficients of the sine's polynomial: 1/3!, 1/5!, ... 1/11!.
struct ZVU_SineCoefficients {
    static constexpr double c3 = 0.16666666666666666;
    static constexpr double c5 = 0.008333333333333333;
    static constexpr double c7 = 0.0001984126984126984;
    static constexpr double c9 = 2.7557319223985893e-06;
    static constexpr double c11 = 2.505210838544172e-08;
};

// s = sin(y) by the odd Taylor polynomial to the 11th power, always in this
// nesting (the lanes' ZVU_SineValues takes its steps in the same order). T
// is a double or a vector of doubles (passed by reference, as vectors wider
// than the baseline's registers must be): the scalar and the vector sines
// compute the same operations in the same order, so their bits agree.
template <typename T>
inline __attribute__((always_inline)) void ZVU_SineTaylor(T& s, const T& y) {
    using C = ZVU_SineCoefficients;
    constexpr double c3 = C::c3, c5 = C::c5, c7 = C::c7, c9 = C::c9, c11 = C::c11;
    const T g = y * y;
    s = y * (1.0 + g * (-c3 + g * (c5 + g * (-c7 + g * (c9 - g * c11)))));
}

// sin(pi * phase) for -1 <= phase <= 1: the phase folded into -0.5..+0.5, then
// the polynomial.
inline double ZVU_SinePi(double phase) {
    double x = phase;
    if (phase > 0.5) {
        x = 1.0 - phase;
    } else if (phase < -0.5) {
        x = -1.0 - phase;
    }
    double s;
    ZVU_SineTaylor(s, ZVU_PI * x);
    return s;
}
