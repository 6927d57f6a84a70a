// Envelope and sample players and sample recorders: new queues, the
// envelope player against a frame-by-frame reference and closed forms, the
// sample players' scaling and holding, the variable-rate player against the
// linear interpolation of its samples, the recorders' conversion and frame
// offset, stop requests from the data (also inside nested circuits), and a
// stereo round trip through the running engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "back/back.h"
#include "tests/support/engine.h"
#include "tests/support/units.h"
#include "units/unit.h"
#include "zorv.h"

namespace {
using namespace zorv_test;

constexpr double kRate = 44100.0;
constexpr uint32_t kQueue = ZORV_PORT_DATA_QUEUE;
constexpr uint32_t kOutput = ZORV_PORT_OUTPUT;

// Frames compared bit for bit; the first difference is reported.
::testing::AssertionResult SameFrames(const std::vector<float>& actual, const std::vector<float>& expected) {
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << actual.size() << " frames, expected " << expected.size();
    }
    for (size_t k = 0; k < actual.size(); ++k) {
        if (std::bit_cast<uint32_t>(actual[k]) != std::bit_cast<uint32_t>(expected[k])) {
            return ::testing::AssertionFailure() << "frame " << k << ": got " << Show(actual[k]) << ", expected "
                                                 << Show(expected[k]);
        }
    }
    return ::testing::AssertionSuccess();
}

struct EnvelopeFrame {
    double duration;  // seconds
    double value;
};

class PlayerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartNonRealTime(ZORV_START_NON_REAL_TIME, kRate);
    }

    // A player whose output frames are its data's values unscaled.
    static int32_t CreateAtUnitAmplitude(uint32_t typeId) {
        const int32_t unit = Create(typeId);
        ApplyNow(unit, ZORV_PORT_AMPLITUDE, 0, 1.0f);
        return unit;
    }

    static int32_t Sample(const std::vector<int16_t>& values, int32_t channels = 1) {
        const auto frames = static_cast<int32_t>(values.size()) / channels;
        const int32_t sample = Zorv_CreateSample(frames, channels);
        EXPECT_GT(sample, 0);
        EXPECT_EQ(Zorv_WriteSample(sample, 0, values.data(), frames), 0);
        return sample;
    }
    static std::vector<int16_t> Read(int32_t sample, int32_t values, int32_t channels = 1) {
        std::vector<int16_t> out(values, 0x5555);
        EXPECT_EQ(Zorv_ReadSample(sample, 0, out.data(), values / channels), 0);
        return out;
    }

    static int32_t Envelope(const std::vector<EnvelopeFrame>& frames) {
        std::vector<double> pairs;
        for (const EnvelopeFrame& f : frames) {
            pairs.push_back(f.duration);
            pairs.push_back(f.value);
        }
        const auto count = static_cast<int32_t>(frames.size());
        const int32_t envelope = Zorv_CreateEnvelope(count);
        EXPECT_GT(envelope, 0);
        EXPECT_EQ(Zorv_WriteEnvelope(envelope, 0, pairs.data(), count), 0);
        return envelope;
    }

    static void Queue(int32_t unit, int32_t data, int32_t first, int32_t frames, int32_t flags = 0) {
        ASSERT_EQ(Zorv_QueueData(unit, kQueue, data, first, frames, flags), 0);
    }
    static void QueueWhole(int32_t unit, int32_t data, int32_t frames) { Queue(unit, data, 0, frames); }

    // For a unit that is not running: a tick executes the commands posted so
    // far, then the test computes the unit's 8 blocks of that tick.
    static std::vector<float> PlayTicks(int32_t unit, int ticks, int32_t part = 0) {
        std::vector<float> frames;
        for (int t = 0; t < ticks; ++t) {
            ZorvS_Tick(nullptr, nullptr);
            for (int b = 0; b < ZORV_BLOCKS_PER_TICK; ++b) {
                ComputeBlock(unit);
                const Block block = OutputBlock(unit, kOutput, part);
                frames.insert(frames.end(), block.begin(), block.end());
            }
        }
        return frames;
    }
    static std::vector<float> Slice(const std::vector<float>& v, size_t from, size_t count) {
        return {v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(from + count)};
    }

    // For running units: a mono recorder at priority 0, fed by one output
    // part of a unit computed before it, records into a sample. Started with
    // the tick now due, it records the output of frame j + 1 of that tick on
    // into sample frame j (a recorder writes before it steps).
    struct Tap {
        int32_t recorder;
        int32_t sample;
        int32_t frames;
    };
    static Tap TapOutput(int32_t unit, int32_t part, int32_t frames) {
        Tap tap{Create(ZORV_UNIT_RECORDER_SAMPLE_MONO), Zorv_CreateSample(frames, 1), frames};
        EXPECT_EQ(Zorv_SetPriority(tap.recorder, 0), 0);
        EXPECT_EQ(Zorv_ConnectUnits(unit, static_cast<int32_t>(kOutput), part, tap.recorder, ZORV_PORT_INPUT, 0), 0);
        QueueWhole(tap.recorder, tap.sample, frames);
        EXPECT_EQ(Zorv_StartUnit(tap.recorder), 0);
        return tap;
    }
    static std::vector<int16_t> Recorded(const Tap& tap) { return Read(tap.sample, tap.frames); }

    static void Ticks(int count) {
        for (int t = 0; t < count; ++t) ZorvS_Tick(nullptr, nullptr);
    }
};

