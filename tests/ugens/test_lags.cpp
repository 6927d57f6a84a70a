// Lags, followers, gates and the parabolic arch: the half-life
// and ramp-time conversions, every kind frame by frame against a model of its
// arithmetic computed here (bit for bit) backed by closed forms, the state
// each keeps across blocks and starts, and a patch of all six through ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "back/back.h"
#include "core/things.h"
#include "tests/support/engine.h"
#include "tests/support/units.h"
#include "units/unit.h"
#include "zorv.h"

namespace {
using namespace zorv_test;

// The models and the expected coefficients are computed for this rate, so they match the units
// only while the engine that StartNonRealTime starts runs at it too.
constexpr double kRate = 44100.0;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The coefficients the conversions give at 44100 frames per second.
float HalfLifeCoefficient(float seconds) {
    // The float setting is widened first, so the power and the division are done in double and the
    // result is rounded to float once.
    const double t = seconds;
    // Below two frames the coefficient is 1, which means no lag. 0.00002 s is 0.88 frames and
    // gives 1; three frames give 1 - 0.5^(1/3), about 0.206; 0.1 s is 4410 frames and gives about
    // 0.000157.
    return t < 2.0 / kRate ? 1.0f : F(1.0 - std::pow(0.5, 1.0 / (t * kRate)));
}
// Gives the share of a ramp covered in one frame. 0.001 s is 44.1 frames, so the increment is
// about 0.0227; a time under two frames, zero or negative gives 1, so the ramp is complete one
// frame after it starts.
float RampIncrement(float seconds) {
    const double t = seconds;
    return t < 2.0 / kRate ? 1.0f : F(1.0 / (t * kRate));
}

// ---- Models of each kind's arithmetic ----------------------------------------------

struct LagExponentialModel {
    float current = 0.0f;  // CurrentValue
    float c = 1.0f;        // HalfLife as converted
    Block Run(const Block& x) {
        Block out;
        // The running value stays in double for the whole block and is rounded to float only on
        // output and when stored. Rounding it at each frame would give other bits, so Run has to
        // be called on the same blocks as the unit.
        double y = current;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            y = y + (D(x[i]) - y) * D(c);
            out[i] = F(y);
        }
        // Once the last input is less than 1e-30 away, the input itself is stored, so a decay ends
        // exactly on its target instead of creeping on through ever smaller numbers. A state of
        // 1e-31 with input 0 is stored as 0, while 1e-29 is kept. The block's outputs are already
        // written and do not show the snap.
        current = std::fabs(D(x[7]) - y) < 1e-30 ? x[7] : F(y);
        return out;
    }
};

// Follows the magnitude of the input: a magnitude at or above the level replaces it at once, and
// otherwise the level shrinks by the factor k. The level is carried between blocks in current.
struct FollowerPeakModel {
    float current = 0.0f;
    float c = 1.0f;
    Block Run(const Block& x) {
        Block out;
        // The decay factor is rounded to float before it is used in double arithmetic. Leaving out
        // that rounding would change the low bits of the decaying outputs.
        const double k = F(1.0 - D(c));
        double y = current;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            const double a = std::fabs(D(x[i]));
            // A frame either jumps or decays, never both. With c = 1, k is 0: after a level of 0.5
            // an input of 0.2 outputs 0, and the next 0.2 is then taken as a new peak. A magnitude
            // that is not a number fails the comparison and the level just decays.
            y = a >= y ? a : y * k;
            out[i] = F(y);
        }
        // A level under 1e-30 is stored as 0, so a long silence ends at exact rest. The frames
        // already output keep their small values.
        current = y < 1e-30 ? 0.0f : F(y);
        return out;
    }
};

// Moves in a straight line from origin to goal, with fraction running from 0 to 1. The target is a
// variable and not a signal, so Run takes no input block and looks at the target once, at its
// start.
struct LagLinearModel {
    // With the initial 0 the fraction never advances, so the output holds until a ramp time is
    // set.
    float r = 0.0f;       // RampTime as converted
    float target = 0.0f;  // the Input variable
    // fraction is the position within the current ramp, output the last value given out, goal the
    // target the ramp is heading for, and origin the value it left from.
    float fraction = 0.0f, output = 0.0f, goal = 0.0f, origin = 0.0f;
    Block Run() {
        // A ramp starts only when the target differs from the goal in progress, so setting the
        // same target again does not restart it. It leaves from the last output, which keeps the
        // signal free of a jump even in the middle of an earlier ramp.
        if (target != goal) {
            origin = output;
            goal = target;
            fraction = 0.0f;
        }
        // The distance is rounded to float before use. Because of this the end point, origin plus
        // distance, can differ from the target in the last place.
        const double d = F(D(goal) - D(origin));
        double f = fraction;
        Block out;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            // The value is written before the fraction advances, so the first frame of a ramp
            // repeats the origin. With an increment of 1 the target is therefore reached in the
            // second frame.
            out[i] = F(D(origin) + d * f);
            output = out[i];
            f = f + D(r);
            // The clamp makes the ramp stop at its end and hold there. With an increment of
            // 1/44.1, frame 44 is at about 0.998 and frame 45 is clamped to 1.
            if (f > 1.0) f = 1.0;
        }
        // The fraction is carried to the next block as a float, though it runs in double within a
        // block, so block boundaries affect the exact bits.
        fraction = F(f);
        return out;
    }
};

struct GateLatchModel {
    float held = 0.0f;
    Block Run(const Block& x, const Block& gate) {
        Block out;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            // The input is sampled in every frame whose gate is above 0. A gate of 0, -0, a
            // negative number or not-a-number leaves the held value alone, and that value survives
            // from block to block.
            if (gate[i] > 0.0f) held = x[i];
            out[i] = held;
        }
        return out;
    }
};

// A switch with hysteresis: it goes high above the set level, goes low at or below the reset
// level, and marks each rise with a pulse of one frame in triggered.
struct GateSchmittModel {
    Block output{};
    Block triggered{};
    void Run(const Block& x, const Block& set, const Block& reset) {
        // There is no separate state field: the last frame of the previous output block is the
        // state. Anything that overwrites output between two runs therefore changes the state too.
        float s = output[7];
        bool high = s > 0.0f;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            triggered[i] = 0.0f;
            // Written as a negated comparison so that an input equal to the reset level resets,
            // and so does one that is not a number.
            if (high && !(x[i] > reset[i])) {
                s = 0.0f;
                high = false;
            }
            // This is a separate test and not an else, so one frame can reset and set again. With
            // set level -0.2, reset level 0.2 and input 0.1 while high, the state drops, rises at
            // once and pulses, and the output stays 1.
            if (!high && x[i] > set[i]) {
                s = 1.0f;
                high = true;
                triggered[i] = 1.0f;
            }
            output[i] = s;
        }
    }
};

