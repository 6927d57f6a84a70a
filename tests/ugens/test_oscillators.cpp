// Phase oscillators, table readers and noise: outputs frame by frame against
// references computed here, mostly at 32768 frames per second, where 2/r is a
// power of two and every phase of the tests is exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "core/memory.h"
#include "data/data.h"
#include "tests/support/engine.h"
#include "tests/support/fresh_process.h"
#include "tests/support/units.h"
#include "ugens/random.h"
#include "zorv.h"

namespace {
using zorv_test::ApplyNow;
using zorv_test::ComputeBlock;
using zorv_test::Create;
using zorv_test::Feed;
using zorv_test::InputOf;
using zorv_test::OutputBlock;
using zorv_test::VariableValue;

// Amplitude the references use wherever a test leaves the amplitude port alone, and the factor on
// table values. The references multiply by it in double and round to float once at the end,
// because the results are compared for equality.
constexpr float kA = zorv_test::kFullScale;
constexpr double kDyadicRate = 32768.0;   // 2/r = 2^-14
// Scales a signed 32-bit draw into -1 <= x < 1: -2147483648 becomes exactly -1, and the largest
// positive draw stays just below 1.
constexpr double kTwoToMinus31 = 4.656612873077393e-10;
constexpr double kPi = 3.141592653589793;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Fixture for driving units block by block: a test starts the engine, creates a unit, attaches its
// table or applies its ports, then alternates ComputeBlock with OutputBlock and compares against a
// reference that took the same number of phase steps. The last two tests go through Zorv_ calls
// and whole ticks instead. Tables made by AttachTable are remembered so that TearDown can put
// their data pointers back.
class Oscillators : public zorv_test::EngineTest {
protected:
    // Pairs a table with the true start of its allocation, since zvs_Data points one float further
    // in, past the leading guard.
    struct Guarded {
        ZorvTable* table;
        float* block;
    };
    // Filled by AttachTable and walked once in TearDown, before the engine terminates.
    std::vector<Guarded> guarded_;

    // Attaches a table of these values to the unit's table port as the data
    // helper does: the port holds one reference and the scale (n - 1) / 2.
    // Not-a-number guards sit just before the first value and just after the
    // last, so that a read outside the table shows in the output even where
    // its interpolation weight is 0.
    void AttachTable(int32_t unit, const std::vector<float>& values) {
        const int32_t token = ZorvF_CreateThing(sizeof(ZorvTable), ZORV_THING_TABLE);
        ASSERT_GT(token, 0);
        auto* table = reinterpret_cast<ZorvTable*>(ZorvF_FindThing(token));
        const auto n = static_cast<int32_t>(values.size());
        // Room for n floats of 4 bytes plus the two guards: 16 values take 72 bytes.
        auto* block = static_cast<float*>(ZorvF_AllocateMemory((n + 2) * 4, "test table"));
        ASSERT_NE(block, nullptr);
        block[0] = kNaN;
        std::copy(values.begin(), values.end(), block + 1);
        block[n + 1] = kNaN;
        table->zvs_NumFrames = n;
        // The unit sees only the n real values: index -1 or n lands on a guard, and since 0 times
        // not-a-number is still not-a-number, even a read with no weight spoils the output.
        table->zvs_Data = reinterpret_cast<uint8_t*>(block + 1);
        guarded_.push_back({table, block});
        ZorvTablePort* port = ZVU_TablePort(zorv_test::UnitOf(unit), zorv_test::PortOf(unit, ZORV_PORT_TABLE));
        // The port keeps a pointer to the table, so a reference is counted for it in addition to
        // whatever the creation itself holds.
        ZorvF_TakeReference(&table->zvs_Thing);
        port->zvtp_Table = &table->zvs_Thing;
        // Maps an input or phase of -1..1 onto positions 0..n-1 through (x + 1) * scale: 5 values
        // give a scale of 2 and positions 0 to 4. A single value gives 0, so each finite input
        // lands on position 0.
        port->zvtp_Scale = static_cast<float>((n - 1) * 0.5);
    }

