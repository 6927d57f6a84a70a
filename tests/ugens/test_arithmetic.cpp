// Arithmetic, mixing, bus and line units: per-frame arithmetic
// against closed forms computed here (bit for bit), bus block order, and the
// line input and output through real ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "back/back.h"
#include "core/memory.h"
#include "core/things.h"
#include "tests/support/engine.h"
#include "tests/support/units.h"
#include "ugens/kind.h"
#include "units/unit.h"
#include "zorv.h"

namespace {
using namespace zorv_test;

// As an input it checks each kind's rule for unordered operands. As an expected value it can't be
// tested with ==, since NaN is unequal to itself, so the tables are compared through
// SameBitsOrNaN.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Maps a fade or pan position from -1..+1 onto a weight of 0..1, in double: 0.5 gives 0.75.
// Nothing is clamped, so a position of 3 gives 2 and -3 gives -1, which the extrapolation checks
// rely on.
double Weight(float position) { return 0.5 * D(position) + 0.5; }

class ArithmeticTest : public EngineTest {
protected:
    // Returns a pointer to the live accumulator behind part 0 of the reader's bus input, not a
    // copy. What it shows therefore depends on which units have been computed by the time it is
    // indexed.
    static const float* BusSum(int32_t reader) {
        return ZVU_BusInputPart(UnitOf(reader), PortOf(reader, ZORV_PORT_BUS_IN), 0)->zvb_Sum;
    }
};

// ---- Arithmetic, frame by frame -------------------------------------------------

// The divisor that stands in for a zero or NaN B: 1e-7 in single precision.
const double kDivisorGuard = D(1e-7f);

// One row of operands with the result that must come back bit for bit. Rows of the two-operand
// kinds leave c at 0, and it is then never fed to the unit.
struct MathCase {
    uint32_t typeId;
    float a, b, c;  // c feeds InputC, or Select
    float expected;
};

// The exact square is 1 + 2^-11 + 2^-24. Floats just above 1 are 2^-23 apart, so a product rounded
// to float drops the 2^-24 term, and adding -1 would leave 2^-11 instead of the expected 2^-11 +
// 2^-24.
const float t12 = 1.0f + 0x1p-12f;          // (1 + 2^-12)^2 - 1 needs a double product
// The exact square is 0.25 + 2^-13 + 2^-26, and floats from 0.25 to 0.5 are 2^-25 apart, so
// rounding the product early would lose the last term.
const float h13 = 0.5f + 0x1p-13f;          // (0.5 + 2^-13)^2 - 0.25 likewise
// The two divisors differ by only about 1.2e-8 of their value, less than the rounding step of a
// float, so most numerators would give the same quotient with either. A replacement has to pass
// the ASSERT_NE in the test below.
const float g = 0.304f;                     // g / 1e-7f and g / 1e-7 round to different floats

// The rows fix the edge rules. The unsigned kinds limit the result to 0..2 and turn NaN into 0.
// Divide replaces B only when it is zero or NaN, so 1e-30 still divides as it is. Maximum gives A
// only if A > B and Minimum only if A < B; otherwise both give B, which decides the signed zeros
// and NaN: Maximum of 1 and NaN is NaN, of NaN and 1 is 1. Select takes B only for a value above
// 0, so NaN takes A.
const std::vector<MathCase> kMathCases = {
    {ZORV_UNIT_MATH_ADD, 0.25f, 0.5f, 0, 0.75f},
    {ZORV_UNIT_MATH_ADD, 0.1f, 0.2f, 0, F(D(0.1f) + D(0.2f))},
    {ZORV_UNIT_MATH_ADD, 1.5f, -3.0f, 0, -1.5f},
    {ZORV_UNIT_MATH_ADD, 3.0e38f, 3.0e38f, 0, std::numeric_limits<float>::infinity()},

    {ZORV_UNIT_MATH_ADD_UNSIGNED, 1.5f, 1.5f, 0, 2.0f},
    {ZORV_UNIT_MATH_ADD_UNSIGNED, -0.5f, 0.2f, 0, 0.0f},
    {ZORV_UNIT_MATH_ADD_UNSIGNED, kNaN, 0.5f, 0, 0.0f},
    {ZORV_UNIT_MATH_ADD_UNSIGNED, 0.5f, kNaN, 0, 0.0f},
    {ZORV_UNIT_MATH_ADD_UNSIGNED, 0.25f, 0.5f, 0, 0.75f},
    {ZORV_UNIT_MATH_ADD_UNSIGNED, 1.0f, 1.0f, 0, 2.0f},

    {ZORV_UNIT_MATH_SUBTRACT, 0.25f, 1.0f, 0, -0.75f},
    {ZORV_UNIT_MATH_SUBTRACT, 0.1f, 0.3f, 0, F(D(0.1f) - D(0.3f))},
    {ZORV_UNIT_MATH_SUBTRACT, -0.0f, 0.0f, 0, -0.0f},

    {ZORV_UNIT_MATH_MULTIPLY, 0.5f, -0.25f, 0, -0.125f},
    {ZORV_UNIT_MATH_MULTIPLY, 0.1f, 0.3f, 0, F(D(0.1f) * D(0.3f))},
    {ZORV_UNIT_MATH_MULTIPLY, -0.0f, 1.0f, 0, -0.0f},

    {ZORV_UNIT_MATH_MULTIPLY_UNSIGNED, 1.5f, 1.5f, 0, 2.0f},
    {ZORV_UNIT_MATH_MULTIPLY_UNSIGNED, 0.5f, 0.5f, 0, 0.25f},
    {ZORV_UNIT_MATH_MULTIPLY_UNSIGNED, -1.0f, 0.5f, 0, 0.0f},
    {ZORV_UNIT_MATH_MULTIPLY_UNSIGNED, kNaN, 1.0f, 0, 0.0f},
    {ZORV_UNIT_MATH_MULTIPLY_UNSIGNED, 1.0f, kNaN, 0, 0.0f},

    {ZORV_UNIT_MATH_MULTIPLY_ADD, t12, t12, -1.0f, F(0x1p-11 + 0x1p-24)},
    {ZORV_UNIT_MATH_MULTIPLY_ADD, 0.5f, 0.5f, 0.25f, 0.5f},
    {ZORV_UNIT_MATH_MULTIPLY_ADD, 0.1f, 0.7f, -0.3f, F(D(0.1f) * D(0.7f) + D(-0.3f))},

    {ZORV_UNIT_MATH_MULTIPLY_ADD_UNSIGNED, h13, h13, -0.25f, F(0x1p-13 + 0x1p-26)},
    {ZORV_UNIT_MATH_MULTIPLY_ADD_UNSIGNED, 1.0f, 1.0f, 1.5f, 2.0f},
    {ZORV_UNIT_MATH_MULTIPLY_ADD_UNSIGNED, -1.0f, 1.0f, 0.5f, 0.0f},
    {ZORV_UNIT_MATH_MULTIPLY_ADD_UNSIGNED, kNaN, 1.0f, 0.0f, 0.0f},
    {ZORV_UNIT_MATH_MULTIPLY_ADD_UNSIGNED, 1.0f, 1.0f, kNaN, 0.0f},
    {ZORV_UNIT_MATH_MULTIPLY_ADD_UNSIGNED, 0.5f, 0.5f, 0.25f, 0.5f},

    {ZORV_UNIT_MATH_DIVIDE, 1.0f, 4.0f, 0, 0.25f},
    {ZORV_UNIT_MATH_DIVIDE, 0.1f, 0.3f, 0, F(D(0.1f) / D(0.3f))},
    {ZORV_UNIT_MATH_DIVIDE, g, 0.0f, 0, F(D(g) / kDivisorGuard)},
    {ZORV_UNIT_MATH_DIVIDE, g, -0.0f, 0, F(D(g) / kDivisorGuard)},
    {ZORV_UNIT_MATH_DIVIDE, -g, kNaN, 0, F(-D(g) / kDivisorGuard)},
    {ZORV_UNIT_MATH_DIVIDE, 1.0f, 1e-30f, 0, F(1.0 / D(1e-30f))},
    {ZORV_UNIT_MATH_DIVIDE, 0.0f, 0.0f, 0, 0.0f},

    {ZORV_UNIT_MATH_MAXIMUM, 0.0f, -0.0f, 0, -0.0f},
    {ZORV_UNIT_MATH_MAXIMUM, -0.0f, 0.0f, 0, 0.0f},
    {ZORV_UNIT_MATH_MAXIMUM, 1.0f, 2.0f, 0, 2.0f},
    {ZORV_UNIT_MATH_MAXIMUM, 2.0f, 1.0f, 0, 2.0f},
    {ZORV_UNIT_MATH_MAXIMUM, kNaN, 1.0f, 0, 1.0f},
    {ZORV_UNIT_MATH_MAXIMUM, 1.0f, kNaN, 0, kNaN},

    {ZORV_UNIT_MATH_MINIMUM, 0.0f, -0.0f, 0, -0.0f},
    {ZORV_UNIT_MATH_MINIMUM, -0.0f, 0.0f, 0, 0.0f},
    {ZORV_UNIT_MATH_MINIMUM, 1.0f, 2.0f, 0, 1.0f},
    {ZORV_UNIT_MATH_MINIMUM, -3.0f, -4.0f, 0, -4.0f},
    {ZORV_UNIT_MATH_MINIMUM, kNaN, 1.0f, 0, 1.0f},

    {ZORV_UNIT_MATH_COMPARE, 2.0f, 1.0f, 0, 1.0f},
    {ZORV_UNIT_MATH_COMPARE, 1.0f, 1.0f, 0, 0.0f},
    {ZORV_UNIT_MATH_COMPARE, 1.0f, 2.0f, 0, 0.0f},
    {ZORV_UNIT_MATH_COMPARE, kNaN, 0.0f, 0, 0.0f},
    {ZORV_UNIT_MATH_COMPARE, 0.0f, -0.0f, 0, 0.0f},

    {ZORV_UNIT_MATH_SELECT, 0.25f, 0.75f, 0.5f, 0.75f},
    {ZORV_UNIT_MATH_SELECT, 0.25f, 0.75f, 1e-30f, 0.75f},
    {ZORV_UNIT_MATH_SELECT, 0.25f, 0.75f, 0.0f, 0.25f},
    {ZORV_UNIT_MATH_SELECT, 0.25f, 0.75f, -0.0f, 0.25f},
    {ZORV_UNIT_MATH_SELECT, 0.25f, 0.75f, -0.5f, 0.25f},
    {ZORV_UNIT_MATH_SELECT, 0.25f, 0.75f, kNaN, 0.25f},
};

// Ties a type id to the port its c operand goes to. Zero marks the absence of that port, which
// works only while no port used here has the id 0.
struct MathKind {
    const char* name;
    uint32_t typeId;
    uint32_t thirdPort;  // 0: two operands
};

// The test walks this table and picks the matching rows from kMathCases, so rows of a kind that is
// not listed here are never run. A kind listed here without rows fails the test.
const MathKind kMathKinds[] = {
    {"MathAdd", ZORV_UNIT_MATH_ADD, 0},
    {"MathAddUnsigned", ZORV_UNIT_MATH_ADD_UNSIGNED, 0},
    {"MathSubtract", ZORV_UNIT_MATH_SUBTRACT, 0},
    {"MathMultiply", ZORV_UNIT_MATH_MULTIPLY, 0},
    {"MathMultiplyUnsigned", ZORV_UNIT_MATH_MULTIPLY_UNSIGNED, 0},
    {"MathMultiplyAdd", ZORV_UNIT_MATH_MULTIPLY_ADD, ZORV_PORT_INPUT_C},
    {"MathMultiplyAddUnsigned", ZORV_UNIT_MATH_MULTIPLY_ADD_UNSIGNED, ZORV_PORT_INPUT_C},
    {"MathDivide", ZORV_UNIT_MATH_DIVIDE, 0},
    {"MathMaximum", ZORV_UNIT_MATH_MAXIMUM, 0},
    {"MathMinimum", ZORV_UNIT_MATH_MINIMUM, 0},
    {"MathCompare", ZORV_UNIT_MATH_COMPARE, 0},
    {"MathSelect", ZORV_UNIT_MATH_SELECT, ZORV_PORT_SELECT},
};

// Each kind's cases go into the frames of one block (frame i holds case
// i mod n), so every frame must read its own frame of each input.
TEST_F(ArithmeticTest, MathKindsComputeEachFrameFromThatFrameOfTheirInputs) {
    // Pins the guard to 1e-7 as rounded to float and widened again, which is slightly above the
    // double 1e-7.
    ASSERT_EQ(kDivisorGuard, 1.0000000116860974e-07);
    ASSERT_NE(F(D(g) / kDivisorGuard), F(D(g) / 1e-7)) << "the divide cases no longer tell the guard apart";
    for (const MathKind& kind : kMathKinds) {
        SCOPED_TRACE(kind.name);
        std::vector<MathCase> cases;
        for (const MathCase& c : kMathCases) {
            if (c.typeId == kind.typeId) cases.push_back(c);
        }
        // Besides catching a kind without rows, this keeps the modulo below from dividing by zero.
        ASSERT_FALSE(cases.empty());
        // Only the first ZORV_BLOCK rows would find a frame, so a longer list would leave its last
        // rows untested without a sign.
        ASSERT_LE(cases.size(), static_cast<size_t>(ZORV_BLOCK));
        Block a, b, c;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            // With three rows, frames 0 to 2 hold them in order and frame 3 starts again at the
            // first. Neighbouring frames thus hold different operands, and a unit that reused one
            // frame's input would be caught.
            const MathCase& frame = cases[i % cases.size()];
            a[i] = frame.a;
            b[i] = frame.b;
            c[i] = frame.c;
        }
        const int32_t unit = Create(kind.typeId);
        Feed(unit, ZORV_PORT_INPUT_A, 0, a);
        Feed(unit, ZORV_PORT_INPUT_B, 0, b);
        if (kind.thirdPort != 0) Feed(unit, kind.thirdPort, 0, c);
        ComputeBlock(unit);
        const Block out = OutputBlock(unit, ZORV_PORT_OUTPUT);
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i) + ": A " + Show(a[i]) + ", B " + Show(b[i]) + ", C/Select " +
                         Show(c[i]));
            // A bitwise comparison tells -0 from +0, which == would not. The signed-zero rows of
            // Subtract, Multiply, Maximum and Minimum depend on that.
            EXPECT_TRUE(SameBitsOrNaN(out[i], cases[i % cases.size()].expected));
        }
    }
}

