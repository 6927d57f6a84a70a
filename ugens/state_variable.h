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
