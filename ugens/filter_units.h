// The records of the one-pole, one-zero, one-pole-one-zero and two-pole
// filters and the spring-mass resonator, shared by their one-unit computes (ugens/filters.cpp) and their
// lanes (ugens/recursive_vector.cpp). A state marked carried runs in double
// precision through a block and is stored in single precision.
#pragma once

#include "units/unit.h"

struct FilterOnePoleUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvInputPart a0;
    ZorvInputPart b1;
    ZorvOutputPart output;
    float y1;  // carried
};

struct FilterOnePoleOneZeroUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvVariablePart a0;
    ZorvVariablePart a1;
    ZorvVariablePart b1;
    ZorvOutputPart output;
    float x1;
    float y1;  // carried
};

struct FilterOneZeroUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvInputPart a0;
    ZorvInputPart a1;
    ZorvOutputPart output;
    float x1;
};

struct FilterTwoPoleUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvVariablePart a0;
    ZorvVariablePart b1;
    ZorvVariablePart b2;
    ZorvOutputPart output;
    float y1, y2;  // carried
};

struct FilterSpringMassUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvInputPart stiffness;
    ZorvInputPart friction;
    ZorvInputPart amplitude;
    ZorvOutputPart output;
    float position;  // rounded every frame
    float velocity;  // carried
};
