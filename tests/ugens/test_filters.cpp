// Filters: every kind frame by frame against a reference run
// here with the same precision at the same places (bit for bit), responses
// with closed forms, and patches driven through real ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "back/back.h"
#include "core/memory.h"
#include "tests/support/engine.h"
#include "tests/support/units.h"
#include "units/unit.h"
#include "zorv.h"

namespace {
using namespace zorv_test;

// Pi rounded to single precision and widened again, about 3.14159274. The coefficient formula
// needs this rounded value to match a port bit for bit; the full-precision pi below would shift
// the last bits.
constexpr double kPiSingle = static_cast<double>(3.14159265358979323846f);
// Used for the closed-form responses and the ringing frequency, which are compared within
// tolerances.
constexpr double kPi = 3.141592653589793;
constexpr double kDyadicRate = 32768.0;  // 2/r = 2^-14: oscillator phases are exact

// The coefficient a filter-frequency port stores for f Hz at rate r.
float FilterCoefficient(double f, double r) { return F(2.0 * std::sin(f * kPiSingle * (1.0 / r))); }

// A deterministic signal with busy mantissas, uniform in lo..hi.
class Signal {
public:
    // The seed alone fixes the sequence, so a failing block reproduces on each run.
    explicit Signal(uint32_t seed) : state_(seed) {}
    // Steps a linear congruential generator, whose unsigned arithmetic wraps modulo 2^32. The low
    // 8 bits are dropped and the upper 24 are scaled by 2^-24 into 0 up to just below 1, then
    // mapped onto lo..hi. A state of 0x80000000 therefore gives the midpoint: 0 for the range
    // -1..1.
    float Next(double lo, double hi) {
        state_ = state_ * 1664525u + 1013904223u;
        return F(lo + (hi - lo) * static_cast<double>(state_ >> 8) * (1.0 / 16777216.0));
    }
    // Draws one value per frame from the shared state. Tests that build several blocks from one
    // Signal depend on the order of these calls: moving one changes the data of each block drawn
    // after it.
    Block NextBlock(double lo, double hi) {
        Block block;
        for (float& v : block) v = Next(lo, hi);
        return block;
    }

private:
    uint32_t state_;
};

// Where a reference rounds its states. AsBuilt follows the filters; Swapped
// rounds every carried state each frame and carries every rounded one, the
// mistake a filter makes when it stores its history at the wrong place. A
// signal that cannot tell the two apart does not test the rounding.
enum class Rounding { AsBuilt, Swapped };

// A state that the filter carries through the block: rounded per frame only
// in the swapped reference.
double Carried(double v, Rounding r) { return r == Rounding::Swapped ? D(F(v)) : v; }
// A state that the filter rounds every frame: carried in the swapped one.
double PerFrame(double v, Rounding r) { return r == Rounding::Swapped ? v : D(F(v)); }

// ---- References -----------------------------------------------------------------

struct BiquadReference {
    // Has to stay the first member, because the tests build the mistaken twin by aggregate
    // initialization as swapped{Rounding::Swapped}.
    Rounding rounding = Rounding::AsBuilt;
    // History between blocks, held in single precision and starting at rest. Inside a block the
    // output history lives in double precision instead, so a block boundary is where its low bits
    // are lost.
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // c: A0, A1, A2, B1, B2 as stored (already clipped).
    Block Run(const float (&c)[5], const Block& in) {
        Block out;
        // Widened copies carry the output history through the block. Using the float members
        // directly in the loop would round the feedback each frame, which is what the swapped
        // reference does on purpose.
        double y1d = y1, y2d = y2;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            // The terms are added from left to right and the sum is doubled last, so A0 0.5 with
            // the other coefficients at 0 passes the input unchanged. Regrouping the additions can
            // change the last bits, and BiquadSumsItsTermsInTheirOrder relies on that.
            const double y = Carried(
                2.0 * (D(c[0]) * in[i] + D(c[1]) * x1 + D(c[2]) * x2 - D(c[3]) * y1d - D(c[4]) * y2d), rounding);
            out[i] = F(y);
            // The older sample moves first; storing the new input into x1 before this would lose
            // the sample x2 needs.
            x2 = x1;
            x1 = in[i];
            y2d = y1d;
            y1d = y;
        }
        // The one place where the output history is rounded in the AsBuilt reference. The next
        // block starts from these shorter values.
        y1 = F(y1d);
        y2 = F(y2d);
        return out;
    }
};

// Computes y = a0 * x - b1 * y1, so the pole lies at -b1: a B1 of -0.3 puts it at 0.3. Unlike the
// biquad, nothing is doubled or clipped.
struct OnePoleReference {
    Rounding rounding = Rounding::AsBuilt;
    float y1 = 0;
    // Both coefficients come as blocks and are read at the same frame as the input. A caller with
    // fixed coefficients passes constant blocks.
    Block Run(const Block& a0, const Block& b1, const Block& in) {
        Block out;
        double y1d = y1;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            const double y = Carried(D(a0[i]) * in[i] - D(b1[i]) * y1d, rounding);
            out[i] = F(y);
            y1d = y;
        }
        y1 = F(y1d);
        return out;
    }
};

// Its coefficients are single values that hold for a whole block, so a change can take effect only
// between calls. The input history is made of samples already in single precision; the rounding
// choice concerns y1 alone.
struct OnePoleOneZeroReference {
    Rounding rounding = Rounding::AsBuilt;
    float x1 = 0, y1 = 0;
    Block Run(float a0, float a1, float b1, const Block& in) {
        Block out;
        double y1d = y1;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            const double y = Carried(D(a0) * in[i] + D(a1) * x1 - D(b1) * y1d, rounding);
            out[i] = F(y);
            x1 = in[i];
            y1d = y;
        }
        y1 = F(y1d);
        return out;
    }
};

// Has no rounding member because there is no feedback: its one state is the previous input,
// already in single precision, so rounding it again would change nothing.
struct OneZeroReference {
    float x1 = 0;
    Block Run(const Block& a0, const Block& a1, const Block& in) {
        Block out;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            // At the first frame of a fresh filter x1 is 0, so only the a0 term counts. At the
            // first frame of a later block x1 is the last input of the block before.
            out[i] = F(D(a0[i]) * in[i] + D(a1[i]) * x1);
            x1 = in[i];
        }
        return out;
    }
};

// Computes y = a0 * x - b1 * y1 - b2 * y2 with plain coefficients, without the doubling of the
// biquad. For complex poles b2 is the square of the pole radius: 0.81 means radius 0.9.
struct TwoPoleReference {
    Rounding rounding = Rounding::AsBuilt;
    float y1 = 0, y2 = 0;
    Block Run(float a0, float b1, float b2, const Block& in) {
        Block out;
        double y1d = y1, y2d = y2;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            const double y = Carried(D(a0) * in[i] - D(b1) * y1d - D(b2) * y2d, rounding);
            out[i] = F(y);
            // Shift the older output first, or y2d would receive the new output and the filter
            // would lose one frame of delay.
            y2d = y1d;
            y1d = y;
        }
        y1 = F(y1d);
        y2 = F(y2d);
        return out;
    }
};

double ClipSigned(double x) { return !(x >= -1.0) ? -1.0 : (x > 1.0 ? 1.0 : x); }