// ---- Queue ports -------------------------------------------------------------------

// A new player or recorder has an idle queue that takes as many channels per
// frame as its descriptor carries where other ports carry a default.
TEST_F(PlayerTest, NewQueuesAreIdleAndTakeTheirDescriptorsChannels) {
    struct Case {
        uint32_t typeId;
        int channels;
    };
    const Case cases[] = {
        {ZORV_UNIT_PLAYER_ENVELOPE, 1},       {ZORV_UNIT_PLAYER_SAMPLE_MONO, 1},
        {ZORV_UNIT_PLAYER_SAMPLE_STEREO, 2},  {ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE, 1},
        {ZORV_UNIT_RECORDER_SAMPLE_MONO, 1},  {ZORV_UNIT_RECORDER_SAMPLE_STEREO, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind 0x" << std::hex << c.typeId);
        const int32_t unit = Create(c.typeId);
        const ZorvQueuePort* queue = ZVU_QueuePort(UnitOf(unit), PortOf(unit, kQueue));
        ASSERT_NE(queue, nullptr);
        EXPECT_EQ(queue->zvqp_ChannelsPerFrame, c.channels);
        EXPECT_EQ(queue->zvqp_Position, nullptr);
        EXPECT_EQ(Zorv_Delete(unit), 0);
    }
}

// ---- PlayerEnvelope -------------------------------------------------------------------

// The per-frame increment of a segment lasting `duration` seconds: 1/(d*r)
// with d rounded to single precision, or 1 when d is below 2/r.
float Increment(double duration) {
    const double d = F(duration);
    return d < 2.0 / kRate ? 1.0f : F(1.0 / (d * kRate));
}

// The envelope player's frames for envelope frames queued on a new player
// (holding 0) at a constant rate and amplitude: progress rounded to single
// precision after every frame, the level and the output in double precision.
// The overshoot past 1 carries into the next segment, except out of a jump
// (increment 1) or when it is itself a whole segment or more.
std::vector<float> ReferenceEnvelope(const std::vector<EnvelopeFrame>& frames, float rate,
                                     float amplitude, size_t count) {
    float progress = 0.0f, increment = 0.0f, start = 0.0f, target = 0.0f;
    size_t next = 0;
    auto take = [&] {
        if (next == frames.size()) {
            increment = 0.0f;
            return;
        }
        target = F(frames[next].value);
        increment = Increment(frames[next].duration);
        ++next;
    };
    take();
    std::vector<float> out;
    for (size_t n = 0; n < count; ++n) {
        if (progress >= 1.0f) {
            start = target;
            const float overshoot = F(D(progress) - 1.0);
            progress = (increment == 1.0f || overshoot >= 1.0f) ? 0.0f : overshoot;
            take();
        }
        const double level = D(start) + (D(target) - D(start)) * D(progress);
        out.push_back(F(D(amplitude) * level));
        progress = F(D(progress) + D(rate) * D(increment));
    }
    return out;
}

TEST_F(PlayerTest, EnvelopeRisesAndFallsLinearlyAtItsRate) {
    const std::vector<EnvelopeFrame> frames = {{0.5, 1.0}, {0.5, 0.0}};
    struct Case {
        float rate;
        size_t halfFrames;  // about 0.5 s / rate
    };
    for (const Case c : {Case{1.0f, 22050}, Case{2.0f, 11025}, Case{0.7f, 31500}}) {
        SCOPED_TRACE("rate " + std::to_string(c.rate));
        const int32_t player = Create(ZORV_UNIT_PLAYER_ENVELOPE);
        if (c.rate != 1.0f) ApplyNow(player, ZORV_PORT_RATE, 0, c.rate);
        QueueWhole(player, Envelope(frames), 2);
        const int ticks = static_cast<int>((2 * c.halfFrames + 640) / ZORV_TICK_FRAMES);
        const std::vector<float> played = PlayTicks(player, ticks);
        EXPECT_TRUE(SameFrames(played, ReferenceEnvelope(frames, c.rate, kFullScale, played.size())));

        // Closed-form shape: up to the full level in about halfFrames, down
        // to 0 in about as many again, then held at 0.
        size_t peak = 0;
        for (size_t k = 1; k < played.size(); ++k) {
            if (played[k] > played[peak]) peak = k;
        }
        EXPECT_NEAR(static_cast<double>(peak), static_cast<double>(c.halfFrames), 0.002 * c.halfFrames);
        EXPECT_NEAR(played[peak], kFullScale, 1e-4);
        EXPECT_NEAR(played[c.halfFrames / 2], 0.5 * kFullScale, 1e-3);
        for (size_t k = 1; k <= peak; ++k) ASSERT_GT(played[k], played[k - 1]) << k;
        size_t end = peak;
        while (end + 1 < played.size() && played[end + 1] < played[end]) ++end;
        EXPECT_NEAR(static_cast<double>(end - peak), static_cast<double>(c.halfFrames), 0.002 * c.halfFrames);
        EXPECT_EQ(played[end], 0.0f);
        for (size_t k = end; k < played.size(); ++k) ASSERT_EQ(played[k], 0.0f) << k;
    }
}

// A duration whose increment is close to 0.375 of the segment per frame.
constexpr double kThreeEighthsDuration = 1.0 / (0.375 * kRate);

TEST_F(PlayerTest, EnvelopeOvershootCarriesIntoTheNextSegment) {
    const float d = Increment(kThreeEighthsDuration);
    const int32_t player = CreateAtUnitAmplitude(ZORV_UNIT_PLAYER_ENVELOPE);
    QueueWhole(player, Envelope({{kThreeEighthsDuration, 1.0}, {kThreeEighthsDuration, 0.0}}), 2);
    const std::vector<float> played = Slice(PlayTicks(player, 1), 0, 8);

    // Progress 0, d, 2d, then 3d passes 1: the second segment (1 down to 0)
    // starts at the overshoot 3d - 1, not at 0; its end overshoots again and
    // the level stays at its target.
    const float p1 = d, p2 = F(D(p1) + D(d)), p3 = F(D(p2) + D(d));
    ASSERT_GE(p3, 1.0f);
    const float o = F(D(p3) - 1.0), p4 = F(D(o) + D(d)), p5 = F(D(p4) + D(d));
    ASSERT_GE(F(D(p5) + D(d)), 1.0f);
    EXPECT_TRUE(SameFrames(played, {0.0f, p1, p2, F(1.0 - D(o)), F(1.0 - D(p4)), F(1.0 - D(p5)), 0.0f, 0.0f}));
    const double approx[] = {0.0, 0.375, 0.75, 0.875, 0.5, 0.125, 0.0, 0.0};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(played[i], approx[i], 1e-5) << i;
}

TEST_F(PlayerTest, EnvelopeFrameShorterThanTwoFramesJumpsInOneFrame) {
    for (const double duration : {0.0, -1.0, 1e-5, 4.5e-5}) {
        SCOPED_TRACE("duration " + std::to_string(duration));
        const int32_t player = CreateAtUnitAmplitude(ZORV_UNIT_PLAYER_ENVELOPE);
        QueueWhole(player, Envelope({{duration, 0.5}}), 1);
        const std::vector<float> played = PlayTicks(player, 1);
        EXPECT_EQ(played[0], 0.0f);
        for (size_t k = 1; k < played.size(); ++k) ASSERT_EQ(played[k], 0.5f) << k;
        EXPECT_EQ(Zorv_Delete(player), 0);
    }
}

// Jumps (0 s, and one frame long) between ramps, two jumps in a row among
// them, at rates below, at and above 1 and past the range a set value can
// take: every breakpoint is output in its turn, each ramp taking its
// duration over the rate, and the frames are those of the reference.
TEST_F(PlayerTest, EnvelopeReachesEveryBreakpointThroughJumpsAtEveryRate) {
    const std::vector<EnvelopeFrame> frames = {{0.002, 0.2}, {0.0, 0.9},  {0.003, 0.8},  {1.0 / kRate, -0.5},
                                               {0.0, 0.3},   {0.001, 0.0}, {0.0001, 0.6}, {0.0, -0.2}};
    for (const float rate : {0.5f, 0.7f, 1.0f, 1.5f, 2.0f, 3.0f}) {
        SCOPED_TRACE("rate " + std::to_string(rate));
        const int32_t player = CreateAtUnitAmplitude(ZORV_UNIT_PLAYER_ENVELOPE);
        // A value set is limited to 0..2; a connected signal is not.
        for (float& v : InputOf(player, ZORV_PORT_RATE)->zvi_Values) v = rate;
        QueueWhole(player, Envelope(frames), static_cast<int32_t>(frames.size()));
        const std::vector<float> played = PlayTicks(player, 12);
        EXPECT_TRUE(SameFrames(played, ReferenceEnvelope(frames, rate, 1.0f, played.size())));

        // From the frame where one breakpoint is output, the next is output
        // after its duration over the rate, to within a frame; a ramp's end
        // to within one frame's step, a jump's value exactly. A jump lasts
        // the frames the rate needs to pass progress 1.
        size_t at = 0;
        double previous = 0.0;
        for (size_t k = 0; k < frames.size(); ++k) {
            SCOPED_TRACE("breakpoint " + std::to_string(k));
            const float increment = Increment(frames[k].duration);
            const double value = F(frames[k].value);
            const double tolerance = increment == 1.0f ? 0.0 : std::fabs(value - previous) * D(increment) * rate;
            size_t n = at + 1;
            while (n < played.size() && std::fabs(D(played[n]) - value) > tolerance) ++n;
            if (n == played.size()) {
                ADD_FAILURE() << "never output " << value << " after frame " << at;
                break;
            }
            const double expected = increment == 1.0f ? std::ceil(1.0 / rate) : frames[k].duration * kRate / rate;
            EXPECT_NEAR(D(n - at), expected, 1.0) << "frames " << at << " to " << n;
            at = n;
            previous = value;
        }
        EXPECT_EQ(played.back(), F(frames.back().value));
        EXPECT_EQ(Zorv_Delete(player), 0);
    }
}

// A connected rate above 2 can carry a segment of a few frames past its end
// by more than a whole segment; the next one then starts at 0 instead of
// being skipped: from the frame that outputs 0.5, the ramp to 1 takes its
// 0.001 s over the rate, about 9.8 frames.
TEST_F(PlayerTest, EnvelopeOvershootOfAWholeSegmentDoesNotSkipTheNext) {
    const std::vector<EnvelopeFrame> frames = {{2.2 / kRate, 0.5}, {0.001, 1.0}};
    constexpr float kFastRate = 4.5f;
    const int32_t player = CreateAtUnitAmplitude(ZORV_UNIT_PLAYER_ENVELOPE);
    for (float& v : InputOf(player, ZORV_PORT_RATE)->zvi_Values) v = kFastRate;
    QueueWhole(player, Envelope(frames), 2);
    const std::vector<float> played = PlayTicks(player, 1);
    EXPECT_TRUE(SameFrames(played, ReferenceEnvelope(frames, kFastRate, 1.0f, played.size())));
    const auto half = std::find(played.begin(), played.end(), 0.5f);
    const auto full = std::find(played.begin(), played.end(), 1.0f);
    ASSERT_NE(half, played.end());
    ASSERT_NE(full, played.end());
    EXPECT_NEAR(static_cast<double>(full - half), 0.001 * kRate / kFastRate, 1.0);
    for (auto v = half; v != full; ++v) EXPECT_LT(*v, *(v + 1));
}

TEST_F(PlayerTest, EnvelopeQueuedWhileIdleStartsAtTheBlockBoundaryFromTheHeldLevel) {
    const float d = Increment(kThreeEighthsDuration);
    const int32_t player = CreateAtUnitAmplitude(ZORV_UNIT_PLAYER_ENVELOPE);
    // Up to 0.5, ending with an overshoot, then idle for three ticks.
    QueueWhole(player, Envelope({{kThreeEighthsDuration, 0.5}}), 1);
    const std::vector<float> first = PlayTicks(player, 4);
    EXPECT_EQ(first[1], F(0.5 * D(d)));
    for (size_t k = 3; k < first.size(); ++k) ASSERT_EQ(first[k], 0.5f) << k;

    // The next segment starts from exactly the held level with no progress
    // carried over from the old overshoot.
    QueueWhole(player, Envelope({{kThreeEighthsDuration, 1.0}}), 1);
    const std::vector<float> next = PlayTicks(player, 1);
    EXPECT_EQ(next[0], 0.5f);
    EXPECT_EQ(next[1], F(0.5 + 0.5 * D(d)));
    EXPECT_EQ(next[2], F(0.5 + 0.5 * D(F(D(d) + D(d)))));
    EXPECT_EQ(next[3], 1.0f);
}

TEST_F(PlayerTest, EnvelopeRateZeroFreezesAndRateOneResumes) {
    const std::vector<EnvelopeFrame> frames = {{0.01, 1.0}};
    const std::vector<float> reference = ReferenceEnvelope(frames, 1.0f, kFullScale, 128);
    const int32_t player = Create(ZORV_UNIT_PLAYER_ENVELOPE);
    QueueWhole(player, Envelope(frames), 1);
    const std::vector<float> running = PlayTicks(player, 1);
    ASSERT_EQ(Zorv_SetPort(player, ZORV_PORT_RATE, 0, 0.0), 0);
    const std::vector<float> frozen = PlayTicks(player, 1);
    ASSERT_EQ(Zorv_SetPort(player, ZORV_PORT_RATE, 0, 1.0), 0);
    const std::vector<float> resumed = PlayTicks(player, 1);

    EXPECT_TRUE(SameFrames(running, Slice(reference, 0, 64)));
    EXPECT_TRUE(SameFrames(frozen, std::vector<float>(64, reference[64])));
    EXPECT_TRUE(SameFrames(resumed, Slice(reference, 64, 64)));
}

TEST_F(PlayerTest, EnvelopeValueIsConvertedByTheQueuePortsSignalType) {
    float filtered = 0.0f;
    ASSERT_EQ(ZVU_ConvertSignal(ZV_SIGNAL_FILTER_FREQUENCY, 441.0f, &filtered), 0);
    struct Case {
        int32_t signalType;
        double value;
        float expected;
    };
    const Case cases[] = {
        {ZV_SIGNAL_RAW, 3.0, 3.0f},
        {ZV_SIGNAL_RAW, 0.1, 0.1f},
        {ZV_SIGNAL_SIGNED, 3.0, 1.0f},
        {ZV_SIGNAL_SIGNED, -5.0, -1.0f},
        {ZV_SIGNAL_SIGNED, -0.25, -0.25f},
        {ZV_SIGNAL_FILTER_FREQUENCY, 441.0, filtered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.signalType) + ", value " + std::to_string(c.value));
        const int32_t player = CreateAtUnitAmplitude(ZORV_UNIT_PLAYER_ENVELOPE);
        ASSERT_EQ(Zorv_SetPortSignalType(player, static_cast<int32_t>(kQueue), 0, c.signalType), 0);
        QueueWhole(player, Envelope({{0.0, c.value}}), 1);
        EXPECT_EQ(PlayTicks(player, 1)[1], c.expected);
        EXPECT_EQ(Zorv_Delete(player), 0);
    }
}

