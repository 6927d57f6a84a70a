// The exponential lag and the peak follower share one record shape: an
// input, a half-life turned into a per-frame coefficient c, and a current
// value y read at block start and written back at its end. Shared by their
// one-unit computes (ugens/lags.cpp) and their lanes
// (ugens/recursive_vector.cpp); each kind instantiates its own record type.
#pragma once

#include <cstdint>

#include "units/unit.h"

template <uint32_t TypeId>
struct SmoothingUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvVariablePart halfLife;      // the per-frame coefficient c
    ZorvVariablePart currentValue;  // y
    ZorvOutputPart output;
};

// Below this a remaining difference or a decayed level counts as none.
constexpr double ZVU_NEGLIGIBLE = 1e-30;