// Draws a parabola by adding differences: each frame adds slope to level and curvature to slope. A
// trigger is a positive level, not an edge, and is taken only while no arch is running.
struct EnvParabolicModel {
    float level = 0.0f, slope = 0.0f, curvature = 0.0f;
    int32_t active = 0;
    Block output{}, accepted{}, ignored{};
    void Run(const Block& x, const Block& amplitude, const Block& frequency) {
        const double twoOverRate = F(2.0 / kRate);
        double l = level, s = slope, c = curvature;
        bool on = active != 0;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            accepted[i] = 0.0f;
            ignored[i] = 0.0f;
            if (!on && x[i] > 0.0f) {
                double inc = twoOverRate * D(frequency[i]);
                // The increment is held within -1 to 1. The negated comparison also sends a
                // frequency that is not a number to -1, which gives an arch that ends in the next
                // frame.
                inc = !(inc >= -1.0) ? -1.0 : (inc > 1.0 ? 1.0 : inc);
                const double a = amplitude[i];
                const double q = F(inc * inc);
                // These are the first and second differences of 4a(m*inc - m*m*q), where m counts
                // frames from the trigger and a is the amplitude. With inc = 0.1 and a = 1, s is
                // 0.36 and c is -0.08, so the levels are 0.36, 0.64, 0.84, 0.96, 1.0 and back
                // down, reaching 0 at m = 10.
                s = (inc - q) * a * 4.0;
                c = q * a * -8.0;
                // The trigger frame itself outputs 0; the first step of the arch shows one frame
                // later.
                l = 0.0;
                on = true;
                accepted[i] = 1.0f;
            } else if (on) {
                // The level takes the slope before the slope changes. Swapping these two lines
                // would shift the curve and lower its peak.
                l = l + s;
                s = s + c;
                // The arch ends at the first level that is not above 0, and the level is set to
                // exactly 0 so the undershoot is neither output nor carried on.
                if (l <= 0.0) {
                    l = 0.0;
                    on = false;
                }
                // While an arch runs the raw input is passed here, zeros and negative values
                // included. This covers the frame in which the arch ends, so a trigger in that
                // frame is ignored and the earliest restart is one frame later.
                ignored[i] = x[i];
            }
            output[i] = F(l);
        }
        // The three running values are in double only within a block and are rounded to float
        // between blocks. An arch that crosses a block boundary picks up that rounding, and the
        // unit has to do the same to match.
        level = F(l);
        slope = F(s);
        curvature = F(c);
        active = on ? 1 : 0;
    }
};

class LagsTest : public EngineTest {};

// ---- Port ids ------------------------------------------------------------------------

// The id of Input names a variable in LagLinear, and setting it works.
TEST_F(LagsTest, LagLinearTakesItsInputAsAVariable) {
    StartNonRealTime();
    const int32_t lag = Create(ZORV_UNIT_LAG_LINEAR);
    // The unit is never started, so the value has to reach the variable through the tick alone.
    // Tests that compute single blocks without ticks use ApplyNow instead.
    EXPECT_EQ(Zorv_SetPort(lag, ZORV_PORT_INPUT, 0, 0.25), 0);
    RunOneTick();
    EXPECT_EQ(VariableValue(lag, ZORV_PORT_INPUT), 0.25f);
}

// ---- Conversions --------------------------------------------------------------------