// The two states are treated differently: low is carried in double precision through the block,
// while band is rounded each frame. Swapping the two treatments gives the mistaken twin. The order
// of the steps in the loop is part of the result, since each step reads what the one before it
// wrote.
struct StateVariableReference {
    Rounding rounding = Rounding::AsBuilt;
    float low = 0, band = 0;
    struct Outputs {
        Block lowpass, bandpass, highpass, output;
    };
    // Advances the states by one block and returns the four outputs together. Call it once per
    // block and keep the result; a second call to fetch another output would move the reference
    // ahead of the unit.
    Outputs Run(const Block& in, const Block& f, const Block& amplitude, const Block& damping) {
        Outputs out;
        double lowd = low, bandd = band;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            // The lowpass moves first, using the bandpass of the previous frame. The clipped value
            // becomes the state, so the clip also affects later frames and not just the output.
            lowd = Carried(ClipSigned(lowd + D(f[i]) * bandd), rounding);
            out.lowpass[i] = F(lowd);
            // Scales the double precision state, not the lowpass sample that was just rounded;
            // multiplying the rounded one could differ in the last bit.
            out.output[i] = F(D(amplitude[i]) * lowd);
            // Combines the new lowpass with the old bandpass. It is neither clipped nor kept as a
            // state.
            const double high = in[i] - D(damping[i]) * bandd - lowd;
            out.highpass[i] = F(high);
            // Uses the highpass in double precision, before its rounding for the output, and then
            // rounds the sum so that the next frame starts from single precision.
            bandd = PerFrame(bandd + D(f[i]) * high, rounding);
            out.bandpass[i] = F(bandd);
        }
        low = F(lowd);
        band = F(bandd);
        return out;
    }
};

// A mass with a position and a velocity: velocity is carried in double precision through the block
// and position is rounded each frame. There is no amplitude parameter, since the unit is expected
// to ignore its own.
struct SpringMassReference {
    Rounding rounding = Rounding::AsBuilt;
    float position = 0, velocity = 0;
    Block Run(const Block& in, const Block& k, const Block& d) {
        Block out;
        double p = position, v = velocity;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            // Spring, friction and input act on the velocity in this order, and friction already
            // sees the velocity the spring has changed. With k 0.01, d 0 and an impulse of 1,
            // frame 0 gives v = 1 and p = 1; frame 1 gives v = 1 - 0.01 = 0.99 and p = 1.99.
            v = v - D(k[i]) * p;
            v = v - D(d[i]) * v;
            v = Carried(v + in[i], rounding);
            // Position moves by the velocity just updated, which is why an input reaches the
            // output in the same frame.
            p = PerFrame(p + v, rounding);
            out[i] = F(p);
        }
        position = F(p);
        velocity = F(v);
        return out;
    }
};

// ---- Fixture ---------------------------------------------------------------------

class Filters : public EngineTest {
protected:
    // Expects `actual` to be `expected` bit for bit; true when `other`, what
    // a plausible mistake would give, differs from it somewhere, so that the
    // case can tell the two apart.
    static bool ExpectTellingApart(const Block& actual, const Block& expected, const Block& other, const char* what) {
        // Non-fatal checks, so one run reports each differing frame of the block instead of the
        // first alone.
        for (int i = 0; i < ZORV_BLOCK; ++i) EXPECT_TRUE(SameBits(actual[i], expected[i])) << what << ", frame " << i;
        // One block may well round the same way in both references. Callers therefore collect this
        // result over their whole run and require at least one difference.
        return Differs(actual, other);
    }
};

// ---- Each kind against its reference ---------------------------------------------

TEST_F(Filters, BiquadFollowsItsDoubledDifferenceEquation) {
    StartNonRealTime();
    const int32_t unit = Create(ZORV_UNIT_FILTER_BIQUAD);
    // Stable sets (poles inside the unit circle once doubled); the last one
    // asks for 1.5 and -3 and gets them clipped.
    const float sets[][5] = {
        {0.3f, -0.2f, 0.1f, -0.6f, 0.4f},
        {0.45f, 0.15f, -0.05f, -0.45f, 0.2f},
        {1.5f, -0.7f, 0.33f, -3.0f, 0.49f},
    };
    // What the ports should hold after the clip to -1..1: 1.5 becomes 1, -3 becomes -1 and the
    // rest stay. The reference does not clip, so it has to be run with these values and not with
    // the requested ones.
    const float stored[][5] = {
        {0.3f, -0.2f, 0.1f, -0.6f, 0.4f},
        {0.45f, 0.15f, -0.05f, -0.45f, 0.2f},
        {1.0f, -0.7f, 0.33f, -1.0f, 0.49f},
    };
    // The order must match the rows above and the c array of BiquadReference::Run.
    const uint32_t ids[5] = {ZORV_PORT_A0, ZORV_PORT_A1, ZORV_PORT_A2, ZORV_PORT_B1, ZORV_PORT_B2};
    // The references live across the coefficient sets, as the unit does. History from one set thus
    // flows into the next, and a unit that cleared it on a coefficient change would fail.
    BiquadReference reference, swapped{Rounding::Swapped};
    Signal signal(7);
    bool told = false;
    for (int set = 0; set < 3; ++set) {
        for (int c = 0; c < 5; ++c) {
            // Applied before the blocks of the set are computed; reading the value back checks the
            // clip separately from the audio.
            ApplyNow(unit, ids[c], 0, sets[set][c]);
            EXPECT_EQ(VariableValue(unit, ids[c]), stored[set][c]);
        }
        const double scale = set == 2 ? 0.1 : 1.0;  // the last set rings loudly
        for (int block = 0; block < 12; ++block) {
            SCOPED_TRACE(::testing::Message() << "set " << set << ", block " << block);
            const Block x = signal.NextBlock(-scale, scale);
            Feed(unit, ZORV_PORT_INPUT, x);
            ComputeBlock(unit);
            // The |= evaluates its right side even when told is already true. A short-circuiting
            // || would skip the comparison and leave the references behind the unit.
            told |= ExpectTellingApart(OutputBlock(unit, ZORV_PORT_OUTPUT), reference.Run(stored[set], x),
                                       swapped.Run(stored[set], x), "Output");
        }
    }
    // Without this check, a signal that rounds alike either way would let a unit with misplaced
    // rounding pass.
    EXPECT_TRUE(told) << "the signal never showed where the output history is rounded";
}

