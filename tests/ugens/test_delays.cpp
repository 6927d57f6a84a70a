// Delay lines: the line's allocation and its failures, the fixed and the
// variable delay against the input history (bit for bit), the clamps of the
// requested delay, and a delay run through real ticks and deleted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/front.h"
#include "core/memory.h"
#include "tests/support/engine.h"
#include "tests/support/units.h"
#include "ugens/delay_line.h"
#include "ugens/kind.h"
#include "units/unit.h"
#include "zorv.h"

namespace {
using namespace zorv_test;

constexpr double kRate = 44100.0;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

int32_t LiveSlots() {
    int32_t count = 0;
    for (ZorvThing* thing : gZorvFront.zvf_Things) count += thing != nullptr ? 1 : 0;
    return count;
}

// A reproducible, finite test signal in -1..1.
std::vector<float> NoiseSignal(size_t frames, uint32_t seed) {
    std::vector<float> x(frames);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(seed) * (1.0 / 2147483648.0));
    }
    return x;
}

// Small integers: sums and halves of them are exact.
std::vector<float> IntegerSignal(size_t frames) {
    std::vector<float> x(frames);
    for (size_t t = 0; t < frames; ++t) x[t] = static_cast<float>(static_cast<int>(t * 37 % 101) - 50);
    return x;
}

// The input s frames before frame t; a new line holds silence.
float Earlier(const std::vector<float>& x, size_t t, int64_t s) {
    const int64_t at = static_cast<int64_t>(t) - s;
    return at >= 0 ? x[static_cast<size_t>(at)] : 0.0f;
}

// The delay in frames a request of `seconds` asks for, held within 1..n-1.
double ExpectedDelay(float seconds, int32_t n) {
    const float d = static_cast<float>(kRate * D(seconds));
    if (d >= static_cast<float>(n)) return n - 1;
    if (d < 1.0f || std::isnan(d)) return 1.0;
    return d;
}

// The variable delay's output at frame t for a line of n >= 2: the history
// d frames back, interpolated between the frames j and j - 1 back.
float ExpectedVariable(const std::vector<float>& x, size_t t, float seconds, int32_t n) {
    const double d = ExpectedDelay(seconds, n);
    const int64_t k = static_cast<int64_t>(std::nearbyint(d - 0.5));
    const int64_t j = k + 1;
    const double f = static_cast<double>(j) - d;
    const double older = Earlier(x, t, j);
    const double newer = Earlier(x, t, j - 1);
    return static_cast<float>(older + (newer - older) * f);
}

class DelayTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartNonRealTime(ZORV_START_NON_REAL_TIME, kRate);
    }

    // Computes the unit block by block, putting the frames into its unconnected
    // inputs the way a connected output would deliver them. A missing
    // DelayTime signal leaves that input alone.
    static std::vector<float> Run(int32_t unit, const std::vector<float>& input,
                                  const std::vector<float>& delayTime = {}) {
        std::vector<float> output;
        ZorvInputPart* in = InputOf(unit, ZORV_PORT_INPUT);
        ZorvInputPart* time = delayTime.empty() ? nullptr : InputOf(unit, ZORV_PORT_DELAY_TIME);
        if (in == nullptr || (!delayTime.empty() && time == nullptr)) return output;
        for (size_t start = 0; start + ZORV_BLOCK <= input.size(); start += ZORV_BLOCK) {
            for (int i = 0; i < ZORV_BLOCK; ++i) {
                in->zvi_Values[i] = input[start + i];
                if (time != nullptr) time->zvi_Values[i] = delayTime[start + i];
            }
            ComputeBlock(unit);
            const Block block = OutputBlock(unit, ZORV_PORT_OUTPUT);
            output.insert(output.end(), block.begin(), block.end());
        }
        return output;
    }

    static size_t BlocksFor(size_t frames) { return (frames + ZORV_BLOCK - 1) / ZORV_BLOCK * ZORV_BLOCK; }
};

// ---- The line itself ------------------------------------------------------------------