// ---- Crossfades and panning -----------------------------------------------------

TEST_F(ArithmeticTest, CrossFadeWeighsItsTwoPartsLinearlyAndExtrapolatesConnectedPositions) {
    const int32_t unit = Create(ZORV_UNIT_MIX_CROSS_FADE);
    const Block in0 = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    const Block in1 = {-0.7f, -0.6f, -0.5f, -0.4f, -0.3f, -0.2f, -0.1f, 0.05f};
    // Covers both ends, the centre, inner points and, in the last two frames, positions outside
    // -1..+1.
    const Block fade = {-1.0f, 1.0f, 0.0f, -0.5f, 0.3f, 0.5f, 3.0f, -3.0f};
    Feed(unit, ZORV_PORT_INPUT, 0, in0);
    Feed(unit, ZORV_PORT_INPUT, 1, in1);
    Feed(unit, ZORV_PORT_FADE, 0, fade);
    ComputeBlock(unit);
    const Block out = OutputBlock(unit, ZORV_PORT_OUTPUT);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i) + ", fade " + Show(fade[i]));
        const double a = Weight(fade[i]);
        // The whole sum is formed in double and rounded to float once at the end. In frame 3 the
        // fade of -0.5 gives a = 0.25, so the output is 0.25 * -0.4 + 0.75 * 0.4, about 0.2.
        EXPECT_TRUE(SameBitsOrNaN(out[i], F(a * D(in1[i]) + (1.0 - a) * D(in0[i]))));
    }
    EXPECT_TRUE(SameBitsOrNaN(out[0], in0[0])) << "-1 is part 0";
    EXPECT_TRUE(SameBitsOrNaN(out[1], in1[1])) << "+1 is part 1";
    // The weight is 2 for part 1 and -1 for part 0, so the output is about 2 * -0.1 - 0.7 = -0.9,
    // outside the range of both inputs.
    EXPECT_TRUE(SameBitsOrNaN(out[6], F(2.0 * D(in1[6]) - D(in0[6])))) << "a connected 3 extrapolates";

    // A set position is clipped to -1..+1 by its signal type.
    ApplyNow(unit, ZORV_PORT_FADE, 0, 3.0f);
    // At +1 the weights are exactly 1 and 0, so the output must equal part 1 bit for bit. Had the
    // 3 gone through unclipped, the result would extrapolate as frame 6 did above.
    ComputeBlock(unit);
    const Block clipped = OutputBlock(unit, ZORV_PORT_OUTPUT);
    for (int i = 0; i < ZORV_BLOCK; ++i) EXPECT_TRUE(SameBitsOrNaN(clipped[i], in1[i])) << "frame " << i;
}

