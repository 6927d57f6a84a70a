// The units that add into a sum, the bus writer and the line output: their
// records and adds, shared by their one-unit computes (ugens/arithmetic.cpp)
// and their batches (ugens/sum_batches.cpp).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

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
// mix or bus. A sum of finite frames is finite unless it overflows, and one
// with a frame that is not finite is not: so the frames are added as they
// are, and only a sum that has left the finite numbers is made again from
// where it started, each frame that is not finite taken as 0 (an overflow
// comes out the same). A finite frame is added with its own bits: x - x is
// +0 exactly for every finite x and not a number otherwise.
typedef int32_t ZVU_Ints8 __attribute__((vector_size(32)));

inline __attribute__((always_inline)) void ZVU_KeepFinite(ZVU_Floats8& add) {
    const ZVU_Ints8 finite = (add - add) == ZVU_Floats8{};
    add = finite ? add : ZVU_Floats8{};
}

inline __attribute__((always_inline)) bool ZVU_AllFinite(const ZVU_Floats8& sum) {
    const ZVU_Ints8 finite = (sum - sum) == ZVU_Floats8{};
    uint64_t words[4];
    std::memcpy(words, &finite, sizeof words);
    return (words[0] & words[1] & words[2] & words[3]) == ~uint64_t{0};
}

// One vector add of a block into a sum (Finite: a frame that is not finite
// as 0). The sum of two floats rounded from double precision is their
// single-precision sum (double has more than twice the digits), which is
// what the compiler made of the frame loop.
template <bool Finite = false>
inline __attribute__((always_inline)) void ZVU_AddBlock(ZVU_Floats8& sum, const float* block) {
    ZVU_Floats8 add;
    std::memcpy(&add, block, sizeof add);
    if constexpr (Finite) ZVU_KeepFinite(add);
    sum = add + sum;
}

// The same for a channel of the mix, whose sum the compiler puts first, as
// it did in the line output's frame loop.
template <bool Finite = false>
inline __attribute__((always_inline)) void ZVU_MixBlock(ZVU_Floats8& sum, const float* block) {
    ZVU_Floats8 add;
    std::memcpy(&add, block, sizeof add);
    if constexpr (Finite) ZVU_KeepFinite(add);
    sum = sum + add;
}

// Runs addAll(sums, finite) over the sums (one or two: a bus, the two
// channels of the mix) with finite false, and again from where they started
// with finite true when one of them is not finite.
template <int N, typename AddAll>
inline __attribute__((always_inline)) void ZVU_SumFinite(ZVU_Floats8 (&sums)[N], AddAll addAll) {
    ZVU_Floats8 start[N];
    for (int k = 0; k < N; ++k) start[k] = sums[k];
    addAll(sums, std::false_type{});
    bool finite = true;
    for (int k = 0; k < N; ++k) finite &= ZVU_AllFinite(sums[k]);
    if (finite) [[likely]] return;
    for (int k = 0; k < N; ++k) sums[k] = start[k];
    addAll(sums, std::true_type{});
}
