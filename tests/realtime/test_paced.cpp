// The engine in real time on a paced device (the tests' JACK dummy server):
// ticks advance at the frame rate, the load is reported, and a stop ends the
// waits of every thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "host/host.h"
#include "tests/support/engine.h"
#include "tests/realtime/device_environment.h"
#include "zorv.h"

namespace {
using Clock = std::chrono::steady_clock;
using zorv_test::CaptureStdout;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class PacedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Zorv_Initialize(), 0);
        ASSERT_EQ(Zorv_Start(0, 44100.0), 0) << "the tests' JACK server should be the default device";
    }
    void TearDown() override {
        if (gZorvFront.zvf_InitCount > 0) {
            EXPECT_EQ(Zorv_Terminate(), 0);
        }
    }
};
}  // namespace

TEST_F(PacedTest, TicksAdvanceAtAboutTheFrameRate) {
    EXPECT_EQ(ZVHost_IsRunning(), 1);
    EXPECT_NE(gZorvHost->zvh_Stream, nullptr);
    const int32_t start = Zorv_GetTickCount();
    const auto began = Clock::now();
    ASSERT_EQ(Zorv_SleepUntilTick(start + 689), 0);  // a second of ticks at 44100
    const double seconds = SecondsSince(began);
    // A sanity bound, not a measurement: a paced device takes about a second.
    EXPECT_GT(seconds, 0.5);
    EXPECT_LT(seconds, 5.0);
    EXPECT_GE(Zorv_GetTickCount() - start, 689);
    const double usage = Zorv_GetUsage();
    EXPECT_GE(usage, 0.0);
    EXPECT_LT(usage, 1.0);
    // A target that is not in the future returns at once.
    EXPECT_EQ(Zorv_SleepUntilTick(start), 0);
    // The frame count moves by a block at a time while a callback computes,
    // so it is read once the stream is closed and no callback runs.
    ASSERT_EQ(Zorv_Stop(), 0);
    EXPECT_EQ(Zorv_GetFrameCount() % 128, 0) << "the callback computes two ticks at a time";
}

// The device probe finds the device the stream plays on, and leaves the
// running stream alone.
TEST_F(PacedTest, TheDeviceProbeFindsTheRunningDeviceAndLeavesItPlaying) {
    EXPECT_EQ(Zorv_HasAudioDevices(0), 1);
    const int32_t start = Zorv_GetTickCount();
    ASSERT_EQ(Zorv_SleepUntilTick(start + 20), 0);
    EXPECT_EQ(ZVHost_IsRunning(), 1);
}

TEST_F(PacedTest, StopEndsARealTimeWait) {
    ASSERT_EQ(Zorv_Stop(), 0);
    EXPECT_EQ(ZVHost_IsRunning(), 0);
    EXPECT_EQ(Zorv_GetUsage(), 0.0);
    EXPECT_EQ(Zorv_SleepUntilTick(Zorv_GetTickCount() + 10), ZORV_ERR_NOT_STARTED);
}

TEST_F(PacedTest, StopByAnotherThreadEndsAWaitInProgress) {
    std::atomic<int32_t> result{1};
    std::thread waiter([&] { result = Zorv_SleepUntilTick(Zorv_GetTickCount() + 44100 * 60); });  // an hour
    ASSERT_EQ(Zorv_SleepForTicks(20), 0);  // the waiter is asleep by now, most likely
    ASSERT_EQ(Zorv_Stop(), 0);
    waiter.join();
    EXPECT_EQ(result.load(), ZORV_ERR_NOT_STARTED);
}

TEST_F(PacedTest, ASoundIsComputedWhileTheStreamRuns) {
    const int32_t sine = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
    const int32_t out = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
    ASSERT_GT(sine, 0);
    ASSERT_GT(out, 0);
    ASSERT_EQ(Zorv_ConnectUnits(sine, ZORV_PORT_OUTPUT, 0, out, ZORV_PORT_INPUT, 0), 0);
    ASSERT_EQ(Zorv_StartUnit(sine), 0);
    ASSERT_EQ(Zorv_StartUnit(out), 0);
    ASSERT_EQ(Zorv_SleepForTicks(50), 0);
    const double phase = Zorv_GetPort(sine, ZORV_PORT_PHASE, 0);
    EXPECT_NE(phase, 0.0) << "the oscillator runs";
    ASSERT_EQ(Zorv_StopUnit(sine), 0);
    ASSERT_EQ(Zorv_SleepForTicks(4), 0);
    const double stopped = Zorv_GetPort(sine, ZORV_PORT_PHASE, 0);
    ASSERT_EQ(Zorv_SleepForTicks(20), 0);
    EXPECT_EQ(Zorv_GetPort(sine, ZORV_PORT_PHASE, 0), stopped) << "a stopped oscillator holds its phase";
    ASSERT_EQ(Zorv_Delete(sine), 0);
    ASSERT_EQ(Zorv_Delete(out), 0);
}