TEST_F(ArithmeticTest, CrossFade2DPutsItsPartsAtTheCornersInCircularOrder) {
    const int32_t unit = Create(ZORV_UNIT_MIX_CROSS_FADE_2D);
    // Four different values, so that two swapped corners can't cancel out.
    const float in[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    for (int part = 0; part < 4; ++part) Feed(unit, ZORV_PORT_INPUT, part, Constant(in[part]));
    // Corners (-1,+1), (+1,+1), (+1,-1), (-1,-1), then the centre, two edge
    // midpoints and an inner point.
    const Block fadeX = {-1.0f, 1.0f, 1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.5f};
    const Block fadeY = {1.0f, 1.0f, -1.0f, -1.0f, 0.0f, 1.0f, 0.0f, -0.25f};
    Feed(unit, ZORV_PORT_FADE, 0, fadeX);
    Feed(unit, ZORV_PORT_FADE, 1, fadeY);
    ComputeBlock(unit);
    const Block out = OutputBlock(unit, ZORV_PORT_OUTPUT);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i) + ", fade " + Show(fadeX[i]) + ", " + Show(fadeY[i]));
        const double a = Weight(fadeX[i]), b = Weight(fadeY[i]);
        // Fade part 0 blends along both horizontal edges and part 1 then blends bottom to top.
        // Because the parts run round the square, the lower edge goes from part 3 on the left to
        // part 2 on the right. In the last frame a = 0.75 and b = 0.375, so top is 0.175, bottom
        // is 0.325 and the output is about 0.26875.
        const double top = a * D(in[1]) + (1.0 - a) * D(in[0]);
        const double bottom = a * D(in[2]) + (1.0 - a) * D(in[3]);
        EXPECT_TRUE(SameBitsOrNaN(out[i], F(b * top + (1.0 - b) * bottom)));
    }
    for (int corner = 0; corner < 4; ++corner) {
        // All weights at a corner are 0 or 1, so no rounding is allowed here.
        EXPECT_TRUE(SameBitsOrNaN(out[corner], in[corner])) << "corner " << corner;
    }
    // The inputs are decimals that floats can't hold exactly, so these literals may be off in the
    // last bit and get a small tolerance.
    EXPECT_NEAR(out[4], 0.25f, 1e-7f) << "the centre is the mean";
    EXPECT_NEAR(out[5], 0.15f, 1e-7f) << "the top edge midway between parts 0 and 1";
    EXPECT_NEAR(out[6], 0.25f, 1e-7f) << "the right edge midway between parts 1 and 2";
}

