// Engine time, waiting for a tick in non-real-time mode, the check for back
// errors and the debug call.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "core/commands.h"
#include "core/front.h"
#include "data/data.h"
#include "host/host.h"
#include "tests/support/engine.h"
#include "zorv.h"

using zorv_test::CaptureStdout;
using zorv_test::EngineTest;

// A plain TEST, so no fixture sets up the engine. The counters are compared with the live fields
// of gZorvFront rather than with constants, so the test holds whatever values they have when it
// runs.
TEST(Time, QueriesNeedNoEngine) {
    EXPECT_EQ(Zorv_GetVersion(), 141);
    EXPECT_EQ(Zorv_GetFramesPerTick(), 64);
    EXPECT_EQ(Zorv_GetTickCount(), gZorvFront.zvf_TickCount);
    EXPECT_EQ(Zorv_GetFrameCount(), gZorvFront.zvf_FrameCount);
    EXPECT_EQ(ZorvF_GetObjectCount(), gZorvFront.zvf_ThingCount);
}

TEST_F(EngineTest, TimeIsZeroAfterInitialisationAndRatesFollowTheStart) {
    EXPECT_EQ(Zorv_GetTickCount(), 0);
    EXPECT_EQ(Zorv_GetFrameCount(), 0);
    EXPECT_EQ(Zorv_GetFrameRate(), 0.0);
    StartNonRealTime(ZORV_START_NON_REAL_TIME, 0.0);
    EXPECT_EQ(Zorv_GetFrameRate(), 44100.0);
    // 44100 / 64 = 689.0625 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(Zorv_GetTickRate(), 689.0625);
    EXPECT_EQ(Zorv_GetFramesPerTick(), 64);
}

TEST_F(EngineTest, NonRealTimeSleepComputesTicksTwoAtATime) {
    StartNonRealTime();
    EXPECT_EQ(Zorv_SleepUntilTick(0), 0);  // at least two ticks, even for a past target
    EXPECT_EQ(Zorv_GetTickCount(), 2);
    EXPECT_EQ(Zorv_GetFrameCount(), 128);
    EXPECT_EQ(Zorv_SleepUntilTick(-100), 0);  // already passed
    EXPECT_EQ(Zorv_GetTickCount(), 4);
    EXPECT_EQ(Zorv_SleepUntilTick(7), 0);  // passes start at 4, 6 and 8: the last one at or after 7
    EXPECT_EQ(Zorv_GetTickCount(), 10);
    EXPECT_EQ(Zorv_SleepUntilTick(10), 0);  // one pass, starting at 10
    EXPECT_EQ(Zorv_GetTickCount(), 12);
    EXPECT_EQ(Zorv_GetFrameCount(), 12 * 64);
}

TEST_F(EngineTest, SleepForTicksCountsFromNow) {
    StartNonRealTime();
    // The target is tick 0 + 10. Passes start at 0, 2, 4, 6, 8 and 10, and the last one leaves the
    // count at 12.
    EXPECT_EQ(Zorv_SleepForTicks(10), 0);
    EXPECT_EQ(Zorv_GetTickCount(), 12);
}

TEST_F(EngineTest, NonRealTimeSleepHoldsTheHostMutex) {
    StartNonRealTime();
    ASSERT_EQ(ZVHost_Lock(), 0);
    EXPECT_EQ(Zorv_SleepUntilTick(10), ZORV_ERR_HOST_MUTEX);  // a second entry by this thread
    // The refusal comes before the first pass, so no tick was computed.
    EXPECT_EQ(Zorv_GetTickCount(), 0);
    ASSERT_EQ(ZVHost_Unlock(), 0);
}

// The engine is initialised but not started. Past, far and negative targets give the same error,
// so the result does not depend on the target.
TEST_F(EngineTest, RealTimeSleepWithoutAStartedEngine) {
    EXPECT_EQ(Zorv_SleepUntilTick(0), ZORV_ERR_NOT_STARTED);
    EXPECT_EQ(Zorv_SleepUntilTick(1000000), ZORV_ERR_NOT_STARTED);
    EXPECT_EQ(Zorv_SleepForTicks(-5), ZORV_ERR_NOT_STARTED);
}

