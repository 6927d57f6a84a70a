// The state-variable filter's record, shared by its one-unit compute
// (ugens/filters.cpp) and its lanes (ugens/filters_vector.cpp).
#pragma once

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
};

// The output's product a * low as the multiply makes it. Where the lowpass
// state clips to -1 the compiler may otherwise turn the product into the
// negated amplitude, in some builds and not in others; the two differ in the
// sign of a not-a-number. The empty asm hides the clipped constant.
inline double ZVU_StateVariableOutput(double a, double low) {
#if defined(__x86_64__)
    asm("" : "+x"(low));
#endif
    return a * low;
}