// Terms whose sum depends on the order of the additions: a tiny last term
// survives only when the two large ones cancel first.
TEST_F(Filters, BiquadSumsItsTermsInTheirOrder) {
    StartNonRealTime();
    // At 2^-30 the square is 2^-60, below half of the last bit of 0.5 in double precision. Adding
    // it to 0.5 leaves 0.5, which is what makes the order of the additions visible.
    const float tiny = std::ldexp(1.0f, -30);
    const float expected = std::ldexp(1.0f, -59);  // 2 * 2^-60
    {
        SCOPED_TRACE("the input terms");
        const int32_t unit = Create(ZORV_UNIT_FILTER_BIQUAD);
        ApplyNow(unit, ZORV_PORT_A0, 0, 0.5f);
        ApplyNow(unit, ZORV_PORT_A1, 0, -0.5f);
        ApplyNow(unit, ZORV_PORT_A2, 0, tiny);
        // The tiny first input meets A2 two frames later, when both large inputs are 1. Adding the
        // A1 and A2 terms first would absorb 2^-60 into -0.5 and give 0 at that frame.
        Feed(unit, ZORV_PORT_INPUT, {tiny, 1, 1, 1, 1, 1, 1, 1});
        ComputeBlock(unit);
        const Block out = OutputBlock(unit, ZORV_PORT_OUTPUT);
        EXPECT_TRUE(SameBits(out[0], tiny));
        // In single precision 1 - 2^-30 rounds to 1 on both sides of this comparison.
        EXPECT_TRUE(SameBits(out[1], 1.0f - tiny));
        EXPECT_TRUE(SameBits(out[2], expected));  // 0.5 - 0.5 + 2^-60
        EXPECT_TRUE(SameBits(out[3], 2.0f * tiny));
    }
    {
        SCOPED_TRACE("the output terms");
        const int32_t unit = Create(ZORV_UNIT_FILTER_BIQUAD);
        ApplyNow(unit, ZORV_PORT_A0, 0, 0.5f);  // a plain copy while B1 and B2 are 0
        // Loads the output history by playing it through: the last two outputs become -2^-30 and
        // 1. B1 and B2 must still be 0 here, or feedback would alter the values being stored.
        Feed(unit, ZORV_PORT_INPUT, {0, 0, 0, 0, 0, 0, -tiny, 1});
        ComputeBlock(unit);
        ApplyNow(unit, ZORV_PORT_B1, 0, 0.5f);
        ApplyNow(unit, ZORV_PORT_B2, 0, tiny);
        Feed(unit, ZORV_PORT_INPUT, Constant(1.0f));
        ComputeBlock(unit);
        EXPECT_TRUE(SameBits(OutputBlock(unit, ZORV_PORT_OUTPUT)[0], expected));  // 0.5 - 0.5 * 1 - 2^-30 * -2^-30
    }
}

TEST_F(Filters, OnePoleTakesItsCoefficientsFrameByFrame) {
    StartNonRealTime();
    const int32_t unit = Create(ZORV_UNIT_FILTER_ONE_POLE);
    // B1 below stays between -0.97 and 0.5, so the feedback factor remains under 1 in size at each
    // frame and the output stays bounded over the 40 blocks.
    OnePoleReference reference, swapped{Rounding::Swapped};
    Signal signal(11);
    bool told = false;
    for (int block = 0; block < 40; ++block) {
        SCOPED_TRACE(::testing::Message() << "block " << block);
        // The inputs and coefficients are drawn in a fixed order, and new values at each frame
        // would expose a unit that reads a coefficient once per block.
        const Block x = signal.NextBlock(-1.0, 1.0);
        const Block a0 = signal.NextBlock(0.2, 0.8);
        const Block b1 = signal.NextBlock(-0.97, 0.5);
        Feed(unit, ZORV_PORT_INPUT, x);
        Feed(unit, ZORV_PORT_A0, a0);
        Feed(unit, ZORV_PORT_B1, b1);
        ComputeBlock(unit);
        told |= ExpectTellingApart(OutputBlock(unit, ZORV_PORT_OUTPUT), reference.Run(a0, b1, x),
                                   swapped.Run(a0, b1, x), "Output");
    }
    EXPECT_TRUE(told) << "the signal never showed where the output history is rounded";
}

TEST_F(Filters, OnePoleOneZeroFollowsItsDifferenceEquation) {
    StartNonRealTime();
    const int32_t unit = Create(ZORV_UNIT_FILTER_ONE_POLE_ONE_ZERO);
    // Plain coefficients: 1.7 and -1.3 are kept as set.
    const float sets[][3] = {{0.7f, -0.35f, -0.8f}, {1.7f, -1.3f, 0.6f}, {0.25f, 0.5f, -0.99f}};
    OnePoleOneZeroReference reference, swapped{Rounding::Swapped};
    Signal signal(13);
    bool told = false;
    // The unit and both references keep running through the sets without a reset, which also tests
    // changing coefficients while the history is not empty.
    for (const auto& set : sets) {
        ApplyNow(unit, ZORV_PORT_A0, 0, set[0]);
        ApplyNow(unit, ZORV_PORT_A1, 0, set[1]);
        ApplyNow(unit, ZORV_PORT_B1, 0, set[2]);
        EXPECT_EQ(VariableValue(unit, ZORV_PORT_A0), set[0]);
        EXPECT_EQ(VariableValue(unit, ZORV_PORT_A1), set[1]);
        EXPECT_EQ(VariableValue(unit, ZORV_PORT_B1), set[2]);
        for (int block = 0; block < 12; ++block) {
            SCOPED_TRACE(::testing::Message() << "A0 " << set[0] << ", block " << block);
            const Block x = signal.NextBlock(-1.0, 1.0);
            Feed(unit, ZORV_PORT_INPUT, x);
            ComputeBlock(unit);
            told |= ExpectTellingApart(OutputBlock(unit, ZORV_PORT_OUTPUT), reference.Run(set[0], set[1], set[2], x),
                                       swapped.Run(set[0], set[1], set[2], x), "Output");
        }
    }
    EXPECT_TRUE(told) << "the signal never showed where the output history is rounded";
}

TEST_F(Filters, OneZeroTakesItsCoefficientsFrameByFrame) {
    StartNonRealTime();
    const int32_t unit = Create(ZORV_UNIT_FILTER_ONE_ZERO);
    OneZeroReference reference;
    Signal signal(17);
    for (int block = 0; block < 20; ++block) {
        SCOPED_TRACE(::testing::Message() << "block " << block);
        const Block x = signal.NextBlock(-1.0, 1.0);
        // Coefficients reach 1.5 in size, beyond the biquad's clip, so a clip on these ports would
        // show.
        const Block a0 = signal.NextBlock(-1.5, 1.5);
        const Block a1 = signal.NextBlock(-1.5, 1.5);
        Feed(unit, ZORV_PORT_INPUT, x);
        Feed(unit, ZORV_PORT_A0, a0);
        Feed(unit, ZORV_PORT_A1, a1);
        ComputeBlock(unit);
        const Block expected = reference.Run(a0, a1, x);
        // The expected block stands in for the alternative too, and the result is ignored: without
        // feedback there is no second place to round.
        ExpectTellingApart(OutputBlock(unit, ZORV_PORT_OUTPUT), expected, expected, "Output");
    }
}

TEST_F(Filters, TwoPoleFollowsItsDifferenceEquation) {
    StartNonRealTime();
    const int32_t unit = Create(ZORV_UNIT_FILTER_TWO_POLE);
    // Resonators of pole radius 0.9 and 0.95; the last asks for unclipped values.
    const float sets[][3] = {{0.25f, -1.6f, 0.81f}, {0.05f, -1.2f, 0.9025f}, {1.3f, 1.1f, 0.3f}};
    TwoPoleReference reference, swapped{Rounding::Swapped};
    Signal signal(19);
    bool told = false;
    for (const auto& set : sets) {
        ApplyNow(unit, ZORV_PORT_A0, 0, set[0]);
        ApplyNow(unit, ZORV_PORT_B1, 0, set[1]);
        ApplyNow(unit, ZORV_PORT_B2, 0, set[2]);
        // The third set matters here: 1.1 has to come back as 1.1, where a biquad port would hold
        // 1.
        EXPECT_EQ(VariableValue(unit, ZORV_PORT_B1), set[1]);
        for (int block = 0; block < 12; ++block) {
            SCOPED_TRACE(::testing::Message() << "B1 " << set[1] << ", block " << block);
            const Block x = signal.NextBlock(-1.0, 1.0);
            Feed(unit, ZORV_PORT_INPUT, x);
            ComputeBlock(unit);
            told |= ExpectTellingApart(OutputBlock(unit, ZORV_PORT_OUTPUT), reference.Run(set[0], set[1], set[2], x),
                                       swapped.Run(set[0], set[1], set[2], x), "Output");
        }
    }
    EXPECT_TRUE(told) << "the signal never showed where the output history is rounded";
}