TEST_F(EngineTest, CheckEngineErrorsReturnsAPendingErrorOnce) {
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
    ZorvS_SetBackError(ZORV_ERR_F2B_FIFO);
    EXPECT_EQ(Zorv_CheckEngineErrors(), ZORV_ERR_F2B_FIFO);
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
}

TEST(Time, DebugBeforeInitialisation) {
    // Selectors 0 and 6 give -1 on an initialised engine but this error here, so the missing
    // initialisation takes precedence over an unknown selector.
    for (int selector : {0, 1, 2, 3, 4, 5, 6}) EXPECT_EQ(Zorv_Debug(selector, 0), ZORV_ERR_NOT_INITIALIZED);
}

TEST_F(EngineTest, DebugSelectors) {
    EXPECT_EQ(Zorv_Debug(2, 0), static_cast<int32_t>(syscall(SYS_gettid)));
    EXPECT_EQ(Zorv_Debug(3, 0), 0);
    EXPECT_EQ(Zorv_Debug(4, 0), 0);
    EXPECT_EQ(Zorv_Debug(5, 0), gZorvFront.zvf_AllocCount);
    EXPECT_EQ(Zorv_Debug(0, 0), -1);
    EXPECT_EQ(Zorv_Debug(6, 0), -1);
    EXPECT_EQ(Zorv_Debug(-1, 0), -1);
}

TEST_F(EngineTest, DebugDumpCountsThingsByTypeAndAsksTheBackForRunningUnits) {
    StartNonRealTime();
    // All three records have the size of a ZorvSample, the table too: the dump goes by the type
    // alone. With the probe unit below they make 4 things.
    for (uint8_t type : {ZORV_THING_SAMPLE, ZORV_THING_SAMPLE, ZORV_THING_TABLE}) {
        ASSERT_GT(ZorvF_CreateThing(sizeof(ZorvSample), type), 0);
    }
    zorv_test::ProbeUnit* probe = zorv_test::CreateProbe();
    ASSERT_EQ(zorv_test::PostCommand(ZORV_CMD_START_UNIT, 0, &probe->unit), 0);
    // One pass of two ticks carries out the start, which gives the dump its current time of 2.
    ASSERT_EQ(Zorv_SleepUntilTick(0), 0);
    // Leave a command node in the pool: the dump frees both pools first.
    ASSERT_EQ(zorv_test::PostCommand(ZORV_CMD_STOP_UNIT, 100, &probe->unit), 0);
    ASSERT_EQ(Zorv_CheckEngineErrors(), 0);

    // Worked out before the dump, because afterwards the pool is empty and there would be nothing
    // left to subtract.
    const int32_t allocsWithoutPools = gZorvFront.zvf_AllocCount - ZorvL_Count(&gZorvFront.zvf_FreeCommands);
    const std::string dump = CaptureStdout([] { EXPECT_EQ(Zorv_Debug(1, 0), 0); });
    EXPECT_EQ(dump, "    Current time = 2, Num Allocs = " + std::to_string(allocsWithoutPools) +
                        "   Things    = 4,\n"
                        "   Units     = 1,\n"
                        "   Samples   = 2,\n"
                        "   Tables    = 1,\n"
                        "\n");
    // The back answers only when ticks run, so the count of running units is captured here and not
    // with the dump. The passes start at 2 and 4 and end at tick 6, well before the stop posted
    // for tick 100, so the probe still counts as running. The line is printed once although four
    // ticks pass.
    const std::string count = CaptureStdout([] { EXPECT_EQ(Zorv_SleepForTicks(1), 0); });
    EXPECT_EQ(count, "    Number of Audio   Units running = 1\n");
}

TEST_F(EngineTest, DebugDumpReportsABogusType) {
    ASSERT_GT(ZorvF_CreateThing(sizeof(ZorvSample), 9), 0);
    const std::string dump = CaptureStdout([] { EXPECT_EQ(Zorv_Debug(1, 0), 0); });
    // rfind from position 0 can match only at the very start, so this is a prefix check and the
    // rest of the dump is left open.
    EXPECT_EQ(dump.rfind("Bogus zvt_Type = 0x9\n", 0), 0u) << dump;
}
