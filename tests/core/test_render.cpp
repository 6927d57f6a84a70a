// Pull mode: ticks computed on request into the caller's buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/memory.h"
#include "host/host.h"
#include "tests/support/engine.h"
#include "zorv.h"

using zorv_test::EngineTest;

namespace {
// A frame is two interleaved samples, left then right, so the first sample of tick t in a buffer
// sits at t * kSamplesPerTick.
constexpr size_t kSamplesPerTick = 2 * ZORV_FRAMES_PER_TICK;

// A sine into the line output, started on an odd tick, with a frequency
// change due on another: what a tick computes depends on the commands due.
void BuildTimedPatch() {
    const int32_t sine = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
    const int32_t out = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
    // Only part 0 of the output is fed, so the sine is expected in the even, left samples.
    ASSERT_EQ(Zorv_ConnectUnits(sine, ZORV_PORT_OUTPUT, 0, out, ZORV_PORT_INPUT, 0), 0);
    ASSERT_EQ(Zorv_SetPort(sine, ZORV_PORT_AMPLITUDE, 0, 0.7), 0);
    // Times are absolute ticks, so the patch gives the same frames again only on an engine whose
    // tick count starts from 0.
    ASSERT_EQ(Zorv_StartUnitAt(3, sine), 0);
    ASSERT_EQ(Zorv_StartUnitAt(3, out), 0);
    ASSERT_EQ(Zorv_SetPortAt(8, sine, ZORV_PORT_FREQUENCY, 0, 2500.0), 0);
}

// A line input straight into the line output.
void BuildThrough() {
    const int32_t in = Zorv_CreateUnit(ZORV_UNIT_LINE_IN, 0, 0);
    const int32_t out = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
    for (int32_t part = 0; part < 2; ++part) {
        ASSERT_EQ(Zorv_ConnectUnits(in, ZORV_PORT_OUTPUT, part, out, ZORV_PORT_INPUT, part), 0);
    }
    ASSERT_EQ(Zorv_StartUnitAt(0, in), 0);
    ASSERT_EQ(Zorv_StartUnitAt(0, out), 0);
}

// Has to be even, since the reference is made two ticks per call, has to reach past the change at
// tick 8, and has to equal the sum of the render counts below.
constexpr int32_t kPatchTicks = 16;
}  // namespace

// A plain test without the engine fixture, because the first two calls need an engine that is not
// yet initialised.
TEST(Render, NeedsAStartedNonRealTimeEngine) {
    int16_t frames[kSamplesPerTick];
    float floats[kSamplesPerTick];
    EXPECT_EQ(Zorv_RenderTicks(1, nullptr, frames), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_RenderTicksFloat(1, nullptr, floats), ZORV_ERR_NOT_INITIALIZED);
    ASSERT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(Zorv_RenderTicks(1, nullptr, frames), ZORV_ERR_NOT_STARTED);
    EXPECT_EQ(Zorv_RenderTicksFloat(1, nullptr, floats), ZORV_ERR_NOT_STARTED);
    EXPECT_EQ(Zorv_GetTickCount(), 0);
    EXPECT_EQ(Zorv_Terminate(), 0);
}

TEST_F(EngineTest, RenderRefusesBadCountsAndAMissingOutput) {
    StartNonRealTime();
    int16_t frames[kSamplesPerTick];
    float floats[kSamplesPerTick];
    EXPECT_EQ(Zorv_RenderTicks(-1, nullptr, frames), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_RenderTicksFloat(-1, nullptr, floats), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_RenderTicks(1, nullptr, nullptr), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_RenderTicksFloat(1, nullptr, nullptr), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_GetTickCount(), 0) << "a refused call computes nothing";
    // With a count of 0 nothing is written, so a missing output is accepted and the result is 0
    // ticks.
    EXPECT_EQ(Zorv_RenderTicks(0, nullptr, nullptr), 0);
    EXPECT_EQ(Zorv_RenderTicksFloat(0, nullptr, nullptr), 0);
    EXPECT_EQ(Zorv_GetTickCount(), 0);
    // The count and buffer are valid here, so the held mutex alone explains the error. The call
    // reports it instead of waiting, even on the thread that holds the lock.
    ASSERT_EQ(ZVHost_Lock(), 0);
    EXPECT_EQ(Zorv_RenderTicks(1, nullptr, frames), ZORV_ERR_HOST_MUTEX) << "it holds the host mutex";
    ASSERT_EQ(ZVHost_Unlock(), 0);
}