TEST_F(Filters, StateVariableComputesItsFourOutputs) {
    StartNonRealTime();
    const int32_t unit = Create(ZORV_UNIT_FILTER_STATE_VARIABLE);
    StateVariableReference reference, swapped{Rounding::Swapped};
    Signal signal(23);
    bool told = false;
    for (int block = 0; block < 60; ++block) {
        SCOPED_TRACE(::testing::Message() << "block " << block);
        // Low damping in the second half rings the lowpass into its clip.
        const bool ringing = block >= 30;
        const Block x = signal.NextBlock(-1.0, 1.0);
        // Both branches draw exactly one block, so the switch to ringing changes the ranges but
        // not how many values each block consumes.
        const Block f = ringing ? signal.NextBlock(0.05, 0.07) : signal.NextBlock(0.02, 0.6);
        const Block a = signal.NextBlock(-1.0, 1.0);
        const Block d = ringing ? signal.NextBlock(0.0, 0.02) : signal.NextBlock(0.05, 1.0);
        Feed(unit, ZORV_PORT_INPUT, x);
        Feed(unit, ZORV_PORT_FREQUENCY, f);
        Feed(unit, ZORV_PORT_AMPLITUDE, a);
        Feed(unit, ZORV_PORT_DAMPING, d);
        ComputeBlock(unit);
        // Run once per block and shared by the four comparisons below, since each run advances the
        // reference's states.
        const StateVariableReference::Outputs expected = reference.Run(x, f, a, d);
        const StateVariableReference::Outputs other = swapped.Run(x, f, a, d);
        told |= ExpectTellingApart(OutputBlock(unit, ZORV_PORT_LOWPASS), expected.lowpass, other.lowpass, "Lowpass");
        // Checked in addition to the lowpass because this state is the one rounded per frame,
        // where the swapped reference keeps the extra bits.
        told |=
            ExpectTellingApart(OutputBlock(unit, ZORV_PORT_BANDPASS), expected.bandpass, other.bandpass, "Bandpass");
        told |=
            ExpectTellingApart(OutputBlock(unit, ZORV_PORT_HIGHPASS), expected.highpass, other.highpass, "Highpass");
        told |= ExpectTellingApart(OutputBlock(unit, ZORV_PORT_OUTPUT), expected.output, other.output, "Output");
    }
    EXPECT_TRUE(told) << "the signal never showed where the states are rounded";
}

TEST_F(Filters, SpringMassFollowsItsForceAndIgnoresItsAmplitude) {
    StartNonRealTime();
    const int32_t unit = Create(ZORV_UNIT_FILTER_SPRING_MASS);
    // The reference knows nothing of amplitude, so a unit that scaled by this 0.25 would come out
    // four times too small and fail the first block.
    ApplyNow(unit, ZORV_PORT_AMPLITUDE, 0, 0.25f);
    SpringMassReference reference, swapped{Rounding::Swapped};
    Signal signal(29);
    bool told = false;
    for (int block = 0; block < 40; ++block) {
        SCOPED_TRACE(::testing::Message() << "block " << block);
        const Block x = signal.NextBlock(-0.01, 0.01);
        // Stiffness and friction change at each frame; friction from 0 to 0.02 keeps the damping
        // light, so the mass continues to carry its earlier motion.
        const Block k = signal.NextBlock(0.005, 0.05);
        const Block d = signal.NextBlock(0.0, 0.02);
        Feed(unit, ZORV_PORT_INPUT, x);
        Feed(unit, ZORV_PORT_STIFFNESS, k);
        Feed(unit, ZORV_PORT_FRICTION, d);
        ComputeBlock(unit);
        told |= ExpectTellingApart(OutputBlock(unit, ZORV_PORT_OUTPUT), reference.Run(x, k, d), swapped.Run(x, k, d),
                                   "Output");
    }
    EXPECT_TRUE(told) << "the signal never showed where the states are rounded";
}

// ---- Responses with closed forms ---------------------------------------------------

struct Setting {
    // Applied to part 0 of this port before the first block is computed.
    uint32_t port;
    float value;
};

// One response to check. Ports missing from settings keep their defaults, and two of the cases use
// an empty list to test exactly those defaults.
struct ImpulseCase {
    const char* name;
    uint32_t type;
    std::vector<Setting> settings;
    float impulse;                        // Input at frame 0; 0 after it
    std::function<double(int)> response;  // output at frame n
    double tolerance;                     // 0: exact
};

// An integer exponent keeps this defined for a negative base, as in the case with poles at +-0.5i:
// at n = 4 it gives (-0.25)^2 = 0.0625.
double PowerOf(double base, int n) { return std::pow(base, n); }

TEST_F(Filters, ImpulseResponsesMatchTheirClosedForms) {
    StartNonRealTime();
    // Cases with tolerance 0 use coefficients that are short binary fractions, so no rounding gets
    // in the way. For the one pole, one zero case frame 0 gives 0.5, frame 1 gives 0.5 * 1 + 0.5 *
    // 0.5 = 0.75, and each later frame halves it. The one pole defaults 0.6 and 0.3 have no exact
    // binary form and need a tolerance, as do the sine and cosine of the last case.
    const ImpulseCase cases[] = {
        {"biquad, A0 0.5 alone passes its input", ZORV_UNIT_FILTER_BIQUAD, {{ZORV_PORT_A0, 0.5f}}, 0.8125f,
         [](int n) { return n == 0 ? 0.8125 : 0.0; }, 0},
        {"biquad, all coefficients 0", ZORV_UNIT_FILTER_BIQUAD, {}, 1.0f, [](int) { return 0.0; }, 0},
        {"biquad, A0 1.5 is clipped to a gain of 2", ZORV_UNIT_FILTER_BIQUAD, {{ZORV_PORT_A0, 1.5f}}, 0.375f,
         [](int n) { return n == 0 ? 0.75 : 0.0; }, 0},
        {"biquad, zeros only", ZORV_UNIT_FILTER_BIQUAD,
         {{ZORV_PORT_A0, 0.5f}, {ZORV_PORT_A1, 0.25f}, {ZORV_PORT_A2, -0.5f}}, 1.0f,
         [](int n) { return n == 0 ? 1.0 : n == 1 ? 0.5 : n == 2 ? -1.0 : 0.0; }, 0},
        {"biquad, one pole at 0.5", ZORV_UNIT_FILTER_BIQUAD, {{ZORV_PORT_A0, 0.5f}, {ZORV_PORT_B1, -0.25f}}, 1.0f,
         [](int n) { return PowerOf(0.5, n); }, 0},
        {"biquad, poles at +-0.5i", ZORV_UNIT_FILTER_BIQUAD, {{ZORV_PORT_A0, 0.5f}, {ZORV_PORT_B2, 0.125f}}, 1.0f,
         [](int n) { return n % 2 != 0 ? 0.0 : PowerOf(-0.25, n / 2); }, 0},
        {"one pole with its defaults", ZORV_UNIT_FILTER_ONE_POLE, {}, 1.0f,
         [](int n) { return 0.6 * PowerOf(0.3, n); }, 1e-7},
        {"one pole, one zero", ZORV_UNIT_FILTER_ONE_POLE_ONE_ZERO,
         {{ZORV_PORT_A0, 0.5f}, {ZORV_PORT_A1, 0.5f}, {ZORV_PORT_B1, -0.5f}}, 1.0f,
         [](int n) { return n == 0 ? 0.5 : 0.75 * PowerOf(0.5, n - 1); }, 0},
        {"one zero with its defaults", ZORV_UNIT_FILTER_ONE_ZERO, {}, 1.0f,
         [](int n) { return n < 2 ? 0.5 : 0.0; }, 0},
        {"two poles at radius sqrt(0.5), angle pi/4", ZORV_UNIT_FILTER_TWO_POLE,
         {{ZORV_PORT_A0, 1.0f}, {ZORV_PORT_B1, -1.0f}, {ZORV_PORT_B2, 0.5f}}, 1.0f,
         [](int n) { return PowerOf(std::sqrt(0.5), n) * (std::cos(n * kPi / 4) + std::sin(n * kPi / 4)); }, 1e-12},
    };
    for (const ImpulseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new unit per case, because history left by an earlier one would be added to the
        // response.
        const int32_t unit = Create(c.type);
        for (const Setting& s : c.settings) ApplyNow(unit, s.port, 0, s.value);
        for (int block = 0; block < 8; ++block) {
            Block x{};
            // The impulse belongs to the first block only; the later blocks feed zeros explicitly
            // so that the impulse is not repeated.
            if (block == 0) x[0] = c.impulse;
            Feed(unit, ZORV_PORT_INPUT, x);
            ComputeBlock(unit);
            const Block out = OutputBlock(unit, ZORV_PORT_OUTPUT);
            for (int i = 0; i < ZORV_BLOCK; ++i) {
                // Counts frames since the impulse across block boundaries, which also checks that
                // the history survives from one block to the next.
                const int n = block * ZORV_BLOCK + i;
                if (c.tolerance == 0) {
                    // This comparison treats 0 and -0 as equal, so the sign of a silent frame does
                    // not matter here.
                    EXPECT_EQ(out[i], F(c.response(n))) << "frame " << n;
                } else {
                    EXPECT_NEAR(out[i], c.response(n), c.tolerance) << "frame " << n;
                }
            }
        }
        EXPECT_EQ(Zorv_Delete(unit), 0);
    }
}