TEST_F(ArithmeticTest, PanIsLinearFromAllLeftToAllRight) {
    const int32_t unit = Create(ZORV_UNIT_MIX_PAN);
    const Block in = {0.8f, 0.8f, 0.8f, -0.6f, 0.3f, 0.7f, 0.1f, 0.9f};
    const Block pan = {-1.0f, 0.0f, 1.0f, 0.0f, 0.5f, -0.3f, 1.0f, 2.0f};
    Feed(unit, ZORV_PORT_INPUT, 0, in);
    Feed(unit, ZORV_PORT_PAN, 0, pan);
    ComputeBlock(unit);
    const Block left = OutputBlock(unit, ZORV_PORT_OUTPUT, 0);
    const Block right = OutputBlock(unit, ZORV_PORT_OUTPUT, 1);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i) + ", input " + Show(in[i]) + ", pan " + Show(pan[i]));
        const double a = Weight(pan[i]);
        // The two gains add up to 1. In frame 4 the pan of 0.5 gives a = 0.75, so an input of 0.3
        // splits into about 0.075 left and 0.225 right. The last frame's pan of 2 gives gains of
        // -0.5 and 1.5.
        EXPECT_TRUE(SameBitsOrNaN(left[i], F((1.0 - a) * D(in[i]))));
        EXPECT_TRUE(SameBitsOrNaN(right[i], F(a * D(in[i]))));
    }
    EXPECT_TRUE(SameBitsOrNaN(left[0], 0.8f));
    EXPECT_TRUE(SameBitsOrNaN(right[0], 0.0f));
    // Halving a float is exact, so 0.8f at the centre must give precisely 0.4f on both sides.
    EXPECT_TRUE(SameBitsOrNaN(left[1], 0.4f)) << "centre: half on each side, not 1/sqrt(2)";
    EXPECT_TRUE(SameBitsOrNaN(right[1], 0.4f));
    EXPECT_TRUE(SameBitsOrNaN(left[2], 0.0f));
    EXPECT_TRUE(SameBitsOrNaN(right[2], 0.8f));
}