    // The tables live until the final termination, which frees their data
    // from the start of the block.
    void TearDown() override {
        // Must come before the base TearDown, which terminates the engine: memory can be released
        // only by the address the allocator returned, not by one a float further on.
        for (const Guarded& g : guarded_) g.table->zvs_Data = reinterpret_cast<uint8_t*>(g.block);
        EngineTest::TearDown();
    }
};

// An unwrapped phase brought into -1 <= phase < 1.
double Wrapped(double phase) { return phase - 2.0 * std::floor((phase + 1.0) / 2.0); }
// Whether a step from `before` to `after` (unwrapped) crossed a period boundary.
bool Crossed(double before, double after) {
    // The floor numbers the periods, whose boundaries lie at the odd values. The comparison is
    // lopsided like the wrap itself: rising from 0.875 to exactly 1 gives 0 and 1, a crossing,
    // while falling from -0.875 to exactly -1 gives 0 both times, no crossing.
    return std::floor((before + 1.0) / 2.0) != std::floor((after + 1.0) / 2.0);
}

// sin(pi * phase) by the oscillator's folding and polynomial.
double SinePolynomial(double phase) {
    // Folds the outer quarters back, as sin(pi * 0.75) equals sin(pi * 0.25), so that the
    // polynomial only sees angles within a quarter turn of 0, where its few terms suffice.
    const double x = phase > 0.5 ? 1.0 - phase : (phase < -0.5 ? -1.0 - phase : phase);
    const double y = 3.141592653589793 * x;
    const double g = y * y;
    // The odd Taylor series of the sine up to the 11th power, in nested form. Tests compare the
    // result for equality after rounding to float, so regrouping the terms can change which float
    // comes out. The first term left out is about 6e-8 at the ends of the range.
    return y * (1.0 + g * (-0.16666666666666666 +
                           g * (0.008333333333333333 +
                                g * (-0.0001984126984126984 + g * (2.7557319223985893e-06 - g * 2.505210838544172e-08)))));
}

// The reference phase recurrence: double through a block, single precision
// between blocks.
struct PhaseReference {
    // The phase as the unit's phase port shows it after a block; the next block starts from this
    // rounded value, not from the double the last one ended with.
    float stored;
    // Callers round 2/r to single precision before widening it, and the increments are formed from
    // that rounded value.
    double twoOverRate;
    template <typename F>
    void Block(float frequency, F&& frame) {
        // Runs one block and calls frame(i, phase) after each step, so frame 0 already lies one
        // increment past the stored phase. Calling it once per computed block keeps it in step
        // with the unit.
        double phase = stored;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            double inc = twoOverRate * frequency;
            // With the increment held to one half period, a phase in -1 <= phase < 1 can reach at
            // most -2 or just under 2, so the single correction below always brings it back into
            // range.
            inc = inc > 1.0 ? 1.0 : (inc < -1.0 ? -1.0 : inc);
            phase += inc;
            // The range is half open: exactly 1 becomes -1, while exactly -1 stays.
            if (phase >= 1.0) {
                phase -= 2.0;
            } else if (phase < -1.0) {
                phase += 2.0;
            }
            frame(i, phase);
        }
        // This rounding is part of the recurrence; carrying the double over would drift from the
        // unit's phase within a few blocks.
        stored = static_cast<float>(phase);
    }
};

// Compares 200 blocks exactly with PhaseReference. The unit keeps the frequency it was created
// with, which the reference takes to be 440 Hz, and starts at phase 0.
TEST_F(Oscillators, FreshSineAt440FollowsTheSineFromItsFirstStep) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, 44100.0);
    const int32_t sine = Create(ZORV_UNIT_WAVE_SINE);
    PhaseReference reference{0.0f, static_cast<double>(static_cast<float>(2.0 / 44100.0))};
    int k = 0;
    for (int block = 0; block < 200; ++block) {
        ComputeBlock(sine);
        const zorv_test::Block out = OutputBlock(sine, ZORV_PORT_OUTPUT);
        reference.Block(440.0f, [&](int i, double phase) {
            ++k;
            SCOPED_TRACE(::testing::Message() << "frame " << k);
            EXPECT_EQ(out[i], static_cast<float>(SinePolynomial(phase) * kA));
            // The true sine is checked over the first 64 frames only: the rounded 2/r and the
            // rounding between blocks add up, so the phase slowly leaves the ideal one, while the
            // comparison with the polynomial stays exact.
            if (k <= 64) {
                EXPECT_NEAR(out[i], std::sin(kPi * k * 880.0 / 44100.0) * kA, 1e-6);
            }
        });
        // Stops the test at the first wrong block, since each later block starts from this phase
        // and would fail as well.
        ASSERT_EQ(VariableValue(sine, ZORV_PORT_PHASE), reference.stored) << "block " << block;
    }
}

// At frequency 0 the phase stays where it is put, so each frame of three blocks must give the same
// value. The phases lie inside each quarter, on the folds at 0.5 and -0.5, and at both ends of the
// range.
TEST_F(Oscillators, SineFoldsEveryQuarterAndHoldsAtZeroFrequency) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, 44100.0);
    const int32_t sine = Create(ZORV_UNIT_WAVE_SINE);
    ApplyNow(sine, ZORV_PORT_FREQUENCY, 0, 0.0f);
    for (float phase : {0.25f, 0.5f, 0.75f, 0.9999f, -0.25f, -0.5f, -0.75f, -1.0f, 0.0f}) {
        SCOPED_TRACE(::testing::Message() << "phase " << phase);
        ApplyNow(sine, ZORV_PORT_PHASE, 0, phase);
        for (int block = 0; block < 3; ++block) {
            ComputeBlock(sine);
            for (float v : OutputBlock(sine, ZORV_PORT_OUTPUT)) {
                EXPECT_EQ(v, static_cast<float>(SinePolynomial(phase) * kA));
                // The margin covers the terms the polynomial leaves out, largest near phases 0.5
                // and -0.5, and the rounding to float.
                EXPECT_NEAR(v, std::sin(kPi * phase) * kA, 2e-7);
            }
            EXPECT_EQ(VariableValue(sine, ZORV_PORT_PHASE), phase);
        }
    }
}

