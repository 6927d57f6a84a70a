// The records of the delay kinds (ugens/delays.cpp), for their batches.
#pragma once

#include "ugens/delay_line.h"
#include "units/unit.h"

struct DelayFixedUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvOutputPart output;
    ZorvDelayLine line;
};

struct DelayVariableUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvInputPart delayTime;
    ZorvOutputPart output;
    ZorvDelayLine line;
};