TEST_F(ArithmeticTest, PanGainsAreTheTwoLinearWeights) {
    const int32_t unit = Create(ZORV_UNIT_MIX_PAN_GAINS);
    const Block pan = {-1.0f, 0.0f, 1.0f, 0.5f, -0.5f, 0.3f, -0.7f, 2.0f};
    Feed(unit, ZORV_PORT_PAN, 0, pan);
    ComputeBlock(unit);
    const Block left = OutputBlock(unit, ZORV_PORT_OUTPUT, 0);
    const Block right = OutputBlock(unit, ZORV_PORT_OUTPUT, 1);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i) + ", pan " + Show(pan[i]));
        const double a = Weight(pan[i]);
        // With no input to scale, the weights themselves come out, so both channels are checked
        // against the bare gains.
        EXPECT_TRUE(SameBitsOrNaN(left[i], F(1.0 - a)));
        EXPECT_TRUE(SameBitsOrNaN(right[i], F(a)));
    }
    EXPECT_EQ(left[0], 1.0f);
    EXPECT_EQ(right[0], 0.0f);
    EXPECT_EQ(left[1], 0.5f);
    EXPECT_EQ(right[1], 0.5f);
    // A pan of 2 gives a weight of 1.5, leaving 1 - 1.5 = -0.5 for the left. Both are exact in
    // binary, so plain equality is enough.
    EXPECT_EQ(left[7], -0.5f) << "a connected 2 extrapolates";
    EXPECT_EQ(right[7], 1.5f);
}

// ---- Buses ------------------------------------------------------------------------

TEST_F(ArithmeticTest, BusReaderScalesTheSumOfItsWritersAndClearsIt) {
    const int32_t reader = Create(ZORV_UNIT_BUS_READER);
    const int32_t first = Create(ZORV_UNIT_BUS_WRITER);
    const int32_t second = Create(ZORV_UNIT_BUS_WRITER);
    Connect(first, ZORV_PORT_BUS_OUT, 0, reader, ZORV_PORT_BUS_IN, 0);
    Connect(second, ZORV_PORT_BUS_OUT, 0, reader, ZORV_PORT_BUS_IN, 0);
    // The pairs cover an exact cancellation in frame 2, a signed zero in frame 4, and in frame 5 a
    // 1e-8 that disappears when 1.0 is added.
    const Block x = {0.25f, 0.1f, -0.3f, 0.7f, 0.0f, 1e-8f, -1.0f, 0.333f};
    const Block y = {0.25f, 0.2f, 0.3f, 0.6f, -0.0f, 1.0f, -1.0f, 0.111f};
    Feed(first, ZORV_PORT_INPUT, 0, x);
    Feed(second, ZORV_PORT_INPUT, 0, y);

    // Both writers have to run before the reader, because computing the reader takes the sum and
    // clears it for the next block.
    ComputeBlock(first);
    ComputeBlock(second);
    ComputeBlock(reader);
    Block out = OutputBlock(reader, ZORV_PORT_OUTPUT);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        // Follows the accumulator step by step: the first writer adds x to a cleared 0 and the
        // second adds y, with a rounding to float after each. Rounding only once could differ in
        // the last bit.
        const float sum = F(D(y[i]) + D(F(D(x[i]) + 0.0)));
        // No amplitude is set in this test, so the expected scale is kFullScale. The real-tick
        // test below sets 1.0 instead.
        EXPECT_TRUE(SameBitsOrNaN(out[i], F(D(sum) * D(kFullScale))));
        EXPECT_TRUE(SameBitsOrNaN(BusSum(reader)[i], 0.0f)) << "the reader clears its accumulator";
    }

    // Nothing written since: the reader outputs 0.
    ComputeBlock(reader);
    out = OutputBlock(reader, ZORV_PORT_OUTPUT);
    for (int i = 0; i < ZORV_BLOCK; ++i) EXPECT_TRUE(SameBitsOrNaN(out[i], 0.0f)) << "frame " << i;

    // A writer computed after the reader is heard in the reader's next block.
    ComputeBlock(reader);
    // This fills the accumulator only; the reader's output block was already computed and stays at
    // 0 until its next turn.
    ComputeBlock(first);
    out = OutputBlock(reader, ZORV_PORT_OUTPUT);
    for (int i = 0; i < ZORV_BLOCK; ++i) EXPECT_TRUE(SameBitsOrNaN(out[i], 0.0f)) << "frame " << i;
    ComputeBlock(reader);
    out = OutputBlock(reader, ZORV_PORT_OUTPUT);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        // Only x is expected, because the second writer has not been computed since the sum was
        // last cleared.
        EXPECT_TRUE(SameBitsOrNaN(out[i], F(D(x[i]) * D(kFullScale)))) << "frame " << i;
    }
}