// ---- PlayerSampleMono, PlayerSampleStereo -------------------------------------------------

TEST_F(PlayerTest, MonoPlayerScalesSamplesByAmplitudeAndHoldsToTheBlockEnd) {
    const std::vector<int16_t> samples = {16384, -16384, -32768, 32767};
    const double values[] = {0.5, -0.5, -1.0, 0.999969482421875};
    for (const float amplitude : {kFullScale, 0.5f, -2.0f}) {
        SCOPED_TRACE("amplitude " + Show(amplitude));
        const int32_t player = Create(ZORV_UNIT_PLAYER_SAMPLE_MONO);
        if (amplitude != kFullScale) ApplyNow(player, ZORV_PORT_AMPLITUDE, 0, amplitude);
        QueueWhole(player, Sample(samples), 4);
        const std::vector<float> played = PlayTicks(player, 1);
        std::vector<float> expected;
        for (int k = 0; k < 8; ++k) expected.push_back(F(D(amplitude) * values[k < 4 ? k : 3]));
        expected.resize(64, F(D(amplitude) * 0.0));  // silence is Amplitude * 0: -0 for a negative one
        EXPECT_TRUE(SameFrames(played, expected));
        EXPECT_EQ(Zorv_Delete(player), 0);
    }
}

TEST_F(PlayerTest, StereoPlayerPlaysLeftAndRightScaledByOneAmplitude) {
    const int32_t player = Create(ZORV_UNIT_PLAYER_SAMPLE_STEREO);
    ApplyNow(player, ZORV_PORT_AMPLITUDE, 0, 0.5f);
    QueueWhole(player, Sample({16384, -32768, 32767, -16384, -8192, 4096}, 2), 3);
    ZorvS_Tick(nullptr, nullptr);
    ComputeBlock(player);
    const Block left = OutputBlock(player, kOutput, 0);
    const Block right = OutputBlock(player, kOutput, 1);
    const float l2 = F(0.5 * 32767.0 / 32768.0);
    EXPECT_EQ(left, (Block{0.25f, l2, -0.125f, -0.125f, -0.125f, -0.125f, -0.125f, -0.125f}));
    EXPECT_EQ(right, (Block{-0.5f, -0.25f, 0.0625f, 0.0625f, 0.0625f, 0.0625f, 0.0625f, 0.0625f}));
    ComputeBlock(player);
    EXPECT_EQ(OutputBlock(player, kOutput, 0), Block{});
    EXPECT_EQ(OutputBlock(player, kOutput, 1), Block{});
}