// Exactly the requested ticks, in any grouping, give the frames the tick
// engine gives two ticks at a time; the single-precision mix converts to them.
TEST_F(EngineTest, RenderedFramesEqualTheTickEnginesInAnyGrouping) {
    StartNonRealTime();
    BuildTimedPatch();
    std::vector<int16_t> reference(kPatchTicks * kSamplesPerTick);
    // The tick engine is called directly here, so the test takes the host mutex that the render
    // calls take for themselves.
    ASSERT_EQ(ZVHost_Lock(), 0);
    for (int32_t t = 0; t < kPatchTicks; t += 2) ZorvS_RunTicks(nullptr, &reference[t * kSamplesPerTick]);
    ASSERT_EQ(ZVHost_Unlock(), 0);
    // A full stop and start brings the tick count back to 0, so the commands for ticks 3 and 8
    // fall due at the same places in the next run.
    ASSERT_EQ(Zorv_StopEngine(), 0);

    ASSERT_EQ(Zorv_StartEngine(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    BuildTimedPatch();
    std::vector<int16_t> rendered(kPatchTicks * kSamplesPerTick);
    int32_t done = 0;
    // The groups cover ticks 0, 1 to 3, none, 4 to 8 and 9 to 15. Both timed commands thus fall on
    // the last tick of a group, and odd counts split the pairs that the reference was computed in.
    for (int32_t count : {1, 3, 0, 5, 7}) {
        EXPECT_EQ(Zorv_RenderTicks(count, nullptr, &rendered[done * kSamplesPerTick]), count);
        done += count;
        EXPECT_EQ(Zorv_GetTickCount(), done);
        EXPECT_EQ(Zorv_GetFrameCount(), done * ZORV_FRAMES_PER_TICK);
    }
    ASSERT_EQ(done, kPatchTicks);
    EXPECT_EQ(rendered, reference);
    ASSERT_EQ(Zorv_StopEngine(), 0);

    ASSERT_EQ(Zorv_StartEngine(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    BuildTimedPatch();
    std::vector<float> mix(kPatchTicks * kSamplesPerTick);
    EXPECT_EQ(Zorv_RenderTicksFloat(kPatchTicks, nullptr, mix.data()), kPatchTicks);
    std::vector<int16_t> converted;
    for (float x : mix) converted.push_back(ZorvS_FloatToShort(x));
    EXPECT_EQ(converted, reference);
    // Sample 512 is the first left sample of tick 4, one tick after the start. Without this check,
    // three silent runs would also compare equal.
    EXPECT_NE(reference[4 * kSamplesPerTick], 0) << "the patch sounds";
}

TEST_F(EngineTest, InputReachesLineInAndANullInputIsSilence) {
    StartNonRealTime();
    BuildThrough();
    std::vector<int16_t> input(2 * kSamplesPerTick);
    // The right channel climbs from -19999 to -19745, so a shifted or swapped sample shows. The
    // sum is unsigned and wraps, and the cast brings it back to the negative value.
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<int16_t>(i % 2 == 0 ? 32767 : -20000 + i);
    std::vector<int16_t> output(2 * kSamplesPerTick, 1);
    ASSERT_EQ(Zorv_RenderTicks(2, input.data(), output.data()), 2);
    for (size_t i = 0; i < input.size(); ++i) {
        // Input is scaled by 1/32767 but output by 32768, so samples do not come back unchanged:
        // -19999 becomes about -19999.61 and rounds to -20000, while 32767 becomes about 1.0 and
        // is clamped to 32767.
        ASSERT_EQ(output[i], ZorvS_FloatToShort(static_cast<float>(input[i]) * (1.0f / 32767.0f))) << "sample " << i;
    }
    // The buffer still holds the loud frames of the previous call, so zeros show that silence was
    // really written.
    ASSERT_EQ(Zorv_RenderTicks(1, nullptr, output.data()), 1);
    for (size_t i = 0; i < kSamplesPerTick; ++i) ASSERT_EQ(output[i], 0) << "not the last input: sample " << i;

    // Single precision: the input as it is, the mix unclipped.
    std::vector<float> floats(kSamplesPerTick);
    // 1.5 lies beyond full scale and would come back smaller if the mix were clipped. The right
    // values are multiples of 1/512, exact in single precision, so the buffers can be compared for
    // equality.
    for (size_t i = 0; i < floats.size(); ++i) floats[i] = i % 2 == 0 ? 1.5f : -0.25f * static_cast<float>(i) / 128;
    std::vector<float> mix(kSamplesPerTick, 9.0f);
    ASSERT_EQ(Zorv_RenderTicksFloat(1, floats.data(), mix.data()), 1);
    EXPECT_EQ(mix, floats);
    ASSERT_EQ(Zorv_RenderTicksFloat(1, nullptr, mix.data()), 1);
    EXPECT_EQ(mix, std::vector<float>(kSamplesPerTick, 0.0f));
}