enum class Shape { Sawtooth, Square, Triangle, Pulse, Impulse };

// One run of WaveformsFollowTheirPhaseBothWays. The references start from `phase` even when
// setPhase is false, so it must then equal the phase the unit is created with, as -0.5 does for
// the triangle. `width` is applied only to pulses.
struct ShapeCase {
    const char* name;
    uint32_t type;
    Shape shape;
    bool setPhase;  // false: keep the phase the unit was created with
    float phase;
    float frequency;
    float width;
};

// The expected output of one frame, from the phase after its step, already wrapped. `crossed`
// matters only to the impulse, whose output depends on the step taken and not on where the phase
// lands.
float ShapeValue(const ShapeCase& c, double phase, bool crossed, float amplitude) {
    switch (c.shape) {
        case Shape::Sawtooth: return static_cast<float>(phase * amplitude);
        // Phase 0 itself belongs to the upper half; the pulse treats a phase equal to its width
        // the same way, so a pulse of width 0 matches the square.
        case Shape::Square: return phase < 0.0 ? -amplitude : amplitude;
        case Shape::Triangle: {
            // Rises from -1 at phase -1 through 0 at -0.5 to its peak of 1 at phase 0, then falls
            // through 0 at phase 0.5.
            const double t = phase >= 0.0 ? 0.5 - phase : phase + 0.5;
            return static_cast<float>(2.0 * t * amplitude);
        }
        case Shape::Pulse: return phase < c.width ? -amplitude : amplitude;
        case Shape::Impulse: return crossed ? amplitude : 0.0f;
    }
    // None of the five shapes gets here; the return gives the function a value after the switch.
    return 0.0f;
}

// Checks each plain waveform upwards and downwards. At this rate the phases are dyadic fractions
// that float and double hold exactly, so the reference can multiply the step count by the
// increment instead of accumulating, and still demand equality.
TEST_F(Oscillators, WaveformsFollowTheirPhaseBothWays) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, kDyadicRate);
    // 2048 Hz is 1/8 of a half period a frame, 3072 Hz 3/16.
    const ShapeCase cases[] = {
        {"sawtooth up", ZORV_UNIT_WAVE_SAWTOOTH, Shape::Sawtooth, true, 0.0f, 2048.0f, 0.0f},
        {"sawtooth down", ZORV_UNIT_WAVE_SAWTOOTH, Shape::Sawtooth, true, 0.5f, -3072.0f, 0.0f},
        {"square up through 0", ZORV_UNIT_WAVE_SQUARE, Shape::Square, true, -0.25f, 2048.0f, 0.0f},
        {"square down", ZORV_UNIT_WAVE_SQUARE, Shape::Square, true, 0.25f, -2048.0f, 0.0f},
        {"triangle as created", ZORV_UNIT_WAVE_TRIANGLE, Shape::Triangle, false, -0.5f, 2048.0f, 0.0f},
        {"triangle down", ZORV_UNIT_WAVE_TRIANGLE, Shape::Triangle, true, 0.125f, -3072.0f, 0.0f},
        {"pulse width 0.5", ZORV_UNIT_WAVE_PULSE, Shape::Pulse, true, 0.0f, 2048.0f, 0.5f},
        {"pulse width 0", ZORV_UNIT_WAVE_PULSE, Shape::Pulse, true, -1.0f, 2048.0f, 0.0f},
        {"pulse width -0.75 down", ZORV_UNIT_WAVE_PULSE, Shape::Pulse, true, 0.0f, -3072.0f, -0.75f},
        {"impulse up", ZORV_UNIT_WAVE_IMPULSE, Shape::Impulse, true, 0.0f, 3072.0f, 0.0f},
        {"impulse down", ZORV_UNIT_WAVE_IMPULSE, Shape::Impulse, true, 0.0f, -3072.0f, 0.0f},
    };
    // A different amplitude for each frame shows that the unit reads the port frame by frame and
    // not once per block; the negative one flips the sign. All are sums of a few powers of two, so
    // the products stay exact.
    const float amplitudes[ZORV_BLOCK] = {0.5f, 0.5625f, -0.625f, 0.6875f, 0.75f, 0.8125f, 1.0f, 0.25f};
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t unit = Create(c.type);
        if (c.setPhase) ApplyNow(unit, ZORV_PORT_PHASE, 0, c.phase);
        ApplyNow(unit, ZORV_PORT_FREQUENCY, 0, c.frequency);
        if (c.shape == Shape::Pulse) ApplyNow(unit, ZORV_PORT_WIDTH, 0, c.width);
        Feed(unit, ZORV_PORT_AMPLITUDE, amplitudes);
        // The phase spans 2 per period, so a frame adds 2 * f / 32768, which is f / 16384: 2048 Hz
        // gives 0.125 and -3072 Hz gives -0.1875.
        const double inc = c.frequency / 16384.0;
        int crossings = 0;
        for (int block = 0; block < 4; ++block) {
            ComputeBlock(unit);
            const zorv_test::Block out = OutputBlock(unit, ZORV_PORT_OUTPUT);
            for (int i = 0; i < ZORV_BLOCK; ++i) {
                // Counted from 1 because the unit steps its phase before it computes a frame.
                const int k = block * ZORV_BLOCK + i + 1;  // phase steps so far
                const bool crossed = Crossed(c.phase + (k - 1) * inc, c.phase + k * inc);
                crossings += crossed;
                EXPECT_EQ(out[i], ShapeValue(c, Wrapped(c.phase + k * inc), crossed, amplitudes[i])) << "frame " << k;
            }
            EXPECT_EQ(VariableValue(unit, ZORV_PORT_PHASE), Wrapped(c.phase + (block + 1) * ZORV_BLOCK * inc));
        }
        // Four blocks are 32 steps: at 0.125 the phase travels 4, two whole periods, and at 0.1875
        // it travels 6, three periods.
        EXPECT_GE(crossings, 2);  // every case wraps, so each correction is exercised
        EXPECT_EQ(Zorv_Delete(unit), 0);
    }
}