// Two writers before the reader (priority 2), one after it (priority 0); the
// reader's output goes to the left line output.
TEST_F(ArithmeticTest, BusWritersAfterTheReaderLandInTheNextBlockOfARealTick) {
    StartNonRealTime();
    const int32_t reader = Create(ZORV_UNIT_BUS_READER);
    const int32_t early1 = Create(ZORV_UNIT_BUS_WRITER);
    const int32_t early2 = Create(ZORV_UNIT_BUS_WRITER);
    const int32_t late = Create(ZORV_UNIT_BUS_WRITER);
    const int32_t line = Create(ZORV_UNIT_LINE_OUT);
    for (int32_t writer : {early1, early2, late}) Connect(writer, ZORV_PORT_BUS_OUT, 0, reader, ZORV_PORT_BUS_IN, 0);
    Connect(reader, ZORV_PORT_OUTPUT, 0, line, ZORV_PORT_INPUT, 0);
    // An amplitude of 1 passes the bus sum through unscaled, so the sums below can be compared
    // directly with the 16-bit frames.
    Set(reader, ZORV_PORT_AMPLITUDE, 0, 1.0);
    // 0.25, 0.25 and 0.125 add exactly in binary, and the late writer's value differs from the
    // others, so its absence shows in the total.
    Set(early1, ZORV_PORT_INPUT, 0, 0.25);
    Set(early2, ZORV_PORT_INPUT, 0, 0.25);
    Set(late, ZORV_PORT_INPUT, 0, 0.125);
    StartWithPriority(early1, 2);
    StartWithPriority(early2, 2);
    StartWithPriority(reader, 1);
    StartWithPriority(late, 0);
    // The line output shares priority 0 with the late writer. Their order does not matter, since
    // the writer changes only the bus sum and not the reader's finished output.
    StartWithPriority(line, 0);

    std::vector<int16_t> frames = RunOneTick();
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        SCOPED_TRACE("tick 0, frame " + std::to_string(i));
        // In the first block only the early writers have been summed: 0.25 + 0.25 = 0.5. From the
        // second block on, the late writer's 0.125 from the block before is added, giving 0.625.
        EXPECT_EQ(frames[2 * i], ZorvS_FloatToShort(i < ZORV_BLOCK ? 0.5f : 0.625f));
        // Frames are interleaved with the left sample at 2 * i and the right one after it. Nothing
        // feeds the line's part 1, so the right channel stays silent.
        EXPECT_EQ(frames[2 * i + 1], 0);
    }
    frames = RunOneTick();
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        SCOPED_TRACE("tick 1, frame " + std::to_string(i));
        EXPECT_EQ(frames[2 * i], ZorvS_FloatToShort(0.625f)) << "the late writer's last block carries over";
        EXPECT_EQ(frames[2 * i + 1], 0);
    }
}

TEST_F(ArithmeticTest, UnconnectedBusWriterAddsIntoTheScratchBlockOnly) {
    StartNonRealTime();
    // This reader is deliberately left unconnected: its sum must remain 0 and so shows that the
    // writer reaches no bus it was not joined to.
    const int32_t reader = Create(ZORV_UNIT_BUS_READER);
    const int32_t writer = Create(ZORV_UNIT_BUS_WRITER);
    const Block in = {0.25f, -0.5f, 0.125f, 1.0f, 0.3f, -0.7f, 0.01f, 2.0f};
    Feed(writer, ZORV_PORT_INPUT, 0, in);
    // An unconnected bus output points at a shared scratch block, so the writer can add without a
    // special case for a missing reader.
    ASSERT_EQ(ZVU_Target(*ZVU_BusOutputPart(UnitOf(writer), PortOf(writer, ZORV_PORT_BUS_OUT), 0)),
              gZorvCompute.scratchBlock);
    Block before;
    // The scratch block is added to and may already hold something, so its contents are saved
    // first and the check below is on the increase, not on an absolute value.
    for (int i = 0; i < ZORV_BLOCK; ++i) before[i] = gZorvCompute.scratchBlock[i];
    ComputeBlock(writer);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_TRUE(SameBitsOrNaN(gZorvCompute.scratchBlock[i], F(D(in[i]) + D(before[i]))));
        EXPECT_TRUE(SameBitsOrNaN(BusSum(reader)[i], 0.0f));
    }

    // Running, it is not heard.
    Set(writer, ZORV_PORT_INPUT, 0, 0.5);
    // The input is now a steady 0.5, so any path from the scratch block to the mix would give
    // non-zero samples.
    ASSERT_EQ(Zorv_StartUnit(writer), 0);
    const std::vector<int16_t> frames = RunOneTick();
    for (size_t s = 0; s < frames.size(); ++s) EXPECT_EQ(frames[s], 0) << "sample " << s;
}

// ---- Line output and input -----------------------------------------------------

TEST_F(ArithmeticTest, LineOutAtOneHalfGives16384InEverySampleOfEveryTick) {
    StartNonRealTime();
    const int32_t line = Create(ZORV_UNIT_LINE_OUT);
    Set(line, ZORV_PORT_INPUT, 0, 0.5);
    Set(line, ZORV_PORT_INPUT, 1, 0.5);
    ASSERT_EQ(Zorv_StartUnit(line), 0);
    for (int tick = 0; tick < 2; ++tick) {
        const std::vector<int16_t> frames = RunOneTick();
        // The sample is the value times 32768, here 0.5 * 32768. Line outputs add into the mix, so
        // the second tick also shows that the mix starts from silence: a leftover would add to the
        // 0.5.
        for (size_t s = 0; s < frames.size(); ++s) EXPECT_EQ(frames[s], 16384) << "tick " << tick << ", sample " << s;
    }
}