TEST_F(Filters, DefaultsGiveTheirSteadyStateGains) {
    StartNonRealTime();
    const int32_t onePole = Create(ZORV_UNIT_FILTER_ONE_POLE);
    const int32_t oneZero = Create(ZORV_UNIT_FILTER_ONE_ZERO);
    const int32_t alternating = Create(ZORV_UNIT_FILTER_ONE_ZERO);
    const float c = 0.7f;
    Block plusMinus;
    // A block holds an even number of frames, so the alternation continues unbroken when the same
    // block is fed again.
    for (int i = 0; i < ZORV_BLOCK; ++i) plusMinus[i] = i % 2 == 0 ? 1.0f : -1.0f;
    for (int block = 0; block < 10; ++block) {
        SCOPED_TRACE(::testing::Message() << "block " << block);
        Feed(onePole, ZORV_PORT_INPUT, Constant(c));
        Feed(oneZero, ZORV_PORT_INPUT, Constant(c));
        Feed(alternating, ZORV_PORT_INPUT, plusMinus);
        ComputeBlock(onePole);
        ComputeBlock(oneZero);
        ComputeBlock(alternating);
        const Block averaged = OutputBlock(oneZero, ZORV_PORT_OUTPUT);
        const Block cancelled = OutputBlock(alternating, ZORV_PORT_OUTPUT);
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            // Only the very first frame sees the initial history of 0. There the two-point average
            // gives half of the input: 0.35 for the constant and 0.5 for the alternating signal.
            // From then on it gives the constant itself, or 0.
            const bool first = block == 0 && i == 0;
            EXPECT_EQ(averaged[i], first ? F(0.5 * c) : c) << "frame " << i;
            EXPECT_EQ(cancelled[i], first ? 0.5f : 0.0f) << "frame " << i;
        }
    }
    // 0.6 / 0.7 of the constant, reached to float precision within 80 frames.
    for (float v : OutputBlock(onePole, ZORV_PORT_OUTPUT)) EXPECT_NEAR(v, 0.6 / 0.7 * c, 1e-6);
}

TEST_F(Filters, StateVariablePassesAConstantThroughItsLowpassOnly) {
    StartNonRealTime();
    const int32_t unit = Create(ZORV_UNIT_FILTER_STATE_VARIABLE);
    ApplyNow(unit, ZORV_PORT_INPUT, 0, 0.5f);
    ApplyNow(unit, ZORV_PORT_DAMPING, 0, 0.7f);
    ApplyNow(unit, ZORV_PORT_FREQUENCY, 0, 2000.0f);
    // At rest the bandpass can stop changing only when the highpass is 0, and the lowpass only
    // when the bandpass is 0. What remains of the highpass equation is lowpass = input, whatever
    // the damping.
    for (int block = 0; block < 200; ++block) ComputeBlock(unit);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        EXPECT_NEAR(OutputBlock(unit, ZORV_PORT_LOWPASS)[i], 0.5, 1e-6);
        // Amplitude was not set, so its default is expected to be full scale. It applies to this
        // output and leaves the lowpass port unscaled.
        EXPECT_NEAR(OutputBlock(unit, ZORV_PORT_OUTPUT)[i], 0.5 * D(kFullScale), 1e-6);
        EXPECT_NEAR(OutputBlock(unit, ZORV_PORT_BANDPASS)[i], 0.0, 1e-6);
        EXPECT_NEAR(OutputBlock(unit, ZORV_PORT_HIGHPASS)[i], 0.0, 1e-6);
    }
}

TEST_F(Filters, StateVariableClipsOnlyItsLowpassWhenItRings) {
    StartNonRealTime();
    const int32_t unit = Create(ZORV_UNIT_FILTER_STATE_VARIABLE);  // 440 Hz
    ApplyNow(unit, ZORV_PORT_DAMPING, 0, 0.02f);
    StateVariableReference reference;
    // Constant blocks equal to what the ports should hold. The frequency goes through the same
    // conversion as the port, so this assumes that the engine was started at 44100 frames a
    // second.
    const Block a = Constant(kFullScale), f = Constant(FilterCoefficient(440.0, 44100.0)), d = Constant(0.02f);
    double lowest = 0, highest = 0, band = 0, high = 0;
    int clipped = 0;
    for (int block = 0; block < 400; ++block) {
        // A full-scale square wave at the filter's frequency, 50 frames a half.
        const float level = (block * ZORV_BLOCK / 50) % 2 == 0 ? 1.0f : -1.0f;
        Feed(unit, ZORV_PORT_INPUT, Constant(level));
        ComputeBlock(unit);
        const StateVariableReference::Outputs expected = reference.Run(Constant(level), f, a, d);
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            const float low = OutputBlock(unit, ZORV_PORT_LOWPASS)[i];
            // Fatal, because after one wrong state the following frames would differ as well and
            // flood the report.
            ASSERT_TRUE(SameBits(low, expected.lowpass[i])) << "block " << block << ", frame " << i;
            lowest = std::min(lowest, D(low));
            highest = std::max(highest, D(low));
            // An exact comparison works because the clip assigns exactly 1 or -1.
            clipped += std::fabs(low) == 1.0f ? 1 : 0;
            band = std::max(band, std::fabs(D(OutputBlock(unit, ZORV_PORT_BANDPASS)[i])));
            high = std::max(high, std::fabs(D(OutputBlock(unit, ZORV_PORT_HIGHPASS)[i])));
        }
    }
    EXPECT_GE(lowest, -1.0);
    EXPECT_LE(highest, 1.0);
    EXPECT_GT(clipped, 0) << "the drive never reached the clip";
    // Bandpass and highpass have to exceed 1, which shows that the limit applies to the lowpass
    // and not to the other two.
    EXPECT_GT(band, 1.0);
    EXPECT_GT(high, 1.0);
}