// Frequencies beyond half the rate, infinite ones and not-a-number must all end as a step of
// exactly one half period. 22051 Hz lies just over the limit at this rate, as 2 * 22051 / 44100 is
// about 1.00005.
TEST_F(Oscillators, IncrementIsClippedToHalfAPeriodAFrame) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, 44100.0);
    struct ClipCase {
        float frequency;
        bool upwards;  // +1 a frame, else -1 (not a number gives the low bound)
    };
    const ClipCase cases[] = {{22051.0f, true}, {1.0e6f, true},   {kInf, true},   {-22051.0f, false},
                              {-1.0e6f, false}, {-kInf, false},   {kNaN, false}};
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "frequency " << c.frequency);
        const int32_t saw = Create(ZORV_UNIT_WAVE_SAWTOOTH);
        const int32_t impulse = Create(ZORV_UNIT_WAVE_IMPULSE);
        // Both units are needed: from phase 0.5 a step of +1 or -1 gives the same sawtooth, so
        // only the frame in which the impulse fires tells the direction.
        for (int32_t unit : {saw, impulse}) {
            ApplyNow(unit, ZORV_PORT_PHASE, 0, 0.5f);
            ApplyNow(unit, ZORV_PORT_FREQUENCY, 0, c.frequency);
        }
        for (int block = 0; block < 3; ++block) {
            ComputeBlock(saw);
            ComputeBlock(impulse);
            const zorv_test::Block sawOut = OutputBlock(saw, ZORV_PORT_OUTPUT);
            const zorv_test::Block impulseOut = OutputBlock(impulse, ZORV_PORT_OUTPUT);
            for (int i = 0; i < ZORV_BLOCK; ++i) {
                // 0.5, then -0.5 and 0.5 in turn; upwards the wrap comes on
                // the way to 1.5, downwards on the way to -1.5.
                const bool even = i % 2 == 0;
                EXPECT_EQ(sawOut[i], static_cast<float>((even ? -0.5 : 0.5) * kA)) << "frame " << i;
                EXPECT_EQ(impulseOut[i], even == c.upwards ? kA : 0.0f) << "frame " << i;
            }
            // A block makes an even number of half-period steps, so the phase is back where it
            // began and each block repeats the same pattern.
            EXPECT_EQ(VariableValue(saw, ZORV_PORT_PHASE), 0.5f);
        }
        EXPECT_EQ(Zorv_Delete(saw), 0);
        EXPECT_EQ(Zorv_Delete(impulse), 0);
    }
}

// ---- Table readers ----------------------------------------------------------------

// Linear interpolation at t with the index limited to the last pair.
double Interpolate(const std::vector<float>& d, float t) {
    // With one value there is no pair to interpolate, and d[k + 1] would lie past the end.
    if (d.size() == 1) return d[0];
    const auto last = static_cast<double>(d.size() - 1);
    // Position n - 1 is read as the end of the last pair: with 7 values, t = 6 gives k = 5 and a
    // weight of 1, which yields d[6]. t must not be negative or not-a-number, since the index is
    // unsigned; callers pass positions already mapped into the table.
    const auto k = static_cast<size_t>(std::min(std::floor(static_cast<double>(t)), last - 1.0));
    return d[k] + (static_cast<double>(d[k + 1]) - d[k]) * (t - static_cast<double>(k));
}

// Test values whose slope differs between each pair of neighbours, starting -0.75, -0.29, 0.45,
// 2.11, so that reading the wrong pair changes the result.
std::vector<float> Ramp(int n) {
    std::vector<float> values(n);
    for (int j = 0; j < n; ++j) values[j] = 0.3f * static_cast<float>(j * j) - 0.7f + (j % 2 ? 0.11f : -0.05f);
    return values;
}