TEST_F(ArithmeticTest, LineOutsAddTheirPartsIntoTheirOwnChannels) {
    StartNonRealTime();
    const int32_t first = Create(ZORV_UNIT_LINE_OUT);
    const int32_t second = Create(ZORV_UNIT_LINE_OUT);
    Set(first, ZORV_PORT_INPUT, 0, 0.5);
    Set(first, ZORV_PORT_INPUT, 1, 0.25);
    Set(second, ZORV_PORT_INPUT, 0, 0.25);
    Set(second, ZORV_PORT_INPUT, 1, -0.5);
    ASSERT_EQ(Zorv_StartUnit(first), 0);
    ASSERT_EQ(Zorv_StartUnit(second), 0);
    const std::vector<int16_t> frames = RunOneTick();
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        // The parts are summed per channel: 0.5 + 0.25 on the left and 0.25 - 0.5 on the right.
        // The two totals differ in sign and size, so swapped channels would fail.
        EXPECT_EQ(frames[2 * i], 24576);       // 0.75
        EXPECT_EQ(frames[2 * i + 1], -8192);   // -0.25
    }
}

// The line input crosses over to the other channel of the line output.
TEST_F(ArithmeticTest, LineInDeliversTheCurrentBlockOfTheInputBuffers) {
    StartNonRealTime();
    const int32_t lineIn = Create(ZORV_UNIT_LINE_IN);
    const int32_t lineOut = Create(ZORV_UNIT_LINE_OUT);
    Connect(lineIn, ZORV_PORT_OUTPUT, 0, lineOut, ZORV_PORT_INPUT, 1);
    Connect(lineIn, ZORV_PORT_OUTPUT, 1, lineOut, ZORV_PORT_INPUT, 0);
    // The input unit must be computed before the output unit, or each block would reach the mix
    // one block late and the frame-by-frame comparison would fail.
    StartWithPriority(lineIn, 2);
    StartWithPriority(lineOut, 0);

    std::vector<int16_t> input(2 * ZORV_TICK_FRAMES);
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        // The two channels get ramps of different slope, so a wrong block, a shifted frame or a
        // swapped channel changes the samples.
        input[2 * i] = static_cast<int16_t>(937 * i - 29500);
        input[2 * i + 1] = static_cast<int16_t>(11 - 523 * i);
    }
    // Puts both ends of the 16-bit range into frame 0. This has to follow the loop, which writes
    // the same two entries.
    input[0] = 32767;
    input[1] = -32768;
    const std::vector<int16_t> frames = RunOneTick(input.data());

    // Repeats the expected conversion in single precision. With this scale 32767 becomes about 1
    // and -32768 falls slightly below -1.
    auto converted = [&](int sample) { return static_cast<float>(input[sample]) * (1.0f / 32767.0f); };
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        // The left output carries the right input sample and the other way round, as the
        // connections are crossed.
        EXPECT_EQ(frames[2 * i], ZorvS_FloatToShort(converted(2 * i + 1)));
        EXPECT_EQ(frames[2 * i + 1], ZorvS_FloatToShort(converted(2 * i)));
    }
    // After the tick the outputs hold the last block.
    const Block left = OutputBlock(lineIn, ZORV_PORT_OUTPUT, 0);
    const Block right = OutputBlock(lineIn, ZORV_PORT_OUTPUT, 1);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const int frame = ZORV_TICK_FRAMES - ZORV_BLOCK + i;
        EXPECT_TRUE(SameBitsOrNaN(left[i], converted(2 * frame))) << "frame " << frame;
        EXPECT_TRUE(SameBitsOrNaN(right[i], converted(2 * frame + 1))) << "frame " << frame;
    }
}

// ---- A first tone: source -> MixPan -> LineOut -------------------------------------

// A test kind that keeps a copy of every block of another unit's output.
struct TapUnit {
    // Must stay the first member: the engine handles a ZorvUnit pointer, which ComputeTap and
    // CreateTap cast to a TapUnit.
    ZorvUnit unit;
    // Borrowed from the watched unit's output part, so that unit has to exist for as long as the
    // tap is computed.
    const float* watched;
    // Holds a single tick and is overwritten by the next, so it must be read between ticks.
    float history[ZORV_TICK_FRAMES];
    // Counts blocks over the whole run. CreateTap does not set it, and the count checked in
    // PlayAndCheck relies on it starting at 0.
    int32_t blocks;
};

void ComputeTap(ZorvUnit* unit) {
    auto* tap = reinterpret_cast<TapUnit*>(unit);
    // The remainder wraps the slot at each tick: the first block of the second tick lands at
    // history[0] again. That keeps history[i] in step with frame i of the current tick, provided
    // the tap starts at a tick boundary.
    float* block = &tap->history[(tap->blocks % ZORV_BLOCKS_PER_TICK) * ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) block[i] = tap->watched[i];
    tap->blocks += 1;
}