TEST_F(Filters, StateVariableCreatedBeforeTheFirstStartHasNoFrequency) {
    // The frame rate is still 0 when the default 440 Hz is converted.
    const int32_t unit = Create(ZORV_UNIT_FILTER_STATE_VARIABLE);
    ASSERT_GT(unit, 0);
    // With a coefficient of 0 neither state can move: low and band both add 0 times something. The
    // highpass is then the input minus two zeros, which is what the loop below expects bit for
    // bit.
    EXPECT_EQ(Zorv_GetPort(unit, ZORV_PORT_FREQUENCY, 0), 0.0);
    Signal signal(31);
    for (int block = 0; block < 4; ++block) {
        const Block x = signal.NextBlock(-1.0, 1.0);
        Feed(unit, ZORV_PORT_INPUT, x);
        ComputeBlock(unit);
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            SCOPED_TRACE(::testing::Message() << "block " << block << ", frame " << i);
            EXPECT_TRUE(SameBits(OutputBlock(unit, ZORV_PORT_LOWPASS)[i], 0.0f));
            EXPECT_TRUE(SameBits(OutputBlock(unit, ZORV_PORT_BANDPASS)[i], 0.0f));
            EXPECT_TRUE(SameBits(OutputBlock(unit, ZORV_PORT_HIGHPASS)[i], x[i]));
        }
        // Leaves after the first failing block; the expectations are the same for each block, so
        // more of them would add nothing.
        if (HasFailure()) break;  // one block shows it
    }
    // Set again once the engine runs, the frequency takes effect.
    StartNonRealTime(ZORV_START_NON_REAL_TIME, 44100.0);
    ApplyNow(unit, ZORV_PORT_FREQUENCY, 0, 440.0f);
    EXPECT_EQ(Zorv_GetPort(unit, ZORV_PORT_FREQUENCY, 0), D(FilterCoefficient(440.0, 44100.0)));
    // A number worked out apart from the helper: 2 * sin(pi * 440 / 44100) is about 0.06268. The
    // check above uses the helper on its expected side and could not reveal a mistake in the
    // helper's formula.
    EXPECT_NEAR(FilterCoefficient(440.0, 44100.0), 0.06268, 5e-6);
    Feed(unit, ZORV_PORT_INPUT, Constant(0.5f));
    ComputeBlock(unit);
    ComputeBlock(unit);
    // Any positive lowpass proves that the coefficient is no longer 0, since before this the state
    // could not leave 0.
    EXPECT_GT(OutputBlock(unit, ZORV_PORT_LOWPASS)[7], 0.0f);
}

// The mass rings at acos(1 - k/2) radians a frame, close to sqrt(k) for a
// soft spring, and its amplitude decays by sqrt(1 - d) a frame.
TEST_F(Filters, SpringMassRingsNearSqrtStiffnessAndDecays) {
    StartNonRealTime();
    struct RingCase {
        float k, d;
    };
    // The two cases without friction must keep their amplitude; the third must lose it at the
    // expected rate.
    for (const RingCase c : {RingCase{0.01f, 0.0f}, RingCase{0.04f, 0.0f}, RingCase{0.01f, 0.01f}}) {
        SCOPED_TRACE(::testing::Message() << "k " << c.k << ", d " << c.d);
        const int32_t unit = Create(ZORV_UNIT_FILTER_SPRING_MASS);
        ApplyNow(unit, ZORV_PORT_STIFFNESS, 0, c.k);
        ApplyNow(unit, ZORV_PORT_FRICTION, 0, c.d);
        std::vector<double> position;
        for (int block = 0; block < 100; ++block) {
            Block x{};
            if (block == 0) x[0] = 1.0f;
            // The impulse sets the mass moving at frame 0, and zeros afterwards let it ring freely
            // for the remaining blocks.
            Feed(unit, ZORV_PORT_INPUT, x);
            ComputeBlock(unit);
            for (float v : OutputBlock(unit, ZORV_PORT_OUTPUT)) position.push_back(v);
        }
        ASSERT_EQ(position[0], 1.0);  // the impulse moves the mass at once
        std::vector<size_t> crossings;
        for (size_t n = 1; n < position.size(); ++n) {
            // Records the first frame on the other side of zero. An exact 0 counts with the
            // negative side, so touching zero gives no double crossing when the sign then changes.
            if ((position[n - 1] > 0) != (position[n] > 0)) crossings.push_back(n);
        }
        // The indices up to crossings[3] are used below, so fewer than four must end the test
        // here.
        ASSERT_GE(crossings.size(), 4u);
        // Averaging over the whole run spreads the error of placing crossings on whole frames. For
        // k 0.01 the spacing is about 31.4 frames.
        const double perCrossing = D(crossings.back() - crossings.front()) / D(crossings.size() - 1);
        // Two neighbouring crossings are half a period, or pi radians, apart.
        const double omega = kPi / perCrossing;
        EXPECT_NEAR(omega, std::acos(1.0 - 0.5 * c.k), 0.002);
        EXPECT_NEAR(omega, std::sqrt(c.k), 0.01 * std::sqrt(c.k));
        // The amplitude one period on: |p| = A r^n (its sine factor is the same).
        const size_t n0 = crossings[1] + static_cast<size_t>(perCrossing / 2);
        // Two crossings after n0 is one full period, so both samples sit near a peak of the same
        // sign. For k 0.01 and d 0.01 that is about 63 frames, and 0.995^63 gives a ratio near
        // 0.73.
        const size_t n1 = crossings[3] + static_cast<size_t>(perCrossing / 2);
        const double ratio = std::fabs(position[n1] / position[n0]);
        EXPECT_NEAR(ratio, std::pow(std::sqrt(1.0 - c.d), D(n1 - n0)), 0.02);
        EXPECT_EQ(Zorv_Delete(unit), 0);
    }
}

// A setting that must diverge. The state variable case watches the bandpass, because its lowpass
// is clipped and cannot grow.
struct GrowthCase {
    const char* name;
    uint32_t type;
    std::vector<Setting> settings;
    uint32_t growing;  // the output that grows
};