// ---- PlayerSampleVarRate -------------------------------------------------------------------

// The samples s0, s1, ... as a function of position x: 0 before s0, the
// last sample after the end, linear in between.
double Interpolated(const std::vector<int16_t>& s, double x) {
    auto at = [&s](long j) -> double {
        if (j < 0) return 0.0;
        return s[std::min<size_t>(static_cast<size_t>(j), s.size() - 1)] / 32768.0;
    };
    const double base = std::floor(x);
    const long j = static_cast<long>(base);
    return at(j) + (at(j + 1) - at(j)) * (x - base);
}

std::vector<int16_t> Ramp(size_t count) {
    std::vector<int16_t> s(count);
    for (size_t j = 0; j < count; ++j) s[j] = static_cast<int16_t>((j % 2 == 0 ? 1 : -1) * static_cast<int>(97 * j + 300));
    return s;
}

TEST_F(PlayerTest, VarRatePlayerReadsAtItsRateOneFrameBehind) {
    const std::vector<int16_t> samples = Ramp(40);
    struct Case {
        double rate;
        double samplesPerFrame;  // after the clip to 0..2
    };
    for (const Case c : {Case{kRate, 1.0}, Case{kRate / 2, 0.5}, Case{3 * kRate, 2.0}}) {
        SCOPED_TRACE("rate " + std::to_string(c.rate));
        const int32_t player = CreateAtUnitAmplitude(ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE);
        ApplyNow(player, ZORV_PORT_RATE, 0, F(c.rate));
        QueueWhole(player, Sample(samples), static_cast<int32_t>(samples.size()));
        const std::vector<float> played = PlayTicks(player, 2);
        // Frame k plays position k * rate/r - 1: 0, s0, s1, ... at the frame rate.
        std::vector<float> expected;
        for (size_t k = 0; k < played.size(); ++k) expected.push_back(F(Interpolated(samples, k * c.samplesPerFrame - 1)));
        EXPECT_TRUE(SameFrames(played, expected));
        EXPECT_EQ(Zorv_Delete(player), 0);
    }
}

