// Life cycle: counted initialisation and start, shared mode, the banner and
// the trace level, and the allocation count returned by the final terminate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/front.h"
#include "data/data.h"
#include "host/host.h"
#include "tests/support/engine.h"
#include "tests/support/fresh_process.h"
#include "zorv.h"

using zorv_test::CaptureStdout;

namespace {
const char* const kBanner = "Zorv V14.1 R-NoCapture (C) the Zorv project\n";
}

TEST(Lifecycle, CallsBeforeInitialisationReportNotInitialized) {
    ASSERT_EQ(gZorvFront.zvf_InitCount, 0);
    EXPECT_EQ(Zorv_Terminate(), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_Stop(), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_CheckEngineErrors(), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_Delete(65536), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_SleepUntilTick(0), ZORV_ERR_NOT_INITIALIZED);
    // A start before initialisation fails in the host.
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), ZORV_ERR_HOST_INIT);
    EXPECT_EQ(gZorvFront.zvf_StartCount, 0);
}

TEST(Lifecycle, NestedInitialiseAndTerminate) {
    ASSERT_EQ(Zorv_Initialize(), 0);
    ASSERT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(gZorvFront.zvf_InitCount, 2);
    EXPECT_EQ(Zorv_Terminate(), 0);  // nested: only counts down
    EXPECT_EQ(gZorvFront.zvf_InitCount, 1);
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);  // still usable
    EXPECT_EQ(Zorv_Terminate(), 0);          // final: no allocation left live
    EXPECT_EQ(gZorvFront.zvf_InitCount, 0);
    EXPECT_EQ(Zorv_CheckEngineErrors(), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(gZorvHost, nullptr);
}

TEST(Lifecycle, TerminateReturnsTheLiveAllocationCount) {
    ASSERT_EQ(Zorv_Initialize(), 0);
    // The bridge's first dummy, the host record and the wavetable set.
    const int32_t fresh = Zorv_Debug(5, 0);
    EXPECT_GE(fresh, 2);
    // A thing that can never be freed: its release could not reach the back.
    const int32_t token = ZorvF_CreateThing(64, ZORV_THING_SAMPLE);
    ASSERT_GT(token, 0);
    ZorvThing* stuck = ZorvF_FindThing(token);
    ZorvF_TakeReference(stuck);  // a holder that never lets go
    EXPECT_EQ(Zorv_Terminate(), 1);
    std::free(stuck);  // the engine is gone; give the block back by hand
    // The next initialisation starts from zero again.
    ASSERT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(Zorv_Debug(5, 0), fresh);
    EXPECT_EQ(Zorv_Terminate(), 0);
}

TEST(Lifecycle, StartRateDefaultsAndDerivedValues) {
    struct Case {
        double requested;
        double effective;
    } cases[] = {{0.0, 44100.0}, {1.0, 44100.0}, {-5.0, 44100.0}, {__builtin_nan(""), 44100.0},
                 {1.5, 1.5}, {22050.0, 22050.0}, {48000.0, 48000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        ASSERT_EQ(Zorv_Initialize(), 0);
        ASSERT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, c.requested), 0);
        EXPECT_EQ(Zorv_GetFrameRate(), c.effective);
        EXPECT_EQ(gZorvFront.zvf_FramePeriod, 1.0 / c.effective);
        EXPECT_EQ(gZorvFront.zvf_TwoOverRate, static_cast<float>(2.0 / c.effective));
        EXPECT_EQ(Zorv_GetTickRate(), c.effective * 0.015625);
        EXPECT_EQ(Zorv_Stop(), 0);
        EXPECT_EQ(Zorv_Terminate(), 0);
    }
}

TEST(Lifecycle, UsageLimitIsPointNineInSinglePrecision) {
    ASSERT_EQ(Zorv_Initialize(), 0);
    uint32_t bits = 0;
    std::memcpy(&bits, &gZorvFront.zvf_UsageLimit, sizeof bits);
    EXPECT_EQ(bits, 0x3F666666u);
    EXPECT_EQ(Zorv_Terminate(), 0);
}