// The inputs cover both ends, points between values, values out of range and not-a-number. The
// sizes include the smallest table that has a pair; with 4 values input 0 falls at position 1.5,
// halfway between two values, and with 5 it falls exactly on the middle one.
TEST_F(Oscillators, TableLookupMapsInputOntoTheWholeTable) {
    StartNonRealTime();
    const float inputs[ZORV_BLOCK] = {-1.0f, 1.0f, 0.0f, -0.5f, 0.3f, 2.0f, -3.0f, kNaN};
    for (int n : {4, 5, 2, 16}) {
        SCOPED_TRACE(::testing::Message() << n << " values");
        const std::vector<float> d = Ramp(n);
        const int32_t lookup = Create(ZORV_UNIT_TABLE_LOOKUP);
        AttachTable(lookup, d);
        Feed(lookup, ZORV_PORT_INPUT, inputs);
        ComputeBlock(lookup);
        const zorv_test::Block out = OutputBlock(lookup, ZORV_PORT_OUTPUT);
        const float first = static_cast<float>(static_cast<double>(d.front()) * kA);
        const float last = static_cast<float>(static_cast<double>(d.back()) * kA);
        EXPECT_EQ(out[0], first);
        EXPECT_EQ(out[1], last);
        EXPECT_EQ(out[5], last);   // clipped to +1
        EXPECT_EQ(out[6], first);  // clipped to -1
        EXPECT_EQ(out[7], first);  // not a number clips to -1
        const double scale = (n - 1) * 0.5;
        for (int i = 2; i <= 4; ++i) {
            // The position is rounded to single precision before it is split into index and
            // weight; leaving out the cast would shift the weight slightly and break the equality.
            const float t = static_cast<float>((inputs[i] + 1.0) * scale);
            EXPECT_EQ(out[i], static_cast<float>(Interpolate(d, t) * kA)) << "input " << inputs[i];
        }
    }
}

// Unlike PhaseReference, which stays in double through a block, this recurrence rounds the phase
// to float after each addition and again after each wrap.
TEST_F(Oscillators, WaveTableKeepsItsPhaseInSinglePrecision) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, 44100.0);
    const std::vector<float> d = Ramp(16);
    const int32_t wave = Create(ZORV_UNIT_WAVE_TABLE);
    AttachTable(wave, d);
    ApplyNow(wave, ZORV_PORT_FREQUENCY, 0, 1234.5f);
    const double twoOverRate = static_cast<float>(2.0 / 44100.0);
    float phase = 0.0f;
    for (int block = 0; block < 60; ++block) {
        ComputeBlock(wave);
        const zorv_test::Block out = OutputBlock(wave, ZORV_PORT_OUTPUT);
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            phase = static_cast<float>(phase + twoOverRate * 1234.5f);
            // Only the upper end needs a correction, as the frequency here is positive.
            if (phase >= 1.0f) phase = static_cast<float>(phase - 2.0);
            // 7.5 is the scale (16 - 1) / 2 of this table.
            const float t = static_cast<float>((phase + 1.0) * 7.5);
            ASSERT_EQ(out[i], static_cast<float>(Interpolate(d, t) * kA)) << "block " << block << " frame " << i;
        }
        ASSERT_EQ(VariableValue(wave, ZORV_PORT_PHASE), phase) << "block " << block;
    }
}

TEST_F(Oscillators, TableReadsStayInsideTheTable) {
    StartNonRealTime();
    // Just below phase 1 the position rounds to exactly n - 1 for these sizes;
    // a one-value table yields its value wherever the phase is.
    struct EndCase {
        int n;
        float phase;
    };
    const EndCase cases[] = {{7, 0.99999994f}, {2, 0.99999994f}, {1, 0.99999994f}, {1, -1.0f}, {1, 0.3f}};
    for (const EndCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " values at phase " << c.phase);
        const std::vector<float> d = Ramp(c.n);
        // Checks the premise of the case: the float position really is n - 1. With 7 values,
        // 1.99999994 * 3 is nearer to 6 than to the float below it. An index taken straight from
        // that position would pair the last value with the guard behind it.
        ASSERT_EQ(static_cast<float>((c.phase + 1.0) * ((c.n - 1) * 0.5)), static_cast<float>(c.n - 1));
        const int32_t wave = Create(ZORV_UNIT_WAVE_TABLE);
        AttachTable(wave, d);
        // Frequency 0 keeps the phase on the chosen spot for the whole block.
        ApplyNow(wave, ZORV_PORT_FREQUENCY, 0, 0.0f);
        ApplyNow(wave, ZORV_PORT_PHASE, 0, c.phase);
        ComputeBlock(wave);
        // Any touch of a guard would make this not-a-number, which compares equal to nothing.
        for (float v : OutputBlock(wave, ZORV_PORT_OUTPUT)) EXPECT_EQ(v, static_cast<float>(d.back() * static_cast<double>(kA)));
        EXPECT_EQ(VariableValue(wave, ZORV_PORT_PHASE), c.phase);
    }
    // A one-value table under a running phase and under the lookup.
    const int32_t wave = Create(ZORV_UNIT_WAVE_TABLE);
    const int32_t lookup = Create(ZORV_UNIT_TABLE_LOOKUP);
    AttachTable(wave, {-0.375f});
    AttachTable(lookup, {-0.375f});
    const float inputs[ZORV_BLOCK] = {-1.0f, 1.0f, 0.0f, 0.99f, -0.2f, 5.0f, -5.0f, kNaN};
    Feed(lookup, ZORV_PORT_INPUT, inputs);
    ComputeBlock(wave);
    ComputeBlock(lookup);
    for (int32_t unit : {wave, lookup}) {
        for (float v : OutputBlock(unit, ZORV_PORT_OUTPUT)) EXPECT_EQ(v, static_cast<float>(-0.375 * kA));
    }
    EXPECT_NE(VariableValue(wave, ZORV_PORT_PHASE), 0.0f);  // the phase still runs
}