TEST_F(PlayerTest, VarRatePlayerHoldsWhileItsRateIsNotPositive) {
    const std::vector<int16_t> samples = Ramp(200);
    for (const double rate : {0.0, -kRate, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE("rate " + std::to_string(rate));
        const int32_t player = CreateAtUnitAmplitude(ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE);
        QueueWhole(player, Sample(samples), 200);
        const std::vector<float> running = PlayTicks(player, 1);
        ASSERT_EQ(Zorv_SetPort(player, ZORV_PORT_RATE, 0, rate), 0);
        const std::vector<float> held = PlayTicks(player, 1);
        ASSERT_EQ(Zorv_SetPort(player, ZORV_PORT_RATE, 0, kRate), 0);
        const std::vector<float> resumed = PlayTicks(player, 1);
        // Holding is a pause: the frames go on where they stopped.
        auto frame = [&samples](size_t k) { return F(Interpolated(samples, static_cast<double>(k) - 1)); };
        EXPECT_EQ(running[63], frame(63));
        EXPECT_TRUE(SameFrames(held, std::vector<float>(64, frame(64))));
        for (size_t k = 0; k < 64; ++k) ASSERT_EQ(resumed[k], frame(64 + k)) << k;
        EXPECT_EQ(Zorv_Delete(player), 0);
    }
}

TEST_F(PlayerTest, VarRatePlayerStartsAgainFromTheSampleItHeld) {
    const std::vector<int16_t> first = {1000, -2000, 3000, -4000, 5000};
    const std::vector<int16_t> second = {-6000, 7000, -8000};
    const int32_t player = CreateAtUnitAmplitude(ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE);
    ApplyNow(player, ZORV_PORT_RATE, 0, F(kRate / 2));  // half a sample per frame: the fraction is never 0
    QueueWhole(player, Sample(first), 5);
    const std::vector<float> played = PlayTicks(player, 1);
    EXPECT_EQ(played.back(), 5000 / 32768.0f);
    // The queue ran dry in the middle of a step; new data starts at fraction
    // 0 from the sample held, towards the new data's first sample.
    QueueWhole(player, Sample(second), 3);
    const std::vector<float> again = PlayTicks(player, 1);
    const std::vector<int16_t> joined = {5000, -6000, 7000, -8000};
    std::vector<float> expected;
    for (size_t k = 0; k < again.size(); ++k) expected.push_back(F(Interpolated(joined, k * 0.5)));
    EXPECT_TRUE(SameFrames(again, expected));
}

// ---- Recorders -------------------------------------------------------------------------------

TEST_F(PlayerTest, MonoRecorderStoresEachInputFrameIntoTheFrameCurrentBeforeTheStep) {
    const int32_t recorder = Create(ZORV_UNIT_RECORDER_SAMPLE_MONO);
    const int16_t untouched = 0x1234;
    const int32_t sample = Sample(std::vector<int16_t>(10, untouched));
    Queue(recorder, sample, 2, 6);
    ZorvS_Tick(nullptr, nullptr);
    // Frame 0 only begins the segment; frames 1..6 fill sample frames 2..7.
    const Block input = {0.75f, 1.0f, -1.0f, 0.5f, -2.0f, 2.5f / 32768, 3.5f / 32768, 0.25f};
    for (int i = 0; i < ZORV_BLOCK; ++i) InputOf(recorder, ZORV_PORT_INPUT)->zvi_Values[i] = input[i];
    ComputeBlock(recorder);
    EXPECT_EQ(Read(sample, 10), (std::vector<int16_t>{untouched, untouched, 32767, -32768, 16384, -32768, 2, 4,
                                                      untouched, untouched}));
    ComputeBlock(recorder);  // the segment is done: nothing more is written
    EXPECT_EQ(Read(sample, 10)[8], untouched);
}

TEST_F(PlayerTest, StereoRecorderStoresLeftThenRight) {
    const int32_t recorder = Create(ZORV_UNIT_RECORDER_SAMPLE_STEREO);
    const int32_t sample = Sample(std::vector<int16_t>(6, 0), 2);
    QueueWhole(recorder, sample, 3);
    ZorvS_Tick(nullptr, nullptr);
    const Block left = {0.1f, 0.5f, -1.0f, 0.25f, 0.125f, 0, 0, 0};
    const Block right = {0.2f, -0.5f, 1.0f, -0.25f, 0.375f, 0, 0, 0};
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        InputOf(recorder, ZORV_PORT_INPUT, 0)->zvi_Values[i] = left[i];
        InputOf(recorder, ZORV_PORT_INPUT, 1)->zvi_Values[i] = right[i];
    }
    ComputeBlock(recorder);
    EXPECT_EQ(Read(sample, 6, 2), (std::vector<int16_t>{16384, -16384, -32768, 32767, 8192, -8192}));
}