TEST_F(PacedTest, APostToAFullFifoWaitsForTheStreamToMakeRoom) {
    const int32_t sine = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
    ASSERT_GT(sine, 0);
    const int32_t later = Zorv_GetTickCount() + 44100;  // far ahead: the commands pile up
    int32_t failures = 0;
    for (int i = 0; i < 5 * 1024; ++i) {
        if (Zorv_SetPortAt(later, sine, ZORV_PORT_FREQUENCY, 0, 220.0 + i) != 0) ++failures;
    }
    EXPECT_EQ(failures, 0) << "every post found room once the stream had drained the FIFO";
    ASSERT_EQ(Zorv_Delete(sine), 0);
}

TEST(PacedLifecycle, FinalTerminateClosesAStreamStillSharedByAnotherStart) {
    ASSERT_EQ(Zorv_StartEngine(0, 44100.0), 0);
    ASSERT_EQ(Zorv_StartEngine(0, 44100.0), 0);  // shared: one stream
    ASSERT_EQ(Zorv_SleepForTicks(8), 0);
    EXPECT_EQ(Zorv_StopEngine(), 0);  // nested: the stream stays open
    EXPECT_EQ(ZVHost_IsRunning(), 1);
    EXPECT_EQ(Zorv_StopEngine(), 0);  // final: closes it before tearing down
    EXPECT_EQ(gZorvHost, nullptr);
    // A new engine starts again on the device.
    ASSERT_EQ(Zorv_StartEngine(0, 44100.0), 0);
    EXPECT_EQ(Zorv_StopEngine(), 0);
}

TEST(PacedLifecycle, TraceLevelOnePrintsTheLatencyLine) {
    ASSERT_EQ(Zorv_Initialize(), 0);
    Zorv_SetTrace(1);
    const std::string out = CaptureStdout([] {
        ASSERT_EQ(Zorv_Start(0, 44100.0), 0);
        std::fflush(stdout);
    });
    Zorv_SetTrace(0);
    const char* const head = "Zorv: Latency = framesPerBuffer * numberOfBuffers =\n";
    const size_t at = out.find(head);
    ASSERT_NE(at, std::string::npos) << out;
    int buffers = 0, frames = 0, milliseconds = 0;
    char end = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + at + std::strlen(head), "     512 * %d = %d frames = %d msecs%c", &buffers,
                          &frames, &milliseconds, &end),
              4)
        << out;
    EXPECT_EQ(end, '.');
    EXPECT_GE(buffers, 2);
    EXPECT_EQ(frames, 512 * buffers);
    EXPECT_EQ(milliseconds, 512 * buffers * 1000 / 44100);
    EXPECT_EQ(Zorv_Terminate(), 0);
}

// Which client feeds the server's playback ports shows the path: the engine's
// JACK client ("zorv") on JACK's host API, ALSA's jack plugin (a client named
// after the program) when ZORV_HOST_API=alsa asks for ALSA.
TEST_F(PacedTest, PlaysAsANativeJackClientUnlessAlsaIsNamed) {
    ASSERT_EQ(Zorv_SleepForTicks(16), 0);
    std::string connections;
    if (FILE* lsp = popen("jack_lsp -c system:playback_1 2>/dev/null", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, lsp) != nullptr) connections += line;
        pclose(lsp);
    }
    const char* named = std::getenv("ZORV_HOST_API");
    const bool alsa = named != nullptr && std::strcmp(named, "alsa") == 0;
    ASSERT_NE(connections.find("system:playback_1\n   "), std::string::npos) << connections;
    EXPECT_EQ(connections.find("zorv:out_0") != std::string::npos, !alsa) << connections;
    EXPECT_EQ(connections.find(":out_000") != std::string::npos, alsa) << connections;
}