// Without a table the compute must write neither the output nor the phase. The frequency is left
// as created, with which the phase does run once a table is attached, so a phase that stays put
// means the unit skipped its work.
TEST_F(Oscillators, TableReadersWithoutATableLeaveEverythingAsItWas) {
    StartNonRealTime();
    const int32_t wave = Create(ZORV_UNIT_WAVE_TABLE);
    const int32_t lookup = Create(ZORV_UNIT_TABLE_LOOKUP);
    ApplyNow(wave, ZORV_PORT_PHASE, 0, 0.3f);
    ApplyNow(lookup, ZORV_PORT_INPUT, 0, 0.5f);
    const zorv_test::Block pattern = {0.1f, -0.2f, 0.3f, -0.4f, 0.5f, -0.6f, 0.7f, -0.8f};
    for (int32_t unit : {wave, lookup}) {
        // Writes a pattern straight into the output, since a unit that wrote zeros could not be
        // told from one that wrote nothing if the block were zero beforehand.
        float* out = ZVU_OutputPart(zorv_test::UnitOf(unit), zorv_test::PortOf(unit, ZORV_PORT_OUTPUT), 0)->zvo_Values;
        for (int i = 0; i < ZORV_BLOCK; ++i) out[i] = pattern[i];
    }
    for (int block = 0; block < 3; ++block) {
        ComputeBlock(wave);
        ComputeBlock(lookup);
        EXPECT_EQ(OutputBlock(wave, ZORV_PORT_OUTPUT), pattern);
        EXPECT_EQ(OutputBlock(lookup, ZORV_PORT_OUTPUT), pattern);
        EXPECT_EQ(VariableValue(wave, ZORV_PORT_PHASE), 0.3f);
    }
}

// ---- Noise ---------------------------------------------------------------------------

// The generator's sequence from load, computed here.
struct RandomReference {
    uint32_t state = 0;
    int32_t Next() {
        // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. From state 0 the
        // first value is the added constant itself, 907633515.
        state = state * 196314165u + 907633515u;
        // Reads the same bits as a signed number, so states from 2^31 upwards come out negative,
        // as the second value, -1653660526, does.
        return static_cast<int32_t>(state);
    }
};

TEST_F(Oscillators, WhiteNoiseDrawsTheSharedSequenceFromLoad) {
    // The generator is shared by the whole process and the test expects its very first values, so
    // nothing may have drawn from it before.
    ZORV_IN_FRESH_PROCESS();
    StartNonRealTime();
    const int32_t a = Create(ZORV_UNIT_NOISE_WHITE);
    const int32_t b = Create(ZORV_UNIT_NOISE_WHITE);
    ApplyNow(b, ZORV_PORT_AMPLITUDE, 0, 0.5f);
    ComputeBlock(a);
    const zorv_test::Block first = OutputBlock(a, ZORV_PORT_OUTPUT);
    // The first three draws are written out as numbers, so that the sequence is pinned
    // independently of RandomReference.
    EXPECT_EQ(first[0], static_cast<float>(907633515 * kTwoToMinus31 * kA));
    EXPECT_EQ(first[1], static_cast<float>(-1653660526 * kTwoToMinus31 * kA));
    EXPECT_EQ(first[2], static_cast<float>(-183681627 * kTwoToMinus31 * kA));

    // Starts again from state 0 and goes over the first block once more, then follows both units
    // through the blocks below.
    RandomReference reference;
    for (int i = 0; i < ZORV_BLOCK; ++i) EXPECT_EQ(first[i], static_cast<float>(reference.Next() * kTwoToMinus31 * kA));
    // Each frame of each unit takes the next value, in the order computed.
    for (auto [unit, amplitude] : {std::pair{b, 0.5f}, std::pair{a, kA}, std::pair{b, 0.5f}}) {
        ComputeBlock(unit);
        const zorv_test::Block out = OutputBlock(unit, ZORV_PORT_OUTPUT);
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            EXPECT_EQ(out[i], static_cast<float>(reference.Next() * kTwoToMinus31 * amplitude));
        }
    }
    // Also shows that no draw was wasted: after four blocks of one draw a frame, the next value is
    // exactly the reference's next.
    EXPECT_EQ(ZVU_NextRandom(), reference.Next());
}

