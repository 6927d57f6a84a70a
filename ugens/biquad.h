// The biquad's record, shared by its scalar compute (ugens/filters.cpp) and
// its lanes (ugens/filters_vector.cpp).
#pragma once

#include <cstddef>

#include "units/unit.h"

struct FilterBiquadUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvVariablePart a0;
    ZorvVariablePart a1;
    ZorvVariablePart a2;
    ZorvVariablePart b1;
    ZorvVariablePart b2;
    ZorvOutputPart output;
    float x1, x2;  // previous inputs
    float y1, y2;  // previous outputs, carried
};
// The lanes store the four histories as one row.
static_assert(offsetof(FilterBiquadUnit, x2) == offsetof(FilterBiquadUnit, x1) + 4 &&
              offsetof(FilterBiquadUnit, y1) == offsetof(FilterBiquadUnit, x1) + 8 &&
              offsetof(FilterBiquadUnit, y2) == offsetof(FilterBiquadUnit, x1) + 12);
