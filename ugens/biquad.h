// The biquad's record, shared by its scalar compute (ugens/filters.cpp) and
// its lanes (ugens/filters_vector.cpp).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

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
    // Set when the state was put back to rest under unstable coefficients:
    // the filter then stays silent at rest while they stay unstable.
    uint8_t held;
};
// The lanes store the four histories as one row.
static_assert(offsetof(FilterBiquadUnit, x2) == offsetof(FilterBiquadUnit, x1) + 4 &&
              offsetof(FilterBiquadUnit, y1) == offsetof(FilterBiquadUnit, x1) + 8 &&
              offsetof(FilterBiquadUnit, y2) == offsetof(FilterBiquadUnit, x1) + 12);

// Whether the biquad's poles lie within or on the unit circle: with the
// effective coefficients B1 = 2 b1 and B2 = 2 b2 (y = ... - B1 y1 - B2 y2),
// |B2| <= 1 and |B1| <= 1 + B2. Outside, its state grows without bound.
inline bool ZVU_BiquadStable(const FilterBiquadUnit* f) {
    const double b1 = 2.0 * static_cast<double>(f->b1.zvv_Value);
    const double b2 = 2.0 * static_cast<double>(f->b2.zvv_Value);
    return std::fabs(b2) <= 1.0 && std::fabs(b1) <= 1.0 + b2;
}