// Follows the ramp from the previous draw to the next one. The noise unit draws only when its
// position passes 1, so the reference must draw at the same blocks, and a fresh process is needed
// for the values to match from the start.
TEST_F(Oscillators, InterpolatedNoiseRampsFromZeroToEachDraw) {
    ZORV_IN_FRESH_PROCESS();
    StartNonRealTime(ZORV_START_NON_REAL_TIME, kDyadicRate);
    const int32_t noise = Create(ZORV_UNIT_NOISE_INTERPOLATED);
    const int32_t white = Create(ZORV_UNIT_NOISE_WHITE);
    ApplyNow(noise, ZORV_PORT_FREQUENCY, 0, 4096.0f);  // 1/8 of the way a frame
    RandomReference reference;

    ComputeBlock(noise);  // reaches position 1 exactly: no draw yet
    EXPECT_EQ(OutputBlock(noise, ZORV_PORT_OUTPUT), zorv_test::Block{});
    EXPECT_EQ(VariableValue(noise, ZORV_PORT_PHASE), 1.0f);

    ComputeBlock(noise);  // first draw, then the ramp from 0 to it
    // The draw is rounded to float before it is interpolated, so the reference rounds here and not
    // only at the output.
    const float firstDraw = static_cast<float>(reference.Next() * kTwoToMinus31);
    zorv_test::Block out = OutputBlock(noise, ZORV_PORT_OUTPUT);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        EXPECT_EQ(out[i], static_cast<float>(firstDraw * (0.125 * (i + 1)) * kA)) << "frame " << i;
    }
    EXPECT_EQ(out[7], static_cast<float>(static_cast<double>(firstDraw) * kA));

    ComputeBlock(white);  // takes the next eight values of the shared generator
    // Discards what the white noise took, or the second draw expected below would be eight values
    // too early.
    for (int i = 0; i < ZORV_BLOCK; ++i) reference.Next();
    ComputeBlock(noise);  // second draw: from the first value to it
    // The ramp starts where the last one ended, so the output has no jump between draws.
    const double previous = firstDraw;
    const double next = static_cast<float>(reference.Next() * kTwoToMinus31);
    out = OutputBlock(noise, ZORV_PORT_OUTPUT);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        EXPECT_EQ(out[i], static_cast<float>((previous + (next - previous) * (0.125 * (i + 1))) * kA)) << "frame " << i;
    }
    // Confirms that the noise unit has drawn exactly twice in three blocks.
    EXPECT_EQ(ZVU_NextRandom(), reference.Next());
}

// Compares frames only with each other and not with a known sequence, so it needs no fresh
// process, whatever was drawn before. 32768 Hz is exactly one step a frame at this rate, and the
// two larger sizes must be limited to the same step.
TEST_F(Oscillators, InterpolatedNoiseStepsByTheSizeOfItsFrequencyAtMostOnce) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, kDyadicRate);
    for (float frequency : {1.0e6f, -1.0e6f, 32768.0f}) {
        SCOPED_TRACE(::testing::Message() << "frequency " << frequency);
        // One step a frame: position 1 (no draw), 2 (draw, back to 0), 1, ...
        // so the output holds each new value for two frames, starting from 0.
        const int32_t noise = Create(ZORV_UNIT_NOISE_INTERPOLATED);
        ApplyNow(noise, ZORV_PORT_FREQUENCY, 0, frequency);
        ComputeBlock(noise);
        const zorv_test::Block out = OutputBlock(noise, ZORV_PORT_OUTPUT);
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[1], 0.0f);
        // The frame at position 1 gives the current value in full; the next one draws and, back at
        // position 0, still gives that same value.
        for (int i = 2; i < ZORV_BLOCK; i += 2) EXPECT_EQ(out[i], out[i + 1]) << "frame " << i;
        EXPECT_NE(out[2], out[4]);
        EXPECT_NE(out[4], out[6]);
        // The eighth step is one of those that draw and return to 0.
        EXPECT_EQ(VariableValue(noise, ZORV_PORT_PHASE), 0.0f);
    }
    const int32_t backwards = Create(ZORV_UNIT_NOISE_INTERPOLATED);
    ApplyNow(backwards, ZORV_PORT_FREQUENCY, 0, -2048.0f);
    ComputeBlock(backwards);
    // A step of 2048 / 32768 is 1/16, and eight of them make 0.5.
    EXPECT_EQ(VariableValue(backwards, ZORV_PORT_PHASE), 0.5f);  // a negative frequency still moves forward
}

// ---- Through the engine ------------------------------------------------------------