TEST(Lifecycle, TraceFlagImpliesNonRealTimeAndSharedStartsCompareFlags) {
    ASSERT_EQ(Zorv_Initialize(), 0);
    ASSERT_EQ(Zorv_Start(ZORV_START_SAMPLE_TRACE, 22050.0), 0);
    EXPECT_EQ(gZorvFront.zvf_StartFlags, 6);
    EXPECT_EQ(Zorv_Start(ZORV_START_SAMPLE_TRACE, 22050.0), 0);  // shared: flags equal after adding 4
    EXPECT_EQ(Zorv_Start(6, 8000.0), 0);                          // the rate of a shared start is ignored
    EXPECT_EQ(Zorv_GetFrameRate(), 22050.0);
    EXPECT_EQ(gZorvFront.zvf_StartCount, 3);
    EXPECT_EQ(Zorv_Start(0, 22050.0), ZORV_ERR_DOUBLE_START);
    EXPECT_EQ(gZorvFront.zvf_StartCount, 3);  // -78 changes nothing
    EXPECT_EQ(Zorv_Stop(), 0);
    EXPECT_EQ(Zorv_Stop(), 0);
    EXPECT_EQ(ZVHost_IsRunning(), 1);  // still started once
    EXPECT_EQ(Zorv_Stop(), 0);
    EXPECT_EQ(ZVHost_IsRunning(), 0);
    EXPECT_EQ(Zorv_Stop(), 0);  // not started: nothing to do
    EXPECT_EQ(gZorvFront.zvf_StartCount, 0);
    EXPECT_EQ(Zorv_Terminate(), 0);
}

TEST(Lifecycle, FinalTerminateClosesASharedStartThatWasNeverStopped) {
    ASSERT_EQ(Zorv_StartEngine(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    ASSERT_EQ(Zorv_StartEngine(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    EXPECT_EQ(Zorv_StopEngine(), 0);  // nested: the start count stays
    EXPECT_EQ(gZorvFront.zvf_StartCount, 2);
    EXPECT_EQ(Zorv_StopEngine(), 0);
    EXPECT_EQ(gZorvFront.zvf_StartCount, 0);
    EXPECT_EQ(ZVHost_IsRunning(), 0);
    // A fresh engine may start with other flags.
    ASSERT_EQ(Zorv_StartEngine(ZORV_START_SAMPLE_TRACE, 44100.0), 0);
    EXPECT_EQ(Zorv_StopEngine(), 0);
}

TEST(Lifecycle, BannerPrintedOnEveryInitialiseWhileTracing) {
    Zorv_SetTrace(1);
    std::string out = CaptureStdout([] { ASSERT_EQ(Zorv_Initialize(), 0); });
    EXPECT_EQ(out, kBanner);
    // Initialisation cleared the level; a level set now governs nested calls.
    EXPECT_EQ(Zorv_GetTrace(), 0);
    out = CaptureStdout([] { ASSERT_EQ(Zorv_Initialize(), 0); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(Zorv_SetTrace(-1), -1);  // negative counts as a high level
    out = CaptureStdout([] {
        ASSERT_EQ(Zorv_Initialize(), 0);
        ASSERT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
        ASSERT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    });
    EXPECT_EQ(out, std::string(kBanner) + "Zorv open in shared mode. gZorvFront.zvf_StartCount = 2\n");
    Zorv_SetTrace(1);  // level 1 does not print the shared-mode line
    out = CaptureStdout([] { ASSERT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0); });
    EXPECT_EQ(out, "");
    Zorv_SetTrace(0);
    EXPECT_EQ(Zorv_Terminate(), 0);
    EXPECT_EQ(Zorv_Terminate(), 0);
    EXPECT_EQ(Zorv_Terminate(), 0);
}

TEST(Lifecycle, TraceCallsNeedNoEngine) {
    EXPECT_EQ(Zorv_SetTrace(7), 7);
    EXPECT_EQ(Zorv_GetTrace(), 7);
    EXPECT_EQ(Zorv_SetTrace(0), 0);
}

TEST(Lifecycle, PendingBackErrorIsReturnedOnceByTheNextCall) {
    ASSERT_EQ(Zorv_Initialize(), 0);
    ZorvS_SetBackError(ZORV_ERR_F2B_FIFO);
    EXPECT_EQ(Zorv_Stop(), ZORV_ERR_F2B_FIFO);  // the call does nothing else
    EXPECT_EQ(Zorv_Stop(), 0);
    ZorvS_SetBackError(ZORV_ERR_F2B_FIFO);
    EXPECT_EQ(Zorv_Terminate(), ZORV_ERR_F2B_FIFO);  // the engine stays initialised
    EXPECT_EQ(gZorvFront.zvf_InitCount, 1);
    EXPECT_EQ(Zorv_Terminate(), 0);
}

TEST(Lifecycle, ReinitialisationKeepsGenerationsCounting) {
    ZORV_IN_FRESH_PROCESS();
    ASSERT_EQ(Zorv_Initialize(), 0);
    const int32_t before = ZorvF_CreateThing(sizeof(ZorvSample), ZORV_THING_TABLE);
    EXPECT_EQ(before, 0x10000);
    EXPECT_EQ(Zorv_Terminate(), 0);
    ASSERT_EQ(Zorv_Initialize(), 0);
    const int32_t after = ZorvF_CreateThing(sizeof(ZorvSample), ZORV_THING_TABLE);
    EXPECT_EQ(after, 0x20000);  // same slot, next generation
    EXPECT_EQ(ZorvF_FindThing(before), nullptr);
    EXPECT_EQ(Zorv_Terminate(), 0);
}
