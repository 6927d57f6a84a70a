// The bench for tests of unit kinds: create a unit, apply a port value at
// once (exactly as the back does when a set-port command reaches its tick),
// feed its inputs, compute blocks of one unit, read its parts, and compare
// frames bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ugens/simd.h"
#include "units/unit.h"

namespace zorv_test {

// A test run once for each dispatch path it is given; a path this processor
// cannot run is skipped.
class PathTest : public ::testing::TestWithParam<ZVU_SimdPath> {
protected:
    void SetUp() override {
        if (!ZVU_SimdPathRuns(GetParam())) {
            GTEST_SKIP() << ZVU_SimdPathName(GetParam()) << " does not run on this processor";
        }
    }
};

using Block = std::array<float, ZORV_BLOCK>;

// The default of every Amplitude port: 32767/32768.
constexpr float kFullScale = 0.999969482421875f;

// The two precisions of the engine: a single value widened, a double rounded.
inline double D(float x) { return static_cast<double>(x); }
inline float F(double x) { return static_cast<float>(x); }

// A value's bit pattern, for comparing and hashing frames.
inline uint32_t Bits(float x) { return std::bit_cast<uint32_t>(x); }
// The same, with every value that is not a number as one: their signs and
// payloads are not part of the output (the paths may pass on either of two
// such operands).
inline uint32_t BitsNanAsOne(float x) { return x != x ? 0x7FC00000u : Bits(x); }
// A value in hexadecimal floating point with its bit pattern, for messages.
std::string Show(float x);
// Same bits: tells +0 from -0 and one rounding from another.
::testing::AssertionResult SameBits(float actual, float expected);
// Same bits, or both not a number whatever their payloads.
::testing::AssertionResult SameBitsOrNaN(float actual, float expected);
// Expects every frame of `actual` to be that of `expected` (SameBitsOrNaN).
void ExpectBlock(const Block& actual, const Block& expected, const std::string& what);
// Whether two blocks differ in any bit.
bool Differs(const Block& a, const Block& b);
// A block of one value.
Block Constant(float value);

// Creates a unit of the kind at audio rate, `param` going to its init.
int32_t Create(uint32_t typeId, int32_t param = 0);
// Puts a signal into an input part frame by frame, unconverted, the way a
// connected output delivers it.
// Part 0 where no part is given; a braced list of 8 values is taken too.
void Feed(int32_t token, uint32_t portId, int32_t part, const Block& values);
void Feed(int32_t token, uint32_t portId, int32_t part, const float (&values)[ZORV_BLOCK]);
void Feed(int32_t token, uint32_t portId, const Block& values);
void Feed(int32_t token, uint32_t portId, const float (&values)[ZORV_BLOCK]);
// Through the exported calls, expecting success.
void Connect(int32_t from, uint32_t fromPort, int32_t fromPart, int32_t to, uint32_t toPort, int32_t toPart);
inline void Connect(int32_t from, uint32_t fromPort, int32_t to, uint32_t toPort) {
    Connect(from, fromPort, 0, to, toPort, 0);
}
void Set(int32_t token, uint32_t portId, int32_t part, double value);
inline void Set(int32_t token, uint32_t portId, double value) { Set(token, portId, 0, value); }
void StartWithPriority(int32_t token, int32_t priority);

ZorvUnit* UnitOf(int32_t token);
// The sizes of the batches these units lead in the current plan, largest first.
std::vector<int> BatchSizes(const std::vector<int32_t>& tokens);
const ZorvPortDesc* PortOf(int32_t token, uint32_t portId);
// Converts by the part's current signal type and stores, as a set-port command does.
void ApplyNow(int32_t token, uint32_t portId, int32_t part, float value);
// Runs the unit's compute operation once (one block of 8 frames).
void ComputeBlock(int32_t token);
Block OutputBlock(int32_t token, uint32_t portId, int32_t part = 0);
float VariableValue(int32_t token, uint32_t portId, int32_t part = 0);
ZorvInputPart* InputOf(int32_t token, uint32_t portId, int32_t part = 0);

// What a unit is given for a while: values set on ports (converted by their
// signal types) and constant signals put unconverted into inputs, as a
// connected output would deliver them.
struct PortValue {
    uint32_t port;
    float value;
};
struct UnitSettings {
    std::vector<PortValue> set;
    std::vector<PortValue> signals;
};
void Apply(int32_t token, const UnitSettings& settings);

// Runs a unit of `typeId` under `diverging` until one of its outputs is not
// finite, then under `stable` next to a fresh unit given only `stable`: the
// two must output the same bits from the next block on, for `blocks` blocks.
// `stable` must set every port `diverging` touched.
void ExpectRecoversFromRest(uint32_t typeId, const UnitSettings& diverging, const UnitSettings& stable,
                            int blocks = 24);

// Now and then clears a player's data queue (one time in ten); otherwise
// queues a random stretch of the data it plays (`frames` long), a single
// frame one time in `singleOneIn`, looped or stopping at its end at random
// (never stopping unless `mayStop`).
void QueueSomeOf(int32_t player, int32_t data, int32_t frames, std::mt19937& random, int singleOneIn,
                 bool mayStop = true);

}  // namespace zorv_test