// ---- Stop requests from the data ------------------------------------------------------------

TEST_F(PlayerTest, DataThatAsksForAStopStopsThePlayerAtTheEndOfThatTick) {
    const int32_t player = CreateAtUnitAmplitude(ZORV_UNIT_PLAYER_SAMPLE_MONO);
    const Tap tap = TapOutput(player, 0, 256);
    StartWithPriority(player, 2);
    ASSERT_EQ(Zorv_QueueDataAt(1, player, kQueue, Sample({1111, 2222}), 0, 2, ZORV_QUEUE_AUTO_STOP), 0);
    std::vector<int16_t> after(100);
    for (int k = 0; k < 100; ++k) after[k] = static_cast<int16_t>(3001 + k);
    ASSERT_EQ(Zorv_QueueDataAt(1, player, kQueue, Sample(after), 0, 100, 0), 0);

    Ticks(1);
    EXPECT_EQ(UnitOf(player)->zvu_Running, ZVU_RUNNING);
    Ticks(1);
    EXPECT_EQ(UnitOf(player)->zvu_Running, ZVU_STOPPED) << "stopped at the end of tick 1";
    Ticks(3);
    // Frame f of the engine is in sample frame f - 1. Tick 1 plays 1111,
    // 2222, 2222 (the stop request) and then the rest of its 64 frames from
    // the next segment; from tick 2 on the output holds its last value.
    const std::vector<int16_t> recorded = Recorded(tap);
    for (int f = 1; f <= 256; ++f) {
        int expected = 0;
        if (f == 64) expected = 1111;
        if (f == 65 || f == 66) expected = 2222;
        if (f >= 67) expected = 3001 + std::min(f, 127) - 67;
        ASSERT_EQ(recorded[f - 1], expected) << "frame " << f;
    }
}