TEST_F(LagsTest, HalfLifeAndRampTimeAreConvertedWhenSet) {
    StartNonRealTime();
    struct Case {
        uint32_t kind;
        uint32_t port;
        float seconds;
        float expected;
    };
    // These two lie on either side of the two-frame limit: one frame must convert to 1, three
    // frames must go through the formula.
    const float oneFrame = F(1.0 / kRate), threeFrames = F(3.0 / kRate);
    // The expected values are written out as formulas here and not taken from the helper
    // functions, so the helpers can be checked against them as well.
    const Case cases[] = {
        {ZORV_UNIT_LAG_EXPONENTIAL, ZORV_PORT_HALF_LIFE, 0.1f, F(1.0 - std::pow(0.5, 1.0 / (D(0.1f) * kRate)))},
        {ZORV_UNIT_LAG_EXPONENTIAL, ZORV_PORT_HALF_LIFE, 2.5f, F(1.0 - std::pow(0.5, 1.0 / (D(2.5f) * kRate)))},
        {ZORV_UNIT_LAG_EXPONENTIAL, ZORV_PORT_HALF_LIFE, threeFrames,
         F(1.0 - std::pow(0.5, 1.0 / (D(threeFrames) * kRate)))},
        {ZORV_UNIT_LAG_EXPONENTIAL, ZORV_PORT_HALF_LIFE, oneFrame, 1.0f},
        {ZORV_UNIT_LAG_EXPONENTIAL, ZORV_PORT_HALF_LIFE, 0.0f, 1.0f},
        {ZORV_UNIT_LAG_EXPONENTIAL, ZORV_PORT_HALF_LIFE, -1.0f, 1.0f},
        {ZORV_UNIT_FOLLOWER_PEAK, ZORV_PORT_HALF_LIFE, 0.01f, F(1.0 - std::pow(0.5, 1.0 / (D(0.01f) * kRate)))},
        {ZORV_UNIT_FOLLOWER_PEAK, ZORV_PORT_HALF_LIFE, oneFrame, 1.0f},
        {ZORV_UNIT_LAG_LINEAR, ZORV_PORT_RAMP_TIME, 0.001f, F(1.0 / (D(0.001f) * kRate))},
        {ZORV_UNIT_LAG_LINEAR, ZORV_PORT_RAMP_TIME, 3.0f, F(1.0 / (D(3.0f) * kRate))},
        {ZORV_UNIT_LAG_LINEAR, ZORV_PORT_RAMP_TIME, threeFrames, F(1.0 / (D(threeFrames) * kRate))},
        {ZORV_UNIT_LAG_LINEAR, ZORV_PORT_RAMP_TIME, oneFrame, 1.0f},
        {ZORV_UNIT_LAG_LINEAR, ZORV_PORT_RAMP_TIME, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind 0x" << std::hex << c.kind << std::dec << ", t = " << c.seconds);
        const int32_t unit = Create(c.kind);
        ApplyNow(unit, c.port, 0, c.seconds);
        EXPECT_TRUE(SameBitsOrNaN(VariableValue(unit, c.port), c.expected));
        // Ties HalfLifeCoefficient and RampIncrement to the same expected values, because the
        // models in the later tests are set up with these helpers.
        EXPECT_TRUE(SameBitsOrNaN(
            c.expected, c.port == ZORV_PORT_HALF_LIFE ? HalfLifeCoefficient(c.seconds) : RampIncrement(c.seconds)));
    }
    // The closed forms: a half-life of 0.1 s is 4410 frames, a ramp of 1 ms 44.1.
    EXPECT_NEAR(std::pow(1.0 - D(HalfLifeCoefficient(0.1f)), 4410.0), 0.5, 1e-6);
    EXPECT_NEAR(1.0 / D(RampIncrement(0.001f)), 44.1, 1e-5);
}

// Before the first start the frame rate is 0, so the default half-life
// converts to the coefficient 1.
TEST_F(LagsTest, LagCreatedBeforeStartFollowsWithoutLagUntilHalfLifeIsSet) {
    // The unit must be created before StartNonRealTime for this case; a frame rate of 0 makes any
    // half-life shorter than two frames.
    ASSERT_EQ(Zorv_GetFrameRate(), 0.0);
    const int32_t lag = Create(ZORV_UNIT_LAG_EXPONENTIAL);
    EXPECT_EQ(VariableValue(lag, ZORV_PORT_HALF_LIFE), 1.0f);
    StartNonRealTime();
    // Starting the engine does not convert the half-life again: the coefficient stays 1 until the
    // port is set at a known rate.
    EXPECT_EQ(VariableValue(lag, ZORV_PORT_HALF_LIFE), 1.0f);
    const Block x = {0.5f, -0.25f, 0.125f, 1.0f, -1.0f, 0.3f, 0.7f, -0.6f};
    Feed(lag, ZORV_PORT_INPUT, x);
    ComputeBlock(lag);
    ExpectBlock(OutputBlock(lag, ZORV_PORT_OUTPUT), x, "without lag");
    EXPECT_EQ(VariableValue(lag, ZORV_PORT_CURRENT_VALUE), -0.6f);

    ApplyNow(lag, ZORV_PORT_HALF_LIFE, 0, 0.1f);
    EXPECT_EQ(VariableValue(lag, ZORV_PORT_HALF_LIFE), HalfLifeCoefficient(0.1f));
    // The model takes over at the state the previous block left, its last input -0.6, since a
    // coefficient of 1 follows the input exactly.
    LagExponentialModel model{-0.6f, HalfLifeCoefficient(0.1f)};
    Feed(lag, ZORV_PORT_INPUT, Constant(1.0f));
    ComputeBlock(lag);
    ExpectBlock(OutputBlock(lag, ZORV_PORT_OUTPUT), model.Run(Constant(1.0f)), "lagging");
    // Shows that the lag is really in effect: eight frames at about 0.000157 cover only about
    // 0.002 of the distance of 1.6, so the output is still near -0.598.
    EXPECT_LT(OutputBlock(lag, ZORV_PORT_OUTPUT)[7], -0.59f);
}

// ---- LagExponential -------------------------------------------------------------------

TEST_F(LagsTest, LagExponentialFollowsItsRecurrenceFrameByFrame) {
    StartNonRealTime();
    struct Case {
        const char* name;
        float halfLife;
        float start;  // CurrentValue set before the first block
        std::function<float(int)> input;
    };
    const Case cases[] = {
        {"step up, 0.1 s", 0.1f, 0.0f, [](int) { return 1.0f; }},
        {"step down, 1 ms", 0.001f, 0.75f, [](int) { return -0.5f; }},
        {"varying input, 0.2 ms", 0.0002f, 0.0f, [](int n) { return F(std::sin(0.05 * n) * 0.9); }},
        {"half-life under two frames", 0.00002f, 0.4f, [](int n) { return F(std::cos(0.3 * n)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t lag = Create(ZORV_UNIT_LAG_EXPONENTIAL);
        ApplyNow(lag, ZORV_PORT_HALF_LIFE, 0, c.halfLife);
        ApplyNow(lag, ZORV_PORT_CURRENT_VALUE, 0, c.start);
        // The model starts from the same state and coefficient as the unit and is then run once
        // per block, so the two can only stay equal if the stored state agrees at each block's
        // end.
        LagExponentialModel model{c.start, HalfLifeCoefficient(c.halfLife)};
        for (int block = 0; block < 40; ++block) {
            Block x;
            // The frame number goes on across blocks, so the sine and cosine inputs are continuous
            // at block boundaries.
            for (int i = 0; i < ZORV_BLOCK; ++i) x[i] = c.input(block * ZORV_BLOCK + i);
            Feed(lag, ZORV_PORT_INPUT, x);
            ComputeBlock(lag);
            const Block expected = model.Run(x);
            ExpectBlock(OutputBlock(lag, ZORV_PORT_OUTPUT), expected, "block " + std::to_string(block));
            ASSERT_TRUE(SameBitsOrNaN(VariableValue(lag, ZORV_PORT_CURRENT_VALUE), model.current)) << "block " << block;
            if (model.c == 1.0f) ExpectBlock(expected, x, "coefficient 1 passes the input through");
            if (block == 21) {
                EXPECT_NEAR(D(expected[0]), -0.9 + (D(x[0]) + 0.9) * D(model.c), 1e-6) << "jump to the set state";
            }
            // The state is changed after block 20 has been computed and compared, so the jump
            // first shows in block 21, which the check above looks at. Unit and model are changed
            // together to stay in step. The first frame then moves from -0.9 toward the input by
            // one coefficient.
            if (block == 20) {  // setting the state makes the output jump there
                ApplyNow(lag, ZORV_PORT_CURRENT_VALUE, 0, -0.9f);
                model.current = -0.9f;
            }
        }
    }
}

TEST_F(LagsTest, LagExponentialHalvesItsDistanceEveryHalfLife) {
    StartNonRealTime();
    // The default half-life is converted at creation, so the unit has to be created after the
    // engine has started; created earlier, it would not lag at all.
    const int32_t lag = Create(ZORV_UNIT_LAG_EXPONENTIAL);  // HalfLife 0.1 s by default: 4410 frames
    Feed(lag, ZORV_PORT_INPUT, Constant(1.0f));
    std::vector<float> out;
    // Runs whole blocks until three half-lives are covered: 13230 frames are needed, so 1654
    // blocks give 13232.
    while (out.size() < 3 * 4410) {
        ComputeBlock(lag);
        for (float v : OutputBlock(lag, ZORV_PORT_OUTPUT)) out.push_back(v);
    }
    // Frame m (from 0) is m + 1 steps from the start.
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(::testing::Message() << k << " half-lives");
        // The distance to 1 should be 0.5, 0.25 and 0.125 at frames 4409, 8819 and 13229. The
        // tolerance leaves room for the coefficient and the state having been rounded to float.
        EXPECT_NEAR(1.0 - D(out[4410 * k - 1]), std::pow(0.5, k), 1e-4);
    }
    EXPECT_NEAR(1.0 - D(out[0]), 1.0 - D(HalfLifeCoefficient(0.1f)), 1e-9);
}

TEST_F(LagsTest, LagExponentialSnapsOntoTheLastInputOnlyWhenTheRestIsNegligible) {
    StartNonRealTime();
    struct Case {
        const char* name;
        float start;
        Block x;
        bool snaps;
    };
    // The limit is 1e-30 and applies to the difference from frame 7's input, not to the size of
    // the state. With state 1e-31 and input 2e-31 the difference is about 1e-31, so it snaps; with
    // a last input of 1e-29 the difference is nearly 1e-29, so it does not.
    const Case cases[] = {
        {"tiny state, input 0", 1e-31f, Constant(0.0f), true},
        {"negative tiny state, input 0", -1e-31f, Constant(0.0f), true},
        {"tiny state, tiny input", 1e-31f, Constant(2e-31f), true},
        {"only frame 7 counts", 1e-31f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1e-31f}, true},
        {"small but not negligible", 1e-29f, Constant(0.0f), false},
        {"frame 7 far away", 1e-31f, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1e-29f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t lag = Create(ZORV_UNIT_LAG_EXPONENTIAL);  // coefficient of 0.1 s
        ApplyNow(lag, ZORV_PORT_CURRENT_VALUE, 0, c.start);
        Feed(lag, ZORV_PORT_INPUT, c.x);
        ComputeBlock(lag);
        LagExponentialModel model{c.start, HalfLifeCoefficient(0.1f)};
        ExpectBlock(OutputBlock(lag, ZORV_PORT_OUTPUT), model.Run(c.x), "output");
        const float stored = VariableValue(lag, ZORV_PORT_CURRENT_VALUE);
        EXPECT_TRUE(SameBitsOrNaN(stored, model.current));
        // The block's last output is y rounded; a snap stores the input instead.
        const float rounded = OutputBlock(lag, ZORV_PORT_OUTPUT)[7];
        // If the rounded output equalled the input, a snap and an ordinary store would look the
        // same and the next check would prove nothing.
        ASSERT_NE(rounded, c.x[7]);
        EXPECT_TRUE(SameBitsOrNaN(stored, c.snaps ? c.x[7] : rounded));
    }
}

// ---- FollowerPeak ---------------------------------------------------------------------

TEST_F(LagsTest, FollowerPeakJumpsToPeaksAndDecaysBetweenThem) {
    StartNonRealTime();
    struct Case {
        const char* name;
        float halfLife;
        std::vector<std::pair<int, float>> spikes;  // frame, value; 0 elsewhere
    };
    const Case cases[] = {
        {"one negative spike, then a smaller and a larger peak", 0.001f, {{3, -0.8f}, {40, 0.3f}, {90, 0.9f}}},
        {"slow decay", 0.1f, {{0, 0.5f}, {17, -0.49f}, {64, 0.6f}}},
        {"half-life under two frames: no memory", 0.00001f, {{5, 0.25f}, {6, -0.5f}, {30, 1.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t follower = Create(ZORV_UNIT_FOLLOWER_PEAK);
        ApplyNow(follower, ZORV_PORT_HALF_LIFE, 0, c.halfLife);
        FollowerPeakModel model{0.0f, HalfLifeCoefficient(c.halfLife)};
        // Rounded in the same way as in the model, so the behaviour check below uses the factor
        // that is really applied.
        const double k = F(1.0 - D(model.c));
        std::vector<float> in, out;
        for (int block = 0; block < 16; ++block) {
            Block x = Constant(0.0f);
            for (auto [frame, value] : c.spikes) {
                // Turns a frame number into a block and a place in it: frame 90 is place 2 of
                // block 11. The 16 blocks cover 128 frames, enough for the latest spike.
                if (frame / ZORV_BLOCK == block) x[frame % ZORV_BLOCK] = value;
            }
            Feed(follower, ZORV_PORT_INPUT, x);
            ComputeBlock(follower);
            const Block got = OutputBlock(follower, ZORV_PORT_OUTPUT);
            ExpectBlock(got, model.Run(x), "block " + std::to_string(block));
            ASSERT_TRUE(SameBitsOrNaN(VariableValue(follower, ZORV_PORT_CURRENT_VALUE), model.current));
            in.insert(in.end(), x.begin(), x.end());
            out.insert(out.end(), got.begin(), got.end());
        }
        // Behaviour: the output is the magnitude at a new peak and decays by k otherwise.
        for (size_t n = 1; n < out.size(); ++n) {
            SCOPED_TRACE(::testing::Message() << "frame " << n);
            const double a = std::fabs(D(in[n]));
            if (a > D(out[n - 1])) {
                EXPECT_EQ(out[n], F(a));
            } else if (a < D(out[n - 1])) {
                // The tolerance is needed because the unit decays an unrounded level within a
                // block, while this product starts from the rounded previous output.
                EXPECT_NEAR(D(out[n]), D(out[n - 1]) * k, 2e-7);
                EXPECT_LE(out[n], out[n - 1]);
            }
        }
    }
}

TEST_F(LagsTest, FollowerPeakStoresZeroOnceDecayedToNothingAndJumpsWhenSet) {
    StartNonRealTime();
    const int32_t follower = Create(ZORV_UNIT_FOLLOWER_PEAK);
    FollowerPeakModel model{0.0f, HalfLifeCoefficient(0.1f)};
    // The three starts lie on both sides of the 1e-30 limit. After one block of decay 5e-31 is
    // stored as 0, while 2e-30 and 0.7 are kept. The same unit is used again, since setting
    // CurrentValue replaces its state.
    for (float start : {5e-31f, 2e-30f, 0.7f}) {
        SCOPED_TRACE(::testing::Message() << "CurrentValue " << start);
        ApplyNow(follower, ZORV_PORT_CURRENT_VALUE, 0, start);
        model.current = start;
        Feed(follower, ZORV_PORT_INPUT, Constant(0.0f));
        ComputeBlock(follower);
        const Block out = OutputBlock(follower, ZORV_PORT_OUTPUT);
        ExpectBlock(out, model.Run(Constant(0.0f)), "output");
        EXPECT_TRUE(SameBitsOrNaN(VariableValue(follower, ZORV_PORT_CURRENT_VALUE), model.current));
        EXPECT_GT(out[7], 0.0f);  // the output frames still show the decaying level
        // Both directions are checked: the state is 0 exactly when the last output is under the
        // limit.
        EXPECT_EQ(VariableValue(follower, ZORV_PORT_CURRENT_VALUE) == 0.0f, D(out[7]) < 1e-30);
        EXPECT_NEAR(D(out[0]), D(start) * (1.0 - D(model.c)), 2e-7 * start);
    }
}

// ---- LagLinear --------------------------------------------------------------------------

TEST_F(LagsTest, LagLinearRampsToItsTargetAndHolds) {
    StartNonRealTime();
    const int32_t lag = Create(ZORV_UNIT_LAG_LINEAR);
    ApplyNow(lag, ZORV_PORT_RAMP_TIME, 0, 0.001f);  // R = 1/44.1
    ApplyNow(lag, ZORV_PORT_INPUT, 0, 1.0f);
    // Only the increment and the target are given; the other fields start at 0, as in a fresh
    // unit, so the first run sees a new target and begins a ramp from 0.
    LagLinearModel model{RampIncrement(0.001f), 1.0f};
    std::vector<float> out;
    for (int block = 0; block < 10; ++block) {
        ComputeBlock(lag);
        const Block got = OutputBlock(lag, ZORV_PORT_OUTPUT);
        ExpectBlock(got, model.Run(), "block " + std::to_string(block));
        out.insert(out.end(), got.begin(), got.end());
    }
    // Frame k of the ramp is S + D * min(kR, 1): the target from frame 45 on.
    const double r = RampIncrement(0.001f);
    for (size_t k = 0; k < out.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "frame " << k);
        EXPECT_NEAR(D(out[k]), std::min(D(k) * r, 1.0), 1e-6);
        // 44/44.1 is still below 1, while 45/44.1 is clamped, so the target is met exactly from
        // frame 45 on. It is exact here because the distance from 0 to 1 needs no rounding.
        if (k < 45) {
            EXPECT_LT(out[k], 1.0f);
        } else {
            EXPECT_EQ(out[k], 1.0f);
        }
    }
    EXPECT_EQ(out[0], 0.0f);
}

// The target is read once a block: a change starts a new ramp at the next
// block from the value being output, and the same target again changes nothing.
TEST_F(LagsTest, LagLinearTakesItsTargetAtBlockBoundaries) {
    StartNonRealTime();
    struct Event {
        int block;
        uint32_t port;
        float value;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;  // applied before the block's compute
        float last;                 // the output after 20 blocks
    };
    // Each ramp has time to finish within the 160 frames of 20 blocks. In the first case 0.002 s
    // is 88.2 frames, so the ramp that restarts at frame 24 ends near frame 113. In the third, 32
    // of 220.5 frames are done when the time is shortened, and the rest takes about 19 more.
    const Case cases[] = {
        {"retarget mid-ramp",
         {{0, ZORV_PORT_RAMP_TIME, 0.002f}, {0, ZORV_PORT_INPUT, 1.0f}, {3, ZORV_PORT_INPUT, -0.5f}},
         -0.5f},
        {"same target again does not restart",
         {{0, ZORV_PORT_RAMP_TIME, 0.002f}, {0, ZORV_PORT_INPUT, 0.8f}, {2, ZORV_PORT_INPUT, 0.8f},
          {5, ZORV_PORT_INPUT, 0.8f}},
         0.8f},
        {"ramp time changed mid-ramp keeps the fraction",
         {{0, ZORV_PORT_RAMP_TIME, 0.005f}, {0, ZORV_PORT_INPUT, -1.0f}, {4, ZORV_PORT_RAMP_TIME, 0.0005f}}, -1.0f},
        {"ramp time under two frames jumps in one frame",
         {{0, ZORV_PORT_RAMP_TIME, 0.0f}, {1, ZORV_PORT_INPUT, 0.6f}, {3, ZORV_PORT_INPUT, -0.2f}}, -0.2f},
        {"ramp time never set holds the output", {{0, ZORV_PORT_INPUT, 0.6f}}, 0.0f},
        {"target back to where the ramp began",
         {{0, ZORV_PORT_RAMP_TIME, 0.001f}, {0, ZORV_PORT_INPUT, 0.5f}, {2, ZORV_PORT_INPUT, 0.0f}}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t lag = Create(ZORV_UNIT_LAG_LINEAR);
        // All fields start at 0, including the increment, which is what the case without a ramp
        // time relies on.
        LagLinearModel model;
        float previous = 0.0f;
        for (int block = 0; block < 20; ++block) {
            bool retargeted = false;
            for (const Event& e : c.events) {
                if (e.block != block) continue;
                ApplyNow(lag, e.port, 0, e.value);
                if (e.port == ZORV_PORT_RAMP_TIME) {
                    model.r = RampIncrement(e.value);
                } else {
                    // The comparison must come before the model runs, because the run makes the
                    // new target its goal. A repeated target equals the goal and is not counted as
                    // a new ramp.
                    retargeted = e.value != model.goal;
                    model.target = e.value;
                }
            }
            ComputeBlock(lag);
            const Block got = OutputBlock(lag, ZORV_PORT_OUTPUT);
            ExpectBlock(got, model.Run(), "block " + std::to_string(block));
            // A new ramp begins exactly where the output was.
            if (retargeted) {
                EXPECT_EQ(got[0], previous) << "block " << block;
            }
            // Kept for the next block's check; before the first block it is 0, the output of a
            // fresh unit.
            previous = got[7];
        }
        // The end is S + D with D rounded to single precision, which may miss
        // the target by a unit in the last place.
        EXPECT_NEAR(previous, c.last, 1e-7);
    }
}

// ---- GateLatch ----------------------------------------------------------------------------

TEST_F(LagsTest, GateLatchFollowsWhileTheGateIsPositiveAndHoldsOtherwise) {
    StartNonRealTime();
    const int32_t latch = Create(ZORV_UNIT_GATE_LATCH);
    GateLatchModel model;
    // In the second block the gate opens at frames 0, 1, 2 and 6, where even 1e-30 counts as open;
    // 0, -0.1 and not-a-number hold. The third block never opens and must repeat the value taken
    // at frame 6 of the second.
    const Block gates[] = {
        {0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},  // never open yet: 0
        {1.0f, 1.0f, 0.5f, 0.0f, -0.1f, kNaN, 1e-30f, 0.0f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},  // held across a block
        {-0.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f},
    };
    for (int block = 0; block < 4; ++block) {
        Block x;
        // Each input value is different, so a held output tells which frame it was taken from.
        for (int i = 0; i < ZORV_BLOCK; ++i) x[i] = F(0.1 * (block * ZORV_BLOCK + i + 1));
        Feed(latch, ZORV_PORT_INPUT, x);
        Feed(latch, ZORV_PORT_GATE, gates[block]);
        ComputeBlock(latch);
        ExpectBlock(OutputBlock(latch, ZORV_PORT_OUTPUT), model.Run(x, gates[block]), "block " + std::to_string(block));
    }
    // Spot checks of the same run: held values by name.
    EXPECT_EQ(OutputBlock(latch, ZORV_PORT_OUTPUT)[0], F(0.1 * 15));  // -0 gate: held since block 1, frame 6
    EXPECT_EQ(OutputBlock(latch, ZORV_PORT_OUTPUT)[7], F(0.1 * 32));
}

// ---- GateSchmitt ----------------------------------------------------------------------------

TEST_F(LagsTest, GateSchmittSetsAboveSetLevelAndResetsAtResetLevel) {
    StartNonRealTime();
    struct Case {
        const char* name;
        float set, reset;
        std::vector<float> input;  // whole blocks
        int pulses;
    };
    // The pulse counts follow from the order of the two tests in a frame. In the last case the
    // zeros at frames 0 to 2 pulse three times, 0.5 only holds, 0.1 pulses again, and -0.5 resets
    // without setting; going on like this gives nine.
    const Case cases[] = {
        {"hysteresis across blocks",
         0.5f,
         -0.5f,
         {0.0f, 0.3f, 0.5f, 0.6f, 0.2f, -0.3f, 0.7f, -0.49f,  // up at frame 3, stays up
          0.0f, -0.2f, 0.9f, 0.4f, -0.1f, -0.4f, -0.5f, 0.0f,  // down at -0.5 exactly
          0.5f, 0.45f, 0.51f, -0.6f, 0.8f, 0.8f, -0.7f, 1.0f,  // three pulses
          0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f},
         4},
        {"equal levels",
         0.0f,
         0.0f,
         {0.1f, -0.1f, 0.0f, 0.2f, 0.0f, 0.3f, -0.0f, 0.1f, 0.1f, 0.1f, 0.0f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f},
         5},
        // A reset frame also tests SetLevel, so crossed levels can pulse every frame.
        {"set level below reset level",
         -0.2f,
         0.2f,
         {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.1f, -0.5f, -0.5f, 0.1f, 0.1f, 0.3f, 0.3f, -0.3f, 0.0f, 0.0f, 0.0f},
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t schmitt = Create(ZORV_UNIT_GATE_SCHMITT);
        Feed(schmitt, ZORV_PORT_SET_LEVEL, Constant(c.set));
        Feed(schmitt, ZORV_PORT_RESET_LEVEL, Constant(c.reset));
        GateSchmittModel model;
        int pulses = 0;
        for (size_t block = 0; block * ZORV_BLOCK < c.input.size(); ++block) {
            Block x;
            for (int i = 0; i < ZORV_BLOCK; ++i) x[i] = c.input[block * ZORV_BLOCK + i];
            Feed(schmitt, ZORV_PORT_INPUT, x);
            ComputeBlock(schmitt);
            model.Run(x, Constant(c.set), Constant(c.reset));
            const std::string where = "block " + std::to_string(block);
            ExpectBlock(OutputBlock(schmitt, ZORV_PORT_OUTPUT), model.output, where + " Output");
            ExpectBlock(OutputBlock(schmitt, ZORV_PORT_TRIGGERED), model.triggered, where + " Triggered");
            // The pulses are counted from the model's block, which has just been compared with the
            // unit's. The count checks the model too, against numbers worked out by hand.
            for (float t : model.triggered) pulses += t == 1.0f ? 1 : 0;
        }
        EXPECT_EQ(pulses, c.pulses);
    }
}

TEST_F(LagsTest, GateSchmittReadsItsLevelsFrameByFrame) {
    StartNonRealTime();
    const int32_t schmitt = Create(ZORV_UNIT_GATE_SCHMITT);
    const Block x = Constant(0.3f);
    // The input stays at 0.3 and only the levels move. Frame 2 lowers the set level to 0.2 and
    // sets; frame 3 raises the reset level to 0.3, which the input does not exceed, so it resets;
    // frame 4 sets, frame 5 resets at 0.5, frame 6 sets, and frame 7 stays high without a pulse.
    const Block set = {0.5f, 0.4f, 0.2f, 0.4f, 0.2f, 0.9f, 0.1f, 0.1f};
    const Block reset = {0.0f, 0.0f, 0.0f, 0.3f, 0.0f, 0.5f, 0.0f, 0.0f};
    Feed(schmitt, ZORV_PORT_INPUT, x);
    Feed(schmitt, ZORV_PORT_SET_LEVEL, set);
    Feed(schmitt, ZORV_PORT_RESET_LEVEL, reset);
    ComputeBlock(schmitt);
    ExpectBlock(OutputBlock(schmitt, ZORV_PORT_OUTPUT), {0, 0, 1, 0, 1, 0, 1, 1}, "Output");
    ExpectBlock(OutputBlock(schmitt, ZORV_PORT_TRIGGERED), {0, 0, 1, 0, 1, 0, 1, 0}, "Triggered");
}

// ---- Through the engine: a recorder of output blocks ----------------------------------

constexpr int kTapSignals = 8;
// Room for eight ticks; the longest test using the recorder runs six.
constexpr int kTapFrames = 8 * ZORV_TICK_FRAMES;

// A portless test unit, run at the lowest priority, that copies the blocks of
// the outputs it watches, so every block of a tick can be checked afterwards.
struct TapUnit {
    // Has to be the first member, because pointers are cast between ZorvUnit and TapUnit in both
    // directions.
    ZorvUnit unit;
    int32_t count;
    int32_t blocks;
    // Points straight at the watched units' output values. The recorder does not own them, so the
    // units must exist as long as it runs.
    const float* watched[kTapSignals];
    float history[kTapSignals][kTapFrames];
};

// Runs once per block and appends the current block of each watched output to history. It reads
// whatever the output holds, so it also records units that are stopped.
void ComputeTap(ZorvUnit* unit) {
    auto* tap = reinterpret_cast<TapUnit*>(unit);
    // When history is full further blocks are dropped and blocks stops counting, so the tests
    // compare blocks with the number they expect before reading the recording.
    if ((tap->blocks + 1) * ZORV_BLOCK > kTapFrames) return;
    for (int s = 0; s < tap->count; ++s) {
        for (int i = 0; i < ZORV_BLOCK; ++i) tap->history[s][tap->blocks * ZORV_BLOCK + i] = tap->watched[s][i];
    }
    tap->blocks += 1;
}

// What this file itself uses from the class is the compute function, which StartTap copies into
// the unit.
ZorvUnitClass gLagsTapClass = {nullptr, 0x7E5A, sizeof(TapUnit), 0, nullptr, nullptr, nullptr, &ComputeTap};

class LagsEngineTest : public LagsTest {
protected:
    struct Watched {
        int32_t unit;
        uint32_t port;
    };
    // Creates and starts the recorder; it runs after every unit of priority 1.
    TapUnit* StartTap(std::initializer_list<Watched> outputs) {
        // The recorder is made as a bare thing and not through a unit type, so its class, compute
        // function and priority have to be filled in by hand before it is started.
        const int32_t token = ZorvF_CreateThing(sizeof(TapUnit), ZORV_THING_UNIT);
        EXPECT_GT(token, 0);
        auto* tap = reinterpret_cast<TapUnit*>(ZorvF_FindThing(token));
        tap->unit.zvu_Class = &gLagsTapClass;
        tap->unit.zvu_Compute = gLagsTapClass.zvc_Compute;
        tap->unit.zvu_Priority = 0;
        for (const Watched& w : outputs) {
            // The place in the list becomes the signal number that Recorded takes. Neither count
            // nor blocks is cleared here, so both rely on the new thing's memory being zero, and
            // the list may hold no more than kTapSignals outputs.
            tap->watched[tap->count++] = ZVU_OutputPart(UnitOf(w.unit), PortOf(w.unit, w.port), 0)->zvo_Values;
        }
        EXPECT_EQ(Zorv_StartUnit(token), 0);
        return tap;
    }
    // Blocks are numbered from the recorder's first run, eight frames each, and the index must be
    // below tap->blocks to give recorded values.
    static Block Recorded(const TapUnit* tap, int signal, int block) {
        Block b;
        for (int i = 0; i < ZORV_BLOCK; ++i) b[i] = tap->history[signal][block * ZORV_BLOCK + i];
        return b;
    }
};

// A start from the stopped state writes Output's default 0, so the trigger
// begins low and pulses again on a high input; a start of a running unit
// writes nothing. Other kinds keep their state across a stop and a start.
TEST_F(LagsEngineTest, GateSchmittStartsLowAtEveryStartFromTheStoppedState) {
    StartNonRealTime();
    const int32_t schmitt = Create(ZORV_UNIT_GATE_SCHMITT);
    const int32_t latch = Create(ZORV_UNIT_GATE_LATCH);
    Set(schmitt, ZORV_PORT_INPUT, 1.0);
    Set(schmitt, ZORV_PORT_SET_LEVEL, 0.5);
    Set(schmitt, ZORV_PORT_RESET_LEVEL, -0.5);
    Set(latch, ZORV_PORT_INPUT, 0.25);
    Set(latch, ZORV_PORT_GATE, 1.0);
    ASSERT_EQ(Zorv_StartUnit(schmitt), 0);
    ASSERT_EQ(Zorv_StartUnit(latch), 0);
    const TapUnit* tap =
        StartTap({{schmitt, ZORV_PORT_OUTPUT}, {schmitt, ZORV_PORT_TRIGGERED}, {latch, ZORV_PORT_OUTPUT}});
    RunOneTick();                           // tick 0: started
    ASSERT_EQ(Zorv_StartUnit(schmitt), 0);  // tick 1: started again while running
    RunOneTick();
    ASSERT_EQ(Zorv_StopUnit(schmitt), 0);  // tick 2: stopped, the latch's gate closed
    ASSERT_EQ(Zorv_StopUnit(latch), 0);
    // A new input with a closed gate makes the latch's memory visible: if a stop or start cleared
    // it, the output would be 0, and if the gate were ignored, -0.75. Only a kept state still
    // gives 0.25.
    Set(latch, ZORV_PORT_INPUT, -0.75);
    Set(latch, ZORV_PORT_GATE, 0.0);
    RunOneTick();
    EXPECT_EQ(UnitOf(schmitt)->zvu_Running, ZVU_STOPPED);
    ASSERT_EQ(Zorv_StartUnit(schmitt), 0);  // tick 3: started from stopped
    ASSERT_EQ(Zorv_StartUnit(latch), 0);
    RunOneTick();
    // The recorder also ran in tick 2, while both units were stopped, so there are four full ticks
    // to compare.
    ASSERT_EQ(tap->blocks, 4 * ZORV_BLOCKS_PER_TICK);

    const Block pulse = {1, 0, 0, 0, 0, 0, 0, 0};
    for (int block = 0; block < tap->blocks; ++block) {
        const int tick = block / ZORV_BLOCKS_PER_TICK;
        // Pulses are due only in the first block of ticks 0 and 3. Tick 1 starts a unit that is
        // already running and so must not pulse.
        const bool firstOfStart = block % ZORV_BLOCKS_PER_TICK == 0 && (tick == 0 || tick == 3);
        const std::string where = "tick " + std::to_string(tick) + ", block " + std::to_string(block);
        // Output is 1 in tick 2 as well: the stopped trigger is not computed, and its output block
        // keeps the values of its last run.
        ExpectBlock(Recorded(tap, 0, block), Constant(1.0f), where + " Output");
        ExpectBlock(Recorded(tap, 1, block), firstOfStart ? pulse : Constant(0.0f), where + " Triggered");
        ExpectBlock(Recorded(tap, 2, block), Constant(0.25f), where + " latch");
    }
}

// ---- EnvParabolic ---------------------------------------------------------------------

struct ArchRun {
    // Each vector holds one value per frame, with the blocks joined end to end, so an arch can be
    // followed across block boundaries.
    std::vector<float> x, level, accepted, ignored;
};

// Runs an arch unit and its model side by side on an input signal; every
// block must agree bit for bit.
ArchRun RunArch(int32_t env, const std::function<float(int)>& input, float amplitude, float frequency, int blocks) {
    // The model starts at rest, so the unit passed in must be newly created. The signals returned
    // are the model's, usable as the unit's because each block is compared first.
    EnvParabolicModel model;
    ArchRun run;
    ZorvInputPart* in = InputOf(env, ZORV_PORT_INPUT);
    // Amplitude and frequency are written once and hold for the whole run; only the trigger input
    // is written again for each block.
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        InputOf(env, ZORV_PORT_AMPLITUDE)->zvi_Values[i] = amplitude;
        InputOf(env, ZORV_PORT_FREQUENCY)->zvi_Values[i] = frequency;
    }
    for (int block = 0; block < blocks; ++block) {
        Block x;
        for (int i = 0; i < ZORV_BLOCK; ++i) x[i] = in->zvi_Values[i] = input(block * ZORV_BLOCK + i);
        ComputeBlock(env);
        model.Run(x, Constant(amplitude), Constant(frequency));
        const std::string where = "block " + std::to_string(block);
        ExpectBlock(OutputBlock(env, ZORV_PORT_OUTPUT), model.output, where + " Output");
        ExpectBlock(OutputBlock(env, ZORV_PORT_TRIGGER_ACCEPTED), model.accepted, where + " TriggerAccepted");
        ExpectBlock(OutputBlock(env, ZORV_PORT_TRIGGER_IGNORED), model.ignored, where + " TriggerIgnored");
        run.x.insert(run.x.end(), x.begin(), x.end());
        run.level.insert(run.level.end(), model.output.begin(), model.output.end());
        run.accepted.insert(run.accepted.end(), model.accepted.begin(), model.accepted.end());
        run.ignored.insert(run.ignored.end(), model.ignored.begin(), model.ignored.end());
    }
    return run;
}

TEST_F(LagsTest, EnvParabolicDrawsOneArchPerAcceptedTrigger) {
    StartNonRealTime();
    struct Case {
        float frequency, amplitude;
    };
    // Mostly positive input with zeros and negatives scattered in: triggers
    // keep arriving while arches run.
    const auto input = [](int n) { return n % 5 == 2 ? -0.4f : (n % 7 == 4 ? 0.0f : F(0.3 + 0.01 * (n % 11))); };
    // The frequencies give arches of about 11, 44.1, 3.2 and 220.5 frames. Even the longest fits
    // several times into the 1040 frames of 130 blocks.
    for (const Case c : {Case{2000.0f, 0.5f}, Case{500.0f, kFullScale}, Case{7000.0f, 0.25f}, Case{100.0f, 1.5f}}) {
        SCOPED_TRACE(::testing::Message() << c.frequency << " Hz, amplitude " << c.amplitude);
        const int32_t env = Create(ZORV_UNIT_ENV_PARABOLIC);
        const ArchRun run = RunArch(env, input, c.amplitude, c.frequency, 130);
        const double inc = F(2.0 / kRate) * D(c.frequency);
        const double q = F(inc * inc);
        const double a = c.amplitude;
        // Walk the arches: each starts at an accepted frame and ends where the
        // level is back at 0; the next frame takes a trigger again.
        int arches = 0;
        // At the top of the loop no arch is running at frame n, so the frame is either a taken
        // trigger or one whose input is not above 0.
        for (size_t n = 0; n < run.x.size();) {
            if (run.accepted[n] == 0.0f) {
                EXPECT_EQ(run.level[n], 0.0f) << "frame " << n;
                EXPECT_EQ(run.ignored[n], 0.0f) << "frame " << n;
                EXPECT_LE(run.x[n], 0.0f) << "a trigger not taken at frame " << n;
                ++n;
                continue;
            }
            ++arches;
            EXPECT_EQ(run.level[n], 0.0f);
            double peak = 0.0;
            size_t m = 1;
            for (; n + m < run.x.size(); ++m) {
                SCOPED_TRACE(::testing::Message() << "arch from frame " << n << ", step " << m);
                const double md = static_cast<double>(m);
                // The curve is 0 at the trigger and at m = 1/inc and reaches the amplitude halfway
                // between. It is computed directly for each step, so it also checks the error that
                // the repeated additions gather.
                const double closed = 4.0 * a * (md * inc - md * md * q);
                EXPECT_EQ(run.accepted[n + m], 0.0f);
                EXPECT_EQ(run.ignored[n + m], run.x[n + m]);  // raw input, zeros and negatives too
                if (closed <= 0.0) break;
                EXPECT_NEAR(D(run.level[n + m]), closed, 1e-5);
                peak = std::max(peak, D(run.level[n + m]));
            }
            // An arch cut off by the end of the run has no end or full height to check.
            if (n + m >= run.x.size()) break;
            EXPECT_EQ(run.level[n + m], 0.0f);
            // The end falls on the first whole frame at or past 1/inc, hence the tolerance of one
            // frame. At 2000 Hz 1/inc is 11.025, so the level is back at 0 in step 12.
            EXPECT_NEAR(D(m), 1.0 / inc, 1.0) << "arch length";
            // The top of the curve usually lies between two frames, so the highest sample can be a
            // little lower than the amplitude; the shortfall grows with the square of inc.
            EXPECT_NEAR(peak, a, 4.0 * a * inc * inc + 1e-5) << "arch height";
            // Step m is the frame that ended the arch and ignores its input, so the search goes on
            // one frame after it.
            n += m + 1;
        }
        EXPECT_GE(arches, 3);
    }
}

// An arch without height or length ends in the frame after its trigger, with
// the level at 0 throughout; with a steady trigger every other frame is taken.
TEST_F(LagsTest, EnvParabolicDegenerateArchesEndAtOnceAndRetriggerNextFrame) {
    StartNonRealTime();
    struct Case {
        const char* name;
        float frequency, amplitude;
    };
    // In each case the first step does not rise above 0. Frequency 0 or amplitude 0 gives slope 0;
    // a negative one gives a negative slope; 30000 Hz gives 1.36, clamped to 1, so inc - q is 0;
    // not-a-number becomes -1, and with amplitude 0.5 the slope is -4.
    const Case cases[] = {
        {"frequency 0", 0.0f, 0.5f},        {"negative frequency", -440.0f, 0.5f},
        {"amplitude 0", 440.0f, 0.0f},      {"negative amplitude", 440.0f, -0.5f},
        {"beyond half the rate", 30000.0f, 0.5f}, {"frequency not a number", kNaN, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t env = Create(ZORV_UNIT_ENV_PARABOLIC);
        const ArchRun run = RunArch(env, [](int) { return 0.75f; }, c.amplitude, c.frequency, 3);
        for (size_t n = 0; n < run.x.size(); ++n) {
            SCOPED_TRACE(::testing::Message() << "frame " << n);
            EXPECT_EQ(run.level[n], 0.0f);
            // Even frames take the trigger. Odd frames end the arch and pass the input of 0.75 on
            // as ignored.
            EXPECT_EQ(run.accepted[n], n % 2 == 0 ? 1.0f : 0.0f);
            EXPECT_EQ(run.ignored[n], n % 2 == 0 ? 0.0f : 0.75f);
        }
    }
}

// diverging carries the infinite or not-a-number value. stable repeats the same half-life, ramp
// time or frequency with finite values, so what is left over from the first phase can only be
// state.
struct RecoveryCase {
    const char* name;
    uint32_t type;
    UnitSettings diverging;
    UnitSettings stable;
};

// A state driven to infinity or not-a-number is back at rest after that
// block: once its input and settings are finite the unit outputs what a fresh
// one does. Latch and trigger hold no state that can diverge.
TEST_F(LagsTest, DivergedStatesRestartFromRestOnceFinite) {
    StartNonRealTime();
    const float inf = std::numeric_limits<float>::infinity();
    // By the plain arithmetic none of these would recover. The lag goes to infinity and then to
    // infinity minus infinity; the follower's level stays infinite however often it is multiplied
    // by k; the ramp multiplies an infinite distance by 0; and an arch whose level is not a number
    // never meets the test that ends it.
    const RecoveryCase cases[] = {
        {"exponential lag, infinite input",
         ZORV_UNIT_LAG_EXPONENTIAL,
         {{{ZORV_PORT_HALF_LIFE, 0.0001f}}, {{ZORV_PORT_INPUT, inf}}},
         {{{ZORV_PORT_HALF_LIFE, 0.0001f}}, {{ZORV_PORT_INPUT, 0.5f}}}},
        {"peak follower, infinite input",
         ZORV_UNIT_FOLLOWER_PEAK,
         {{{ZORV_PORT_HALF_LIFE, 0.0001f}}, {{ZORV_PORT_INPUT, -inf}}},
         {{{ZORV_PORT_HALF_LIFE, 0.0001f}}, {{ZORV_PORT_INPUT, -0.25f}}}},
        {"linear lag, infinite target",
         ZORV_UNIT_LAG_LINEAR,
         {{{ZORV_PORT_RAMP_TIME, 0.001f}, {ZORV_PORT_INPUT, inf}}, {}},
         {{{ZORV_PORT_RAMP_TIME, 0.001f}, {ZORV_PORT_INPUT, 0.5f}}, {}}},
        {"arch, amplitude not a number",
         ZORV_UNIT_ENV_PARABOLIC,
         {{{ZORV_PORT_FREQUENCY, 3000.0f}}, {{ZORV_PORT_AMPLITUDE, kNaN}, {ZORV_PORT_INPUT, 1.0f}}},
         {{{ZORV_PORT_FREQUENCY, 3000.0f}}, {{ZORV_PORT_AMPLITUDE, 0.8f}, {ZORV_PORT_INPUT, 1.0f}}}},
    };
    for (const RecoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRecoversFromRest(c.type, c.diverging, c.stable);
    }
}

// ---- A patch of all six through the engine ---------------------------------------------

// A ramp drives a Schmitt trigger, whose pulses fire arches followed by a
// peak follower; the trigger's state gates a latch on the ramp, smoothed by
// an exponential lag. Values are set through the exported calls, one of them
// timed, and every block of every output is checked against the models
// chained in the same order.
TEST_F(LagsEngineTest, PatchOfAllSixRunsThroughTicks) {
    StartNonRealTime();
    const int32_t ramp = Create(ZORV_UNIT_LAG_LINEAR);
    const int32_t schmitt = Create(ZORV_UNIT_GATE_SCHMITT);
    const int32_t env = Create(ZORV_UNIT_ENV_PARABOLIC);
    const int32_t follower = Create(ZORV_UNIT_FOLLOWER_PEAK);
    const int32_t latch = Create(ZORV_UNIT_GATE_LATCH);
    const int32_t lag = Create(ZORV_UNIT_LAG_EXPONENTIAL);
    // The ramp feeds both the trigger and the latch, and the trigger gives its pulses to the arch
    // but its state to the latch's gate. Swapping those two outputs would retrigger arches for as
    // long as the state is high.
    Connect(ramp, ZORV_PORT_OUTPUT, schmitt, ZORV_PORT_INPUT);
    Connect(schmitt, ZORV_PORT_TRIGGERED, env, ZORV_PORT_INPUT);
    Connect(env, ZORV_PORT_OUTPUT, follower, ZORV_PORT_INPUT);
    Connect(ramp, ZORV_PORT_OUTPUT, latch, ZORV_PORT_INPUT);
    Connect(schmitt, ZORV_PORT_OUTPUT, latch, ZORV_PORT_GATE);
    Connect(latch, ZORV_PORT_OUTPUT, lag, ZORV_PORT_INPUT);
    Set(ramp, ZORV_PORT_RAMP_TIME, 0.001);
    Set(ramp, ZORV_PORT_INPUT, 1.0);
    // The tick numbers are absolute and assume that the count starts at 0. They must agree with
    // the blocks at which the model's target is changed below.
    ASSERT_EQ(Zorv_SetPortAt(2, ramp, ZORV_PORT_INPUT, 0, -1.0), 0);
    ASSERT_EQ(Zorv_SetPortAt(4, ramp, ZORV_PORT_INPUT, 0, 1.0), 0);
    Set(schmitt, ZORV_PORT_SET_LEVEL, 0.5);
    Set(schmitt, ZORV_PORT_RESET_LEVEL, -0.5);
    Set(env, ZORV_PORT_FREQUENCY, 3000.0);
    Set(env, ZORV_PORT_AMPLITUDE, 0.8);
    Set(follower, ZORV_PORT_HALF_LIFE, 0.001);
    Set(lag, ZORV_PORT_HALF_LIFE, 0.0005);
    for (int32_t unit : {ramp, schmitt, env, follower, latch, lag}) ASSERT_EQ(Zorv_StartUnit(unit), 0);
    const TapUnit* tap = StartTap({{ramp, ZORV_PORT_OUTPUT},
                                   {schmitt, ZORV_PORT_OUTPUT},
                                   {schmitt, ZORV_PORT_TRIGGERED},
                                   {env, ZORV_PORT_OUTPUT},
                                   {env, ZORV_PORT_TRIGGER_ACCEPTED},
                                   {follower, ZORV_PORT_OUTPUT},
                                   {latch, ZORV_PORT_OUTPUT},
                                   {lag, ZORV_PORT_OUTPUT}});
    constexpr int kTicks = 6;
    for (int tick = 0; tick < kTicks; ++tick) RunOneTick();
    ASSERT_EQ(tap->blocks, kTicks * ZORV_BLOCKS_PER_TICK);

    // The first target is already in place for block 0, since it was set before any tick ran.
    LagLinearModel rampModel{RampIncrement(0.001f), 1.0f};
    GateSchmittModel schmittModel;
    EnvParabolicModel envModel;
    FollowerPeakModel followerModel{0.0f, HalfLifeCoefficient(0.001f)};
    GateLatchModel latchModel;
    LagExponentialModel lagModel{0.0f, HalfLifeCoefficient(0.0005f)};
    int triggers = 0, accepted = 0;
    for (int block = 0; block < tap->blocks; ++block) {
        // The change is made before the model runs this block, because a value timed for a tick
        // takes effect from that tick's first block.
        if (block == 2 * ZORV_BLOCKS_PER_TICK) rampModel.target = -1.0f;
        if (block == 4 * ZORV_BLOCKS_PER_TICK) rampModel.target = 1.0f;
        const Block r = rampModel.Run();
        // Each model takes the block its predecessor has just computed, so these calls must keep
        // the order of the connections; another order would bring in a delay of one block.
        schmittModel.Run(r, Constant(0.5f), Constant(-0.5f));
        envModel.Run(schmittModel.triggered, Constant(0.8f), Constant(3000.0f));
        const Block f = followerModel.Run(envModel.output);
        const Block l = latchModel.Run(r, schmittModel.output);
        const Block y = lagModel.Run(l);
        const std::string where = "block " + std::to_string(block);
        ExpectBlock(Recorded(tap, 0, block), r, where + " ramp");
        ExpectBlock(Recorded(tap, 1, block), schmittModel.output, where + " trigger state");
        ExpectBlock(Recorded(tap, 2, block), schmittModel.triggered, where + " trigger pulses");
        ExpectBlock(Recorded(tap, 3, block), envModel.output, where + " arch");
        ExpectBlock(Recorded(tap, 4, block), envModel.accepted, where + " accepted");
        ExpectBlock(Recorded(tap, 5, block), f, where + " follower");
        ExpectBlock(Recorded(tap, 6, block), l, where + " latch");
        ExpectBlock(Recorded(tap, 7, block), y, where + " lag");
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            triggers += schmittModel.triggered[i] == 1.0f;
            accepted += envModel.accepted[i] == 1.0f;
        }
    }
    // The patch did what it was built for: two rises through the set level,
    // each firing one arch, and a latch holding the ramp near the reset level.
    EXPECT_EQ(triggers, 2);
    EXPECT_EQ(accepted, 2);
    // This is the last frame of tick 3, just before the ramp turns upward again. Falling from 1 by
    // 2/44.1 a frame, the ramp is at about -0.497 after 33 frames and -0.542 after 34. The second
    // value closes the gate, so the latch keeps the first.
    const float held = tap->history[6][4 * ZORV_TICK_FRAMES - 1];
    EXPECT_GT(held, -0.5f);  // the last ramp value before the reset frame
    EXPECT_LT(held, -0.45f);
    // At 3000 Hz an arch is about 7.35 frames long, so no frame falls exactly on its top. The
    // nearest, step 4, reaches about 0.794 of the amplitude's 0.8.
    EXPECT_GT(*std::max_element(tap->history[5], tap->history[5] + kTicks * ZORV_TICK_FRAMES), 0.7f);
}

}  // namespace
