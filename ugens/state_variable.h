// The state-variable filter's record, shared by its one-unit compute
// (ugens/filters.cpp) and its lanes (ugens/filters_vector.cpp).
#pragma once

#include <cstdint>

#include "ugens/kind.h"
#include "units/unit.h"

struct FilterStateVariableUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvInputPart frequency;
    ZorvInputPart amplitude;
    ZorvInputPart damping;
    ZorvOutputPart lowpass;
    ZorvOutputPart bandpass;
    ZorvOutputPart highpass;
    ZorvOutputPart output;
    float low;   // carried, kept within -1..+1
    float band;  // rounded every frame
    // Set when the state was put back to rest under unstable settings: the
    // filter then stays silent at rest while they stay unstable.
    uint8_t held;
};

// Whether the coefficient F and the damping D of every frame of a block
// keep the filter's linear recursion within or on the unit circle:
// 0 <= F D <= 2 and F^2 + 2 F D <= 4 (at damping 1 and 44100 frames a
// second, up to about 9351 Hz). Outside, its state grows without bound.
inline bool ZVU_StateVariableStable(const float* frequency, const float* damping) {
    bool stable = true;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const double f = frequency[i];
        const double fd = f * static_cast<double>(damping[i]);
        stable &= fd >= 0.0 && fd <= 2.0 && f * f + 2.0 * fd <= 4.0;
    }
    return stable;
}