TEST_F(PlayerTest, StopFromInsideNestedCircuitsStopsTheOuterCircuitAndHoldsItsMembers) {
    const int32_t stopping = CreateAtUnitAmplitude(ZORV_UNIT_PLAYER_SAMPLE_MONO);
    const int32_t playing = CreateAtUnitAmplitude(ZORV_UNIT_PLAYER_SAMPLE_MONO);
    std::vector<int16_t> long_(1000);
    for (int k = 0; k < 1000; ++k) long_[k] = static_cast<int16_t>(10 * k + 10);
    QueueWhole(playing, Sample(long_), 1000);
    ASSERT_EQ(Zorv_QueueDataAt(1, stopping, kQueue, Sample({5, 6}), 0, 2, ZORV_QUEUE_AUTO_STOP), 0);
    const int32_t innerMembers[] = {stopping};
    const int32_t inner = Zorv_CreateCircuit(innerMembers, 1, 0);
    ASSERT_GT(inner, 0);
    const int32_t outerMembers[] = {inner, playing};
    const int32_t outer = Zorv_CreateCircuit(outerMembers, 2, 0);
    ASSERT_GT(outer, 0);
    const Tap tap = TapOutput(playing, 0, 200);
    ASSERT_EQ(Zorv_StartUnit(outer), 0);

    Ticks(1);
    EXPECT_EQ(UnitOf(outer)->zvu_Running, ZVU_RUNNING);
    Ticks(1);
    EXPECT_EQ(UnitOf(outer)->zvu_Running, ZVU_STOPPED) << "the outermost circuit stops at the end of tick 1";
    EXPECT_EQ(UnitOf(inner)->zvu_Flags & ZVU_FLAG_STOP_REQUESTED, 0);
    EXPECT_EQ(UnitOf(stopping)->zvu_Flags & ZVU_FLAG_STOP_REQUESTED, 0);
    // Both members hold the last value they computed, in every frame.
    const float last = long_[127] / 32768.0f;
    Block heldPlaying;
    heldPlaying.fill(last);
    EXPECT_EQ(OutputBlock(playing, kOutput), heldPlaying);
    EXPECT_EQ(OutputBlock(stopping, kOutput), Block{});
    Ticks(2);
    const std::vector<int16_t> recorded = Recorded(tap);
    for (int f = 1; f <= 200; ++f) ASSERT_EQ(recorded[f - 1], long_[std::min(f, 127)]) << "frame " << f;
}

