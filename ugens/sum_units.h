// The units that add into a sum, the bus writer and the line output: their
// records and adds, shared by their one-unit computes (ugens/arithmetic.cpp)
// and their batches (ugens/sum_batches.cpp).
#pragma once

#include <cstring>

#include "ugens/kind.h"
#include "units/unit.h"

struct BusWriterUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvBusOutputPart busOut;
};

struct LineOutUnit {
    ZorvUnit unit;
    ZorvInputPart input[2];
};

// One vector add of a block into a sum. The sum of two floats rounded from
// double precision is their single-precision sum (double has more than twice
// the digits), which is what the compiler made of the frame loop. Addition
// commutes; only which payload survives when both operands are NaN depends
// on the operand order, which the compiler chooses here as it did in the
// frame loop.
inline __attribute__((always_inline)) void ZVU_AddBlock(ZVU_Floats8& sum, const float* block) {
    ZVU_Floats8 add;
    std::memcpy(&add, block, sizeof add);
    sum = add + sum;
}

// The same for a channel of the mix, whose sum the compiler puts first, as
// it did in the line output's frame loop.
inline __attribute__((always_inline)) void ZVU_MixBlock(ZVU_Floats8& sum, const float* block) {
    ZVU_Floats8 add;
    std::memcpy(&add, block, sizeof add);
    sum = sum + add;
}
