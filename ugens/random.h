// The engine's shared random generator: one 32-bit state for the whole
// process, 0 when the library is loaded and never reset. Only compute
// operations call it (on the back), so it needs no lock; every call by any
// unit advances the one sequence.
#pragma once

#include <cstdint>

#include "units/unit.h"

// Advances the state (state * 196314165 + 907633515, modulo 2^32) and returns
// the new state read as a signed 32-bit value.
int32_t ZVU_NextRandom();

// 2^-31: a random value times this lies in -1 <= v < 1.
constexpr double ZVU_TWO_TO_MINUS_31 = 4.656612873077393e-10;

// The white noise's record, shared by its one-unit compute
// (ugens/oscillators.cpp) and its batches (ugens/waves_vector.cpp).
struct NoiseWhiteUnit {
    ZorvUnit unit;
    ZorvInputPart amplitude;
    ZorvOutputPart output;
};

// The interpolated noise's record, shared by its one-unit compute
// (ugens/oscillators.cpp) and its lanes (ugens/oscillators_vector.cpp).
// Phase is the position 0..1 between the previous and the next random value.
struct NoiseInterpolatedUnit {
    ZorvUnit unit;
    ZorvInputPart frequency;
    ZorvInputPart amplitude;
    ZorvVariablePart phase;
    ZorvOutputPart output;
    float previous;
    float next;
};