// Filled by position, so the values must follow the field order of ZorvUnitClass. CreateTap
// attaches the class to the unit directly instead of finding it by type id, and the size covers
// the whole TapUnit.
ZorvUnitClass gTapClass = {nullptr, 0x7E58, sizeof(TapUnit), 0, nullptr, nullptr, nullptr, &ComputeTap};

class FirstTonePatch : public ArithmeticTest {
protected:
    // Pans the source's output through MixPan (Pan 0.5) into the line output
    // and checks two ticks of 16-bit frames against the source's own blocks.
    void PlayAndCheck(int32_t source) {
        const int32_t pan = Create(ZORV_UNIT_MIX_PAN);
        const int32_t line = Create(ZORV_UNIT_LINE_OUT);
        Connect(source, ZORV_PORT_OUTPUT, 0, pan, ZORV_PORT_INPUT, 0);
        Connect(pan, ZORV_PORT_OUTPUT, 0, line, ZORV_PORT_INPUT, 0);
        Connect(pan, ZORV_PORT_OUTPUT, 1, line, ZORV_PORT_INPUT, 1);
        Set(pan, ZORV_PORT_PAN, 0, 0.5);
        TapUnit* tap = CreateTap(source);
        // Falling priorities compute the source, then the pan, then the line within one block. The
        // tap has priority 0 as well, so it copies the block the source has just made, the same
        // one that the pan reads.
        StartWithPriority(source, 2);
        StartWithPriority(pan, 1);
        StartWithPriority(line, 0);
        ASSERT_EQ(Zorv_StartUnit(tap->unit.zvu_Thing.zvt_Token), 0);

        const double a = 0.75;  // Pan 0.5
        for (int tick = 0; tick < 2; ++tick) {
            const std::vector<int16_t> frames = RunOneTick();
            // Confirms that the tap ran exactly once per block, since otherwise history would not
            // line up with the frames compared next. A failure here leaves only this method; the
            // calling test goes on.
            ASSERT_EQ(tap->blocks, (tick + 1) * ZORV_BLOCKS_PER_TICK);
            for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
                SCOPED_TRACE("tick " + std::to_string(tick) + ", frame " + std::to_string(i));
                const double x = D(tap->history[i]);
                // The pan's output is rounded to float before the line converts it, and the
                // expected value does the same. A source value of 0.5 gives 0.125 on the left and
                // 0.375 on the right.
                EXPECT_EQ(frames[2 * i], ZorvS_FloatToShort(F((1.0 - a) * x)));
                EXPECT_EQ(frames[2 * i + 1], ZorvS_FloatToShort(F(a * x)));
                // Saved now because the next tick overwrites history.
                heard.push_back(tap->history[i]);
            }
        }
    }

    TapUnit* CreateTap(int32_t source) {
        const int32_t token = ZorvF_CreateThing(sizeof(TapUnit), ZORV_THING_UNIT);
        // EXPECT and not ASSERT, because the fatal form can only be used in functions that return
        // void.
        EXPECT_GT(token, 0);
        auto* tap = reinterpret_cast<TapUnit*>(ZorvF_FindThing(token));
        // The thing is created by size alone, so the fields that make it a computable unit are
        // filled in by hand. This must be done before PlayAndCheck starts it.
        tap->unit.zvu_Class = &gTapClass;
        tap->unit.zvu_Compute = gTapClass.zvc_Compute;
        tap->unit.zvu_Priority = 0;
        tap->watched = ZVU_OutputPart(UnitOf(source), PortOf(source, ZORV_PORT_OUTPUT), 0)->zvo_Values;
        return tap;
    }

    std::vector<float> heard;  // the source's output, frame by frame
};

TEST_F(FirstTonePatch, ConstantSumIsPannedIntoBothChannels) {
    StartNonRealTime();
    const int32_t source = Create(ZORV_UNIT_MATH_ADD);
    Set(source, ZORV_PORT_INPUT_A, 0, 0.3);
    Set(source, ZORV_PORT_INPUT_B, 0, 0.2);
    PlayAndCheck(source);
    // The inputs are set as doubles but held as floats, so the expected sum starts from 0.3f and
    // 0.2f.
    const float sum = F(D(0.3f) + D(0.2f));
    // Catches a PlayAndCheck that stopped early; without it the loop below would pass over a short
    // or empty list.
    ASSERT_EQ(heard.size(), 2u * ZORV_TICK_FRAMES);
    for (size_t n = 0; n < heard.size(); ++n) EXPECT_TRUE(SameBitsOrNaN(heard[n], sum)) << "frame " << n;
}

TEST_F(FirstTonePatch, SineIsPannedIntoBothChannels) {
    ASSERT_NE(ZVU_FindClass(ZORV_UNIT_WAVE_SINE), nullptr);
    StartNonRealTime();
    const int32_t source = Create(ZORV_UNIT_WAVE_SINE);
    PlayAndCheck(source);
    // 440 Hz at 44100 frames per second: 128 frames hold more than a period,
    // so a working sine swings both ways by well over half its amplitude.
    float low = 0.0f, high = 0.0f;
    // Both extremes start at 0, so a silent or one-sided signal leaves at least one of them there
    // and fails a check below.
    for (float x : heard) {
        low = std::min(low, x);
        high = std::max(high, x);
    }
    EXPECT_GT(high, 0.5f);
    EXPECT_LT(low, -0.5f);
}

}  // namespace
