// The records of the arithmetic, mixing, bus reader and line input kinds,
// shared by their one-unit computes (ugens/arithmetic.cpp) and their batches
// (ugens/arithmetic_vector.cpp).
#pragma once

#include "units/unit.h"

// Lays out the port parts that a compute reads and writes for each kind; `unit` stays first in
// every record because the batches cast a ZorvUnit pointer straight to the record.
struct BinaryMathUnit {
    ZorvUnit unit;
    ZorvInputPart inputA;
    ZorvInputPart inputB;
    ZorvOutputPart output;
};

struct MultiplyAddUnit {
    ZorvUnit unit;
    ZorvInputPart inputA;
    ZorvInputPart inputB;
    ZorvInputPart inputC;
    ZorvOutputPart output;
};

struct SelectUnit {
    ZorvUnit unit;
    ZorvInputPart inputA;
    ZorvInputPart inputB;
    // Above 0 picks inputB; zero, a negative or not a number picks inputA.
    ZorvInputPart select;
    ZorvOutputPart output;
};

struct CrossFadeUnit {
    ZorvUnit unit;
    ZorvInputPart input[2];
    ZorvInputPart fade;
    ZorvOutputPart output;
};

struct CrossFade2DUnit {
    ZorvUnit unit;
    // Corners in ring order: fade[0] blends 0 to 1 and 3 to 2, then fade[1] weighs the first pair
    // against the second, so fades of +1 and -1 give input[2].
    ZorvInputPart input[4];
    ZorvInputPart fade[2];
    ZorvOutputPart output;
};

struct PanUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    // Linear and unclipped: 0.5 gives gains of 0.25 left and 0.75 right.
    ZorvInputPart pan;
    ZorvOutputPart output[2];
};

struct PanGainsUnit {
    ZorvUnit unit;
    ZorvInputPart pan;
    ZorvOutputPart output[2];
};

struct BusReaderUnit {
    ZorvUnit unit;
    // The batch zeroes this sum as it reads, so each block accumulates from silence.
    ZorvBusInputPart busIn;
    ZorvInputPart amplitude;
    ZorvOutputPart output;
};

struct LineInUnit {
    ZorvUnit unit;
    ZorvOutputPart output[2];
};