TEST_F(Filters, UnstableCoefficientsGrowWithoutBound) {
    StartNonRealTime();
    // The pole names follow from each unit's equation. The biquad doubles B1, so -1 puts its pole
    // at 2; the one pole does not, so -1.5 puts it at 1.5.
    const GrowthCase cases[] = {
        {"biquad, pole at 2", ZORV_UNIT_FILTER_BIQUAD, {{ZORV_PORT_A0, 0.5f}, {ZORV_PORT_B1, -1.0f}}, ZORV_PORT_OUTPUT},
        {"one pole at 1.5", ZORV_UNIT_FILTER_ONE_POLE, {{ZORV_PORT_B1, -1.5f}}, ZORV_PORT_OUTPUT},
        {"one pole, one zero, pole at 1.25", ZORV_UNIT_FILTER_ONE_POLE_ONE_ZERO,
         {{ZORV_PORT_A0, 1.0f}, {ZORV_PORT_B1, -1.25f}}, ZORV_PORT_OUTPUT},
        {"two poles at radius 1.2", ZORV_UNIT_FILTER_TWO_POLE,
         {{ZORV_PORT_A0, 1.0f}, {ZORV_PORT_B1, -1.2f}, {ZORV_PORT_B2, 1.44f}}, ZORV_PORT_OUTPUT},
        {"state variable, negative damping", ZORV_UNIT_FILTER_STATE_VARIABLE,
         {{ZORV_PORT_FREQUENCY, 4000.0f}, {ZORV_PORT_DAMPING, -0.5f}}, ZORV_PORT_BANDPASS},
        {"spring, negative friction", ZORV_UNIT_FILTER_SPRING_MASS,
         {{ZORV_PORT_STIFFNESS, 0.01f}, {ZORV_PORT_FRICTION, -0.2f}}, ZORV_PORT_OUTPUT},
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t unit = Create(c.type);
        // A constant input is enough to start the growth, and it stays set through the blocks
        // below.
        ApplyNow(unit, ZORV_PORT_INPUT, 0, 0.5f);
        for (const Setting& s : c.settings) ApplyNow(unit, s.port, 0, s.value);
        float largest = 0;
        for (int block = 0; block < 40; ++block) {
            ComputeBlock(unit);
            // Keeps the peak over the whole run, because a state that overflows goes back to rest
            // and the last block may be small again. A not-a-number sample leaves the peak alone:
            // std::max returns its first argument when the comparison is false.
            for (float v : OutputBlock(unit, c.growing)) largest = std::max(largest, std::fabs(v));
        }
        EXPECT_GT(largest, 1e6f);
        if (c.type == ZORV_UNIT_FILTER_STATE_VARIABLE) {
            // Even while the bandpass grows past a million, the lowpass stays within its clip.
            for (float v : OutputBlock(unit, ZORV_PORT_LOWPASS)) EXPECT_LE(std::fabs(v), 1.0f);
        }
        EXPECT_EQ(Zorv_Delete(unit), 0);
    }
}

// In each of the two settings the first list holds coefficients and the second holds the input.
// The stable settings name the coefficients that the diverging ones changed, so that nothing
// unstable is left behind.
struct RecoveryCase {
    const char* name;
    uint32_t type;
    UnitSettings diverging;
    UnitSettings stable;
};

// A state driven to infinity or not-a-number is back at rest after that
// block: under stable settings the filter then outputs what a fresh one does.
TEST_F(Filters, DivergedStatesRestartFromRestOnceStable) {
    StartNonRealTime();
    const float inf = std::numeric_limits<float>::infinity();
    // The one zero filter needs this input: with no feedback, a finite input cannot make its state
    // grow.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const RecoveryCase cases[] = {
        {"biquad, pole at 2",
         ZORV_UNIT_FILTER_BIQUAD,
         {{{ZORV_PORT_A0, 0.5f}, {ZORV_PORT_B1, -1.0f}}, {{ZORV_PORT_INPUT, 0.5f}}},
         {{{ZORV_PORT_A0, 0.3f}, {ZORV_PORT_A1, -0.2f}, {ZORV_PORT_A2, 0.1f}, {ZORV_PORT_B1, -0.6f},
           {ZORV_PORT_B2, 0.4f}},
          {{ZORV_PORT_INPUT, 0.5f}}}},
        {"biquad, infinite input",
         ZORV_UNIT_FILTER_BIQUAD,
         {{{ZORV_PORT_A0, 0.3f}, {ZORV_PORT_A1, 0.2f}, {ZORV_PORT_B1, -0.6f}, {ZORV_PORT_B2, 0.4f}},
          {{ZORV_PORT_INPUT, inf}}},
         {{{ZORV_PORT_A0, 0.3f}, {ZORV_PORT_A1, 0.2f}, {ZORV_PORT_B1, -0.6f}, {ZORV_PORT_B2, 0.4f}},
          {{ZORV_PORT_INPUT, 0.5f}}}},
        {"one pole at 1.5",
         ZORV_UNIT_FILTER_ONE_POLE,
         {{{ZORV_PORT_B1, -1.5f}}, {{ZORV_PORT_INPUT, 0.5f}}},
         {{{ZORV_PORT_A0, 0.6f}, {ZORV_PORT_B1, -0.3f}}, {{ZORV_PORT_INPUT, 0.5f}}}},
        {"one pole, one zero, pole at 1.25",
         ZORV_UNIT_FILTER_ONE_POLE_ONE_ZERO,
         {{{ZORV_PORT_A0, 1.0f}, {ZORV_PORT_B1, -1.25f}}, {{ZORV_PORT_INPUT, 0.5f}}},
         {{{ZORV_PORT_A0, 0.5f}, {ZORV_PORT_A1, 0.2f}, {ZORV_PORT_B1, -0.5f}}, {{ZORV_PORT_INPUT, 0.5f}}}},
        {"one zero, input not a number",
         ZORV_UNIT_FILTER_ONE_ZERO,
         {{}, {{ZORV_PORT_INPUT, nan}}},
         {{{ZORV_PORT_A0, 0.5f}, {ZORV_PORT_A1, 0.5f}}, {{ZORV_PORT_INPUT, 0.5f}}}},
        {"two poles at radius 1.2",
         ZORV_UNIT_FILTER_TWO_POLE,
         {{{ZORV_PORT_A0, 1.0f}, {ZORV_PORT_B1, -1.2f}, {ZORV_PORT_B2, 1.44f}}, {{ZORV_PORT_INPUT, 0.5f}}},
         {{{ZORV_PORT_A0, 1.0f}, {ZORV_PORT_B1, -1.2f}, {ZORV_PORT_B2, 0.5f}}, {{ZORV_PORT_INPUT, 0.5f}}}},
        {"state variable, negative damping",
         ZORV_UNIT_FILTER_STATE_VARIABLE,
         {{{ZORV_PORT_FREQUENCY, 4000.0f}, {ZORV_PORT_DAMPING, -0.5f}}, {{ZORV_PORT_INPUT, 0.5f}}},
         {{{ZORV_PORT_FREQUENCY, 1000.0f}, {ZORV_PORT_DAMPING, 0.2f}}, {{ZORV_PORT_INPUT, 0.5f}}}},
        {"spring, negative friction",
         ZORV_UNIT_FILTER_SPRING_MASS,
         {{{ZORV_PORT_STIFFNESS, 0.01f}, {ZORV_PORT_FRICTION, -0.2f}}, {{ZORV_PORT_INPUT, 0.5f}}},
         {{{ZORV_PORT_STIFFNESS, 0.01f}, {ZORV_PORT_FRICTION, 0.1f}}, {{ZORV_PORT_INPUT, 0.5f}}}},
    };
    for (const RecoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs one case from the table; the trace above names it when a check inside fails.
        ExpectRecoversFromRest(c.type, c.diverging, c.stable);
    }
}

// ---- Through the engine ------------------------------------------------------------

// The sawtooth's output frame by frame: its phase moves 5/64 a frame from 0.25.
std::vector<float> SawtoothFrames(int count) {
    std::vector<float> frames;
    double phase = 0.25;
    for (int n = 0; n < count; ++n) {
        // The phase advances before it is used, so the first frame is 0.25 + 5/64 = 0.328125 and
        // not 0.25. The steps are exact in binary, so no error builds up over the ticks.
        phase += 5.0 / 64.0;
        // Wraps into -1..1. The tenth step reaches 0.25 + 50/64 = 1.03125 and becomes -0.96875.
        if (phase >= 1.0) phase -= 2.0;
        frames.push_back(F(phase * kFullScale));
    }
    return frames;
}