TEST_F(DelayTest, LineHoldsLengthPlusOneZeroedSlotsAndFreesOnce) {
    for (int32_t n : {1, 2, 7, 4410}) {
        SCOPED_TRACE("length " + std::to_string(n));
        const int32_t before = gZorvFront.zvf_AllocCount;
        ZorvDelayLine line{};
        ASSERT_EQ(ZVU_InitDelayLine(&line, n), 0);
        ASSERT_NE(line.buffer, nullptr);
        EXPECT_EQ(line.length, n);
        EXPECT_EQ(line.index, 0);
        EXPECT_EQ(gZorvFront.zvf_AllocCount, before + 1);
        // Every slot including the guard slot exists (the sanitizer build
        // catches a short buffer) and starts silent.
        int nonZero = 0;
        for (int32_t s = 0; s <= n; ++s) nonZero += line.buffer[s] != 0.0f;
        EXPECT_EQ(nonZero, 0);
        line.buffer[n] = 1.0f;

        EXPECT_EQ(ZVU_FreeDelayLine(&line), 0);
        EXPECT_EQ(line.buffer, nullptr);
        EXPECT_EQ(gZorvFront.zvf_AllocCount, before);
        EXPECT_EQ(ZVU_FreeDelayLine(&line), 0);  // a second call does nothing
        EXPECT_EQ(gZorvFront.zvf_AllocCount, before);
    }
}

TEST_F(DelayTest, LineRefusesBadLengthsWithoutAllocating) {
    struct Case {
        int32_t length;
        int32_t expected;
    };
    // (n + 1) * 4 bytes must fit the allocator's int32: 536870910 is the
    // longest line; the first refused length is 536870911. In 32-bit
    // arithmetic kMax + 1 and the byte counts of the others would wrap.
    const Case cases[] = {
        {0, ZORV_ERR_OUT_OF_RANGE},        {-1, ZORV_ERR_OUT_OF_RANGE},
        {std::numeric_limits<int32_t>::min(), ZORV_ERR_OUT_OF_RANGE},
        {536870911, ZORV_ERR_MEMORY},      {1073741823, ZORV_ERR_MEMORY},
        {1073741824, ZORV_ERR_MEMORY},     {kMax - 1, ZORV_ERR_MEMORY},
        {kMax, ZORV_ERR_MEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        const int32_t before = gZorvFront.zvf_AllocCount;
        ZorvDelayLine line{};
        EXPECT_EQ(ZVU_InitDelayLine(&line, c.length), c.expected);
        EXPECT_EQ(line.buffer, nullptr);
        EXPECT_EQ(gZorvFront.zvf_AllocCount, before);
        EXPECT_EQ(ZVU_FreeDelayLine(&line), 0);  // as term does after a failed init
    }
}

// ---- Creation --------------------------------------------------------------------------

TEST_F(DelayTest, CreationWithABadLengthLeavesNothingBehind) {
    struct Case {
        int32_t length;
        int32_t expected;
    };
    const Case cases[] = {
        {0, ZORV_ERR_OUT_OF_RANGE},          {-1, ZORV_ERR_OUT_OF_RANGE},
        {std::numeric_limits<int32_t>::min(), ZORV_ERR_OUT_OF_RANGE},
        {536870911, ZORV_ERR_MEMORY},        {kMax - 1, ZORV_ERR_MEMORY},
        {kMax, ZORV_ERR_MEMORY},
    };
    for (uint32_t kind : {ZORV_UNIT_DELAY_FIXED, ZORV_UNIT_DELAY_VARIABLE}) {
        // What a refused creation leaves allocated must not depend on how far
        // the line got: at most the record itself, which the engine hands
        // through the back before its memory goes (the final terminate of
        // the fixture proves it goes).
        int32_t leftByFirst = -1;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << "kind 0x" << kind << std::dec << ", length " << c.length);
            const int32_t objects = ZorvF_GetObjectCount();
            const int32_t slots = LiveSlots();
            const int32_t allocations = gZorvFront.zvf_AllocCount;
            EXPECT_EQ(Zorv_CreateUnit(static_cast<int32_t>(kind), 0, c.length), c.expected);
            EXPECT_EQ(ZorvF_GetObjectCount(), objects) << "no unit is left";
            EXPECT_EQ(LiveSlots(), slots) << "no token slot is taken";
            const int32_t left = gZorvFront.zvf_AllocCount - allocations;
            EXPECT_LE(left, 1);
            if (leftByFirst < 0) leftByFirst = left;
            EXPECT_EQ(left, leftByFirst) << "the line must not stay allocated";
        }
        // The failures took no token slot for good: a good length still works,
        // and it costs the record and the line.
        const int32_t objects = ZorvF_GetObjectCount();
        const int32_t allocations = gZorvFront.zvf_AllocCount;
        const int32_t unit = Create(kind, 3);
        EXPECT_EQ(ZorvF_GetObjectCount(), objects + 1);
        EXPECT_EQ(gZorvFront.zvf_AllocCount, allocations + 2) << "the record and the line";
        EXPECT_EQ(Zorv_Delete(unit), 0);
    }
}