// ---- Round trip ---------------------------------------------------------------------------------

TEST_F(PlayerTest, StereoSamplePlayedIntoAStereoRecorderComesBackBitForBitOneFrameOn) {
    constexpr int32_t kFrames = 100;
    std::vector<int16_t> source(2 * kFrames);
    for (int32_t j = 0; j < kFrames; ++j) {
        source[2 * j] = static_cast<int16_t>(static_cast<uint16_t>(j * 40503u + 17u));
        source[2 * j + 1] = static_cast<int16_t>(static_cast<uint16_t>(~(j * 2654435761u >> 16)));
    }
    const int16_t extremes[] = {-32768, 32767, 32767, -32768, -1, 1, 0, 0};
    for (int i = 0; i < 8; ++i) source[2 + i] = extremes[i];
    const int32_t player = CreateAtUnitAmplitude(ZORV_UNIT_PLAYER_SAMPLE_STEREO);
    const int32_t recorder = Create(ZORV_UNIT_RECORDER_SAMPLE_STEREO);
    for (int32_t part = 0; part < 2; ++part) {
        ASSERT_EQ(Zorv_ConnectUnits(player, static_cast<int32_t>(kOutput), part, recorder, ZORV_PORT_INPUT, part), 0);
    }
    const int32_t copy = Sample(std::vector<int16_t>(2 * kFrames, 0x7777), 2);
    QueueWhole(player, Sample(source, 2), kFrames);
    QueueWhole(recorder, copy, kFrames);
    StartWithPriority(player, 2);
    StartWithPriority(recorder, 1);
    Ticks(3);

    // Both queues begin at frame 0. The recorder's frame 0 only begins its
    // segment, so copy frame j receives the player's frame j + 1: source
    // frame j + 1. Its last frame receives frame 100, in which the player,
    // done with its data within that block, still holds source frame 99.
    std::vector<int16_t> expected(source.begin() + 2, source.end());
    expected.push_back(source[2 * (kFrames - 1)]);
    expected.push_back(source[2 * (kFrames - 1) + 1]);
    EXPECT_EQ(Read(copy, 2 * kFrames, 2), expected);
}

}  // namespace
