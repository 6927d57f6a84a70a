// The units that add into a sum, the bus writer and the line output: their
// records and adds, shared by their one-unit computes (ugens/arithmetic.cpp)
// and their batches (ugens/sum_batches.cpp).
#pragma once

#include <cstdint>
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

// A sum takes a frame that is not finite (infinite or not a number) as 0,
// so that one unit's fault cannot silence every unit adding into the same
// mix or bus. A finite frame is added as it is, with its own bits: x - x is
// +0 exactly for every finite x and not a number otherwise.
inline __attribute__((always_inline)) void ZVU_KeepFinite(ZVU_Floats8& add) {
    typedef int32_t Ints8 __attribute__((vector_size(32)));
    const Ints8 finite = (add - add) == ZVU_Floats8{};
    add = finite ? add : ZVU_Floats8{};
}

// One vector add of a block into a sum. The sum of two floats rounded from
// double precision is their single-precision sum (double has more than twice
// the digits), which is what the compiler made of the frame loop. Addition
// commutes, and the frames added are finite, so the operand order changes
// no bits.
inline __attribute__((always_inline)) void ZVU_AddBlock(ZVU_Floats8& sum, const float* block) {
    ZVU_Floats8 add;
    std::memcpy(&add, block, sizeof add);
    ZVU_KeepFinite(add);
    sum = add + sum;
}

// The same for a channel of the mix, whose sum the compiler puts first, as
// it did in the line output's frame loop.
inline __attribute__((always_inline)) void ZVU_MixBlock(ZVU_Floats8& sum, const float* block) {
    ZVU_Floats8 add;
    std::memcpy(&add, block, sizeof add);
    ZVU_KeepFinite(add);
    sum = sum + add;
}