// ---- Fixed delay -------------------------------------------------------------------------

TEST_F(DelayTest, FixedDelayOutputsTheInputOfNFramesEarlier) {
    // 4410 frames at 44100 frames per second is a delay of 0.1 s.
    for (int32_t n : {1, 2, 3, 7, 8, 9, 64, 4410}) {
        SCOPED_TRACE("length " + std::to_string(n));
        const int32_t unit = Create(ZORV_UNIT_DELAY_FIXED, n);
        const std::vector<float> x = NoiseSignal(BlocksFor(3 * static_cast<size_t>(n) + 40), 7u + n);
        const std::vector<float> y = Run(unit, x);
        ASSERT_EQ(y.size(), x.size());
        int mismatches = 0;
        for (size_t t = 0; t < x.size(); ++t) {
            if (y[t] != Earlier(x, t, n) && ++mismatches <= 3) {
                ADD_FAILURE() << "frame " << t << ": got " << y[t] << ", expected " << Earlier(x, t, n);
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(Zorv_Delete(unit), 0);
    }
}

// ---- Variable delay ----------------------------------------------------------------------

// The variable delay against the interpolated history, frame by frame and bit
// for bit, for constant requests across the clamps and for a request that
// changes every frame, over several wraps of the line.
TEST_F(DelayTest, VariableDelayInterpolatesTheHistory) {
    struct Request {
        const char* name;
        double (*frames)(int32_t n);  // the request in frames, for a line of n
    };
    const Request requests[] = {
        {"zero", [](int32_t) { return 0.0; }},
        {"negative", [](int32_t) { return -3.0; }},
        {"one frame", [](int32_t) { return 1.0; }},
        {"half a frame", [](int32_t) { return 0.5; }},
        {"1.5 frames", [](int32_t) { return 1.5; }},
        {"2.25 frames", [](int32_t) { return 2.25; }},
        {"7.75 frames", [](int32_t) { return 7.75; }},
        {"n - 1", [](int32_t n) { return n - 1.0; }},
        {"n - 0.5", [](int32_t n) { return n - 0.5; }},
        {"n", [](int32_t n) { return n + 0.0; }},
        {"10 n", [](int32_t n) { return 10.0 * n; }},
        {"huge", [](int32_t) { return 1e30; }},
        {"not a number", [](int32_t) { return D(kNaN); }},
        {"+infinity", [](int32_t) { return D(kInf); }},
        {"-infinity", [](int32_t) { return -D(kInf); }},
    };
    for (int32_t n : {2, 3, 5, 16, 100}) {
        for (const Request& r : requests) {
            const double frames = r.frames(n);
            const float seconds = static_cast<float>(frames / kRate);
            SCOPED_TRACE(std::string("length ") + std::to_string(n) + ", request " + r.name);
            const int32_t unit = Create(ZORV_UNIT_DELAY_VARIABLE, n);
            const std::vector<float> x = NoiseSignal(BlocksFor(4 * static_cast<size_t>(n) + 24), 99u + n);
            const std::vector<float> time(x.size(), seconds);
            const std::vector<float> y = Run(unit, x, time);
            ASSERT_EQ(y.size(), x.size());
            int mismatches = 0;
            for (size_t t = 0; t < x.size(); ++t) {
                const float expected = ExpectedVariable(x, t, seconds, n);
                if (y[t] != expected && ++mismatches <= 3) {
                    ADD_FAILURE() << "frame " << t << ": got " << y[t] << ", expected " << expected;
                }
            }
            EXPECT_EQ(mismatches, 0);
            EXPECT_EQ(Zorv_Delete(unit), 0);
        }
    }
}

TEST_F(DelayTest, VariableDelayFollowsARequestThatChangesEveryFrame) {
    const float pattern[] = {0.0f, 1.5f, 2.75f, -1.0f, 4.0f, 100.0f, kNaN, 3.25f, 1.0f, 1.0001f, 5.5f, 6.999f};
    for (int32_t n : {2, 7, 33}) {
        SCOPED_TRACE("length " + std::to_string(n));
        const int32_t unit = Create(ZORV_UNIT_DELAY_VARIABLE, n);
        const std::vector<float> x = NoiseSignal(BlocksFor(6 * static_cast<size_t>(n) + 48), 5u * n);
        std::vector<float> time(x.size());
        for (size_t t = 0; t < time.size(); ++t) {
            const float frames = pattern[(t * 5) % std::size(pattern)];
            time[t] = static_cast<float>(D(frames) / kRate);
        }
        const std::vector<float> y = Run(unit, x, time);
        ASSERT_EQ(y.size(), x.size());
        int mismatches = 0;
        for (size_t t = 0; t < x.size(); ++t) {
            const float expected = ExpectedVariable(x, t, time[t], n);
            if (y[t] != expected && ++mismatches <= 3) {
                ADD_FAILURE() << "frame " << t << " (request " << time[t] << " s): got " << y[t] << ", expected "
                              << expected;
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(Zorv_Delete(unit), 0);
    }
}

// The promised behaviours stated directly, without the interpolation formula.
TEST_F(DelayTest, VariableDelayClampsAndAverages) {
    for (int32_t n : {2, 3, 5, 8}) {
        const std::vector<float> x = IntegerSignal(BlocksFor(5 * static_cast<size_t>(n) + 24));
        struct Case {
            const char* name;
            float seconds;
            int64_t delayFrames;  // 0: the mean of the inputs 1 and 2 frames ago
        };
        const Case cases[] = {
            {"zero", 0.0f, 1},
            {"negative", -0.5f, 1},
            {"not a number", kNaN, 1},
            {"1.5 frames", static_cast<float>(1.5 / kRate), 0},
            {"longer than the line", static_cast<float>((n + 3) / kRate), n - 1},
            {"ten seconds", 10.0f, n - 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("length ") + std::to_string(n) + ", " + c.name);
            const int32_t unit = Create(ZORV_UNIT_DELAY_VARIABLE, n);
            const std::vector<float> y = Run(unit, x, std::vector<float>(x.size(), c.seconds));
            ASSERT_EQ(y.size(), x.size());
            int mismatches = 0;
            for (size_t t = 0; t < x.size(); ++t) {
                const float expected = c.delayFrames > 0 ? Earlier(x, t, c.delayFrames)
                                                         : (Earlier(x, t, 1) + Earlier(x, t, 2)) / 2.0f;
                if (y[t] != expected && ++mismatches <= 3) {
                    ADD_FAILURE() << "frame " << t << ": got " << y[t] << ", expected " << expected;
                }
            }
            EXPECT_EQ(mismatches, 0);
            EXPECT_EQ(Zorv_Delete(unit), 0);
        }
    }
}

TEST_F(DelayTest, VariableDelayOfLengthOneOutputsThePreviousInput) {
    for (float seconds : {0.0f, -1.0f, static_cast<float>(0.5 / kRate), static_cast<float>(1.0 / kRate),
                          static_cast<float>(1.5 / kRate), 10.0f, kNaN, kInf, -kInf}) {
        SCOPED_TRACE("request " + std::to_string(seconds) + " s");
        const int32_t unit = Create(ZORV_UNIT_DELAY_VARIABLE, 1);
        const std::vector<float> x = NoiseSignal(64, 3u);
        const std::vector<float> y = Run(unit, x, std::vector<float>(x.size(), seconds));
        ASSERT_EQ(y.size(), x.size());
        for (size_t t = 0; t < x.size(); ++t) EXPECT_EQ(y[t], Earlier(x, t, 1)) << "frame " << t;
        EXPECT_EQ(Zorv_Delete(unit), 0);
    }
}

// A line longer than 2^24 + 1 frames, asked for more than it holds: n - 1
// has no single-precision value there (2^24 + 3 rounds to n), and a delay of
// n frames would read the slot before the buffer on the very first frame.
// The delay stays within the line; the sanitizer build checks every read.
TEST_F(DelayTest, VariableDelayBeyondSinglePrecisionStaysInsideTheLine) {
    constexpr int32_t n = (1 << 24) + 4;
    static_assert(static_cast<float>(n - 1) == static_cast<float>(n));
    const int32_t unit = Create(ZORV_UNIT_DELAY_VARIABLE, n);
    ASSERT_GT(unit, 0);
    for (float seconds : {1e9f, kInf, static_cast<float>(n / kRate)}) {
        SCOPED_TRACE("request " + std::to_string(seconds) + " s");
        const std::vector<float> x = NoiseSignal(256, 11u);
        const std::vector<float> y = Run(unit, x, std::vector<float>(x.size(), seconds));
        ASSERT_EQ(y.size(), x.size());
        for (size_t t = 0; t < y.size(); ++t) EXPECT_EQ(y[t], 0.0f) << "frame " << t << ": the history is silent";
    }
    EXPECT_EQ(Zorv_Delete(unit), 0);
}

// ---- Through the engine --------------------------------------------------------------------

// Values set through the exported calls reach running delays at their tick;
// the line output hears them frame by frame (the delays compute first in
// every block); the back touches no heap; deleting the units releases them.
TEST_F(DelayTest, DelaysRunThroughTicksAndAreReleasedWhenDeleted) {
    const int32_t fixed = Create(ZORV_UNIT_DELAY_FIXED, 100);
    const int32_t variable = Create(ZORV_UNIT_DELAY_VARIABLE, 100);
    const int32_t line = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
    ASSERT_GT(line, 0);
    const float seconds = static_cast<float>(90.5 / kRate);
    ASSERT_EQ(Zorv_SetPort(fixed, ZORV_PORT_INPUT, 0, 0.25), 0);
    ASSERT_EQ(Zorv_SetPort(variable, ZORV_PORT_INPUT, 0, -0.75), 0);
    ASSERT_EQ(Zorv_SetPort(variable, ZORV_PORT_DELAY_TIME, 0, seconds), 0);
    ASSERT_EQ(Zorv_ConnectUnits(fixed, ZORV_PORT_OUTPUT, 0, line, ZORV_PORT_INPUT, 0), 0);
    ASSERT_EQ(Zorv_ConnectUnits(variable, ZORV_PORT_OUTPUT, 0, line, ZORV_PORT_INPUT, 1), 0);
    for (int32_t unit : {fixed, variable}) {
        ASSERT_EQ(Zorv_SetPriority(unit, 2), 0);
        ASSERT_EQ(Zorv_StartUnit(unit), 0);
    }
    ASSERT_EQ(Zorv_StartUnit(line), 0);
    const int32_t heapUses = ZorvS_BackHeapUses();

    const std::vector<float> left(2 * 64, 0.25f);
    const std::vector<float> right(2 * 64, -0.75f);
    for (int tick = 0; tick < 2; ++tick) {
        const std::vector<int16_t> frames = RunOneTick();
        for (size_t i = 0; i < 64; ++i) {
            const size_t t = 64 * static_cast<size_t>(tick) + i;
            SCOPED_TRACE("frame " + std::to_string(t));
            EXPECT_EQ(frames[2 * i], ZorvS_FloatToShort(Earlier(left, t, 100)));
            EXPECT_EQ(frames[2 * i + 1], ZorvS_FloatToShort(ExpectedVariable(right, t, seconds, 100)));
        }
    }
    EXPECT_EQ(ZorvS_BackHeapUses(), heapUses);

    const int32_t objects = ZorvF_GetObjectCount();
    EXPECT_EQ(Zorv_Delete(fixed), 0);
    EXPECT_EQ(Zorv_Delete(variable), 0);
    // The back lets go of them and the front releases them, which runs term
    // and frees the lines; the fixture's final terminate finds nothing live.
    for (int round = 0; round < 2; ++round) {
        RunOneTick();
        EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
    }
    EXPECT_EQ(ZorvF_GetObjectCount(), objects - 2);
}

}  // namespace