TEST_F(Filters, SawtoothThroughAOnePoleReachesTheLineOutput) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, kDyadicRate);
    const int32_t saw = Create(ZORV_UNIT_WAVE_SAWTOOTH);
    const int32_t filter = Create(ZORV_UNIT_FILTER_ONE_POLE);
    const int32_t line = Create(ZORV_UNIT_LINE_OUT);
    // At 32768 frames a second, 1280 Hz moves the phase by 1280 * 2 / 32768 = 5/64 a frame, the
    // step SawtoothFrames uses.
    EXPECT_EQ(Zorv_SetPort(saw, ZORV_PORT_FREQUENCY, 0, 1280.0), 0);
    EXPECT_EQ(Zorv_SetPort(saw, ZORV_PORT_PHASE, 0, 0.25), 0);
    Connect(saw, ZORV_PORT_OUTPUT, 0, filter, ZORV_PORT_INPUT, 0);
    Connect(filter, ZORV_PORT_OUTPUT, 0, line, ZORV_PORT_INPUT, 0);
    // The same filter output feeds both parts of the line, so the two channels must carry
    // identical samples.
    Connect(filter, ZORV_PORT_OUTPUT, 0, line, ZORV_PORT_INPUT, 1);
    // The priorities fall along the signal path. The expected frames contain no delay, so within a
    // tick the sawtooth has to run before the filter and the filter before the line.
    StartWithPriority(saw, 2);
    StartWithPriority(filter, 1);
    StartWithPriority(line, 0);
    // Taken after the units are created, connected and started, so the comparison at the end
    // covers the ticks and the port change alone.
    const int32_t heapUses = ZorvS_BackHeapUses();

    // Computed ahead for the four ticks; the loops below index it by absolute frame, since the
    // oscillator's phase runs on across ticks.
    const std::vector<float> input = SawtoothFrames(4 * ZORV_TICK_FRAMES);
    OnePoleReference reference;
    // The filter's default B1, matched by its default A0 of 0.6 in the reference call. Neither
    // port has been set at this point.
    Block b1 = Constant(-0.3f);
    for (int tick = 0; tick < 4; ++tick) {
        // From the third tick on, a pole at -0.5 set through the command path.
        if (tick == 2) {
            EXPECT_EQ(Zorv_SetPort(filter, ZORV_PORT_B1, 0, 0.5), 0);
            // The reference switches for the entire tick, so the command has to take effect before
            // the tick's first block is computed.
            b1 = Constant(0.5f);
        }
        const std::vector<int16_t> frames = RunOneTick();
        Block last{};
        for (int block = 0; block < ZORV_BLOCKS_PER_TICK; ++block) {
            Block x;
            for (int i = 0; i < ZORV_BLOCK; ++i) x[i] = input[(tick * ZORV_BLOCKS_PER_TICK + block) * ZORV_BLOCK + i];
            // The blocks must run in order and exactly once, because the reference carries its
            // history across blocks and ticks.
            last = reference.Run(Constant(0.6f), b1, x);
            for (int i = 0; i < ZORV_BLOCK; ++i) {
                const int frame = block * ZORV_BLOCK + i;
                SCOPED_TRACE(::testing::Message() << "tick " << tick << ", frame " << frame);
                // The samples are interleaved: frame n has its first channel at index 2n and its
                // second at 2n + 1.
                EXPECT_EQ(frames[2 * frame], ZorvS_FloatToShort(last[i]));
                EXPECT_EQ(frames[2 * frame + 1], ZorvS_FloatToShort(last[i]));
            }
        }
        SCOPED_TRACE(::testing::Message() << "tick " << tick);
        // After a tick the port holds the last block computed, so it can be compared with that
        // block only; the earlier ones were checked through the line output. This comparison is
        // the finer one, as it comes before the conversion to 16 bits.
        const Block out = OutputBlock(filter, ZORV_PORT_OUTPUT);
        for (int i = 0; i < ZORV_BLOCK; ++i) EXPECT_TRUE(SameBits(out[i], last[i])) << "frame " << i;
        EXPECT_EQ(Zorv_GetPort(filter, ZORV_PORT_OUTPUT, 0), D(last[0]));
    }
    // Running the ticks and changing a port must leave the heap use count where it was.
    EXPECT_EQ(ZorvS_BackHeapUses(), heapUses);
}

TEST_F(Filters, StateVariableTakesAConnectedFrequencyAsItsCoefficient) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, 44100.0);
    const int32_t source = Create(ZORV_UNIT_MATH_ADD);
    const int32_t svf = Create(ZORV_UNIT_FILTER_STATE_VARIABLE);
    // The adder serves as a constant source: with its other input left alone it should deliver
    // 0.1.
    EXPECT_EQ(Zorv_SetPort(source, ZORV_PORT_INPUT_A, 0, 0.1), 0);
    EXPECT_EQ(Zorv_SetPort(svf, ZORV_PORT_INPUT, 0, 0.5), 0);
    Connect(source, ZORV_PORT_OUTPUT, 0, svf, ZORV_PORT_FREQUENCY, 0);
    // A value set on the connected part is converted but not read.
    EXPECT_EQ(Zorv_SetPort(svf, ZORV_PORT_FREQUENCY, 0, 5000.0), ZORV_WARN_PORT_ALREADY_CONNECTED);
    StartWithPriority(source, 2);
    StartWithPriority(svf, 1);

    StateVariableReference reference;
    // The connected 0.1 enters the reference as the coefficient itself, without FilterCoefficient.
    // A unit that took the signal for a frequency in Hz would compute something far smaller.
    // Damping and amplitude are the defaults the ports are expected to hold.
    const Block f = Constant(0.1f), a = Constant(kFullScale), d = Constant(0.2f), x = Constant(0.5f);
    for (int tick = 0; tick < 3; ++tick) {
        RunOneTick();
        StateVariableReference::Outputs expected;
        // The result is overwritten until the tick's last block remains, the one the ports still
        // show. The earlier blocks must be run all the same to bring the states forward.
        for (int block = 0; block < ZORV_BLOCKS_PER_TICK; ++block) expected = reference.Run(x, f, a, d);
        SCOPED_TRACE(::testing::Message() << "tick " << tick);
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            EXPECT_TRUE(SameBits(OutputBlock(svf, ZORV_PORT_LOWPASS)[i], expected.lowpass[i])) << "frame " << i;
            EXPECT_TRUE(SameBits(OutputBlock(svf, ZORV_PORT_BANDPASS)[i], expected.bandpass[i])) << "frame " << i;
            EXPECT_TRUE(SameBits(OutputBlock(svf, ZORV_PORT_HIGHPASS)[i], expected.highpass[i])) << "frame " << i;
            EXPECT_TRUE(SameBits(OutputBlock(svf, ZORV_PORT_OUTPUT)[i], expected.output[i])) << "frame " << i;
        }
    }
    // The port's own value holds the converted 5000 Hz, about 0.697, although the filter followed
    // the connection. Storing and reading are thus checked separately.
    EXPECT_EQ(InputOf(svf, ZORV_PORT_FREQUENCY)->zvi_Values[0], FilterCoefficient(5000.0, 44100.0));
}

}  // namespace