TEST_F(Oscillators, PatchRunsThroughTheCommandPath) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, kDyadicRate);
    const int32_t saw = Zorv_CreateUnit(ZORV_UNIT_WAVE_SAWTOOTH, 0, 0);
    const int32_t triangle = Zorv_CreateUnit(ZORV_UNIT_WAVE_TRIANGLE, 0, 0);
    ASSERT_GT(saw, 0);
    ASSERT_GT(triangle, 0);
    EXPECT_EQ(Zorv_SetPort(saw, ZORV_PORT_FREQUENCY, 0, 1280.0), 0);  // 5/64 a frame
    EXPECT_EQ(Zorv_SetPort(saw, ZORV_PORT_PHASE, 0, 0.25), 0);
    EXPECT_EQ(Zorv_SetPort(triangle, ZORV_PORT_FREQUENCY, 0, 1280.0), 0);
    EXPECT_EQ(Zorv_StartUnit(saw), 0);
    EXPECT_EQ(Zorv_StartUnit(triangle), 0);
    // Read once everything is created and started; the final comparison requires that two ticks
    // and a phase change leave the count as it was.
    const int32_t heapUses = ZorvS_BackHeapUses();
    zorv_test::RunOneTick();

    const double inc = 5.0 / 64.0;
    // The output port shows frame 0 of the last block: frame 56 of the tick,
    // after 57 phase steps.
    EXPECT_EQ(Zorv_GetPort(saw, ZORV_PORT_OUTPUT, 0), static_cast<float>(Wrapped(0.25 + 57 * inc) * kA));
    // 64 steps of 5/64 add exactly 5, so the phase goes from 0.25 to 5.25, which wraps to -0.75.
    EXPECT_EQ(Zorv_GetPort(saw, ZORV_PORT_PHASE, 0), Wrapped(0.25 + 64 * inc));
    const double trianglePhase = Wrapped(-0.5 + 57 * inc);
    // The triangle starts from its created phase, -0.5: 57 steps bring it to 3.953125, wrapped to
    // -0.046875, so t is 0.453125 and the output 0.90625 of the amplitude.
    const double t = trianglePhase >= 0.0 ? 0.5 - trianglePhase : trianglePhase + 0.5;
    EXPECT_EQ(Zorv_GetPort(triangle, ZORV_PORT_OUTPUT, 0), static_cast<float>(2.0 * t * kA));

    // A phase set at a tick restarts the wave there.
    EXPECT_EQ(Zorv_SetPort(saw, ZORV_PORT_PHASE, 0, -0.5), 0);
    zorv_test::RunOneTick();
    // Continuing from the old phase of -0.75 would end at 0.25; starting again from -0.5 ends at
    // 0.5.
    EXPECT_EQ(Zorv_GetPort(saw, ZORV_PORT_PHASE, 0), Wrapped(-0.5 + 64 * inc));
    EXPECT_EQ(Zorv_GetPort(saw, ZORV_PORT_OUTPUT, 0), static_cast<float>(Wrapped(-0.5 + 57 * inc) * kA));
    EXPECT_EQ(ZorvS_BackHeapUses(), heapUses);
}

// Covers the public way to give a unit a table, where AttachTable is not involved: the port must
// take its own reference and scale, outlive the caller's token and let go when told.
TEST_F(Oscillators, TableUnitsReadTablesAttachedThroughTheDataCalls) {
    StartNonRealTime();
    // With 5 values input 1 maps to position 4 and reads 0.125, and phase 0 maps to position 2 and
    // reads 0.75, so both expected outputs are plain table values.
    const double values[] = {-0.5, 0.25, 0.75, -1.0, 0.125};
    const int32_t table = Zorv_CreateTable(5);
    ASSERT_GT(table, 0);
    ASSERT_EQ(Zorv_WriteTableDoublesJava(table, 0, 5, values, 0, 5), 0);
    const int32_t lookup = Zorv_CreateUnit(ZORV_UNIT_TABLE_LOOKUP, 0, 0);
    const int32_t wave = Zorv_CreateUnit(ZORV_UNIT_WAVE_TABLE, 0, 0);
    ASSERT_GT(lookup, 0);
    ASSERT_GT(wave, 0);
    EXPECT_EQ(Zorv_UseTable(lookup, ZORV_PORT_TABLE, 0, table), 0);
    EXPECT_EQ(Zorv_UseTable(wave, ZORV_PORT_TABLE, 0, table), 0);
    EXPECT_EQ(Zorv_SetPort(lookup, ZORV_PORT_INPUT, 0, 1.0), 0);
    EXPECT_EQ(Zorv_SetPort(wave, ZORV_PORT_FREQUENCY, 0, 0.0), 0);
    EXPECT_EQ(Zorv_SetPort(wave, ZORV_PORT_PHASE, 0, 0.0), 0);  // the middle of the table
    EXPECT_EQ(Zorv_StartUnit(lookup), 0);
    EXPECT_EQ(Zorv_StartUnit(wave), 0);
    EXPECT_EQ(Zorv_Delete(table), 0);  // the ports keep it alive
    zorv_test::RunOneTick();
    const float last = static_cast<float>(0.125 * kA);
    EXPECT_EQ(Zorv_GetPort(lookup, ZORV_PORT_OUTPUT, 0), last);
    EXPECT_EQ(Zorv_GetPort(wave, ZORV_PORT_OUTPUT, 0), static_cast<float>(0.75 * kA));

    // Detached, the lookup keeps its last output whatever its input.
    EXPECT_EQ(Zorv_UseTable(lookup, ZORV_PORT_TABLE, 0, 0), 0);
    // If the lookup still read the table, this input would turn its output into the first value,
    // -0.5, so an unchanged output proves the detachment.
    EXPECT_EQ(Zorv_SetPort(lookup, ZORV_PORT_INPUT, 0, -1.0), 0);
    zorv_test::RunOneTick();
    EXPECT_EQ(Zorv_GetPort(lookup, ZORV_PORT_OUTPUT, 0), last);
    // Detaching one port leaves the other's reference alone: the wave still reads the table,
    // although its token was deleted.
    EXPECT_EQ(Zorv_GetPort(wave, ZORV_PORT_OUTPUT, 0), static_cast<float>(0.75 * kA));
}

}  // namespace
