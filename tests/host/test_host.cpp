// The host record, the host mutex, the running flag and the start of the
// engine at the host (the non-real-time start and the failing real-time one).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "core/front.h"
#include "core/memory.h"
#include "host/host.h"
#include "tests/support/engine.h"
#include "tests/support/fresh_process.h"
#include "zorv.h"

namespace {

using zorv_test::CaptureStdout;
using zorv_test::EngineTest;

// Whether a thread other than the caller could take the host mutex right
// now. The probe takes it and gives it back at once; it never waits.
bool OtherThreadCanTakeMutex() {
    bool taken = false;
    std::thread probe([&taken] {
        if (gZorvHost->zvh_Mutex.try_lock()) {
            taken = true;
            gZorvHost->zvh_Mutex.unlock();
        }
    });
    probe.join();
    return taken;
}

void ExpectNoHost() {
    EXPECT_EQ(gZorvHost, nullptr);
    EXPECT_EQ(ZVHost_Lock(), ZORV_ERR_HOST_INIT);
    EXPECT_EQ(ZVHost_Unlock(), ZORV_ERR_HOST_INIT);
    EXPECT_EQ(ZVHost_Free(), ZORV_ERR_HOST_INIT);
    EXPECT_EQ(ZVHost_IsRunning(), 0);
    EXPECT_EQ(Zorv_GetUsage(), 0.0);
}

// ---- No host record --------------------------------------------------------

TEST(HostRecord, NoneBeforeTheFirstInitialisation) {
    ZORV_IN_FRESH_PROCESS();
    ExpectNoHost();
}

TEST(HostRecord, NoneAfterTheFinalTerminate) {
    ASSERT_EQ(Zorv_Initialize(), 0);
    ASSERT_EQ(Zorv_Initialize(), 0);  // nested: the first terminate keeps the host
    ASSERT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    EXPECT_EQ(Zorv_Terminate(), 0);
    ASSERT_NE(gZorvHost, nullptr);
    EXPECT_EQ(ZVHost_IsRunning(), 1);
    EXPECT_EQ(Zorv_Terminate(), 0);
    ExpectNoHost();
}

// ---- The record and its accounting -----------------------------------------

using Host = EngineTest;

TEST_F(Host, RecordIsZeroedAndCountedAsOneAllocation) {
    ASSERT_NE(gZorvHost, nullptr);
    EXPECT_EQ(gZorvHost->zvh_Stream, nullptr);
    EXPECT_EQ(gZorvHost->zvh_Flags, 0);
    EXPECT_EQ(gZorvHost->zvh_Held, 0);

    const int32_t withHost = gZorvFront.zvf_AllocCount;
    ASSERT_EQ(ZVHost_Free(), 0);
    EXPECT_EQ(gZorvHost, nullptr);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, withHost - 1);
    EXPECT_EQ(ZVHost_Free(), ZORV_ERR_HOST_INIT);
    EXPECT_EQ(ZVHost_Lock(), ZORV_ERR_HOST_INIT);

    ASSERT_EQ(ZVHost_Initialize(), 0);
    ASSERT_NE(gZorvHost, nullptr);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, withHost);
    EXPECT_EQ(gZorvHost->zvh_Held, 0);
    EXPECT_EQ(ZVHost_Lock(), 0);
    EXPECT_EQ(ZVHost_Unlock(), 0);
    // TearDown: the final terminate must free this record too and return 0.
}

// ---- The host mutex ---------------------------------------------------------

using HostMutex = EngineTest;

TEST_F(HostMutex, SecondEntryBySameThreadFailsAndLeavesOuterEntryHeld) {
    ASSERT_EQ(ZVHost_Lock(), 0);
    EXPECT_EQ(gZorvHost->zvh_Held, 1);
    EXPECT_EQ(ZVHost_Lock(), ZORV_ERR_HOST_MUTEX);
    EXPECT_EQ(gZorvHost->zvh_Held, 1);
    EXPECT_FALSE(OtherThreadCanTakeMutex()) << "the refused entry released the outer one";

    // One unlock, matching the one successful lock, frees the mutex.
    EXPECT_EQ(ZVHost_Unlock(), 0);
    EXPECT_EQ(gZorvHost->zvh_Held, 0);
    EXPECT_TRUE(OtherThreadCanTakeMutex()) << "the refused entry left an acquisition behind";
    EXPECT_EQ(ZVHost_Unlock(), ZORV_ERR_HOST_MUTEX);

    int32_t lockedThere = 1;
    int32_t unlockedThere = 1;
    std::thread other([&] {
        lockedThere = ZVHost_Lock();
        unlockedThere = ZVHost_Unlock();
    });
    other.join();
    EXPECT_EQ(lockedThere, 0);
    EXPECT_EQ(unlockedThere, 0);
}

TEST_F(HostMutex, ExportedCallInsideTheMutexFailsWithoutLeavingIt) {
    ASSERT_EQ(ZVHost_Lock(), 0);
    // The mutex is refused before the token is looked at.
    EXPECT_EQ(Zorv_Delete(12345), ZORV_ERR_HOST_MUTEX);
    EXPECT_EQ(gZorvHost->zvh_Held, 1);
    EXPECT_FALSE(OtherThreadCanTakeMutex());
    EXPECT_EQ(ZVHost_Unlock(), 0);
    EXPECT_EQ(Zorv_Delete(12345), ZORV_ERR_INVALID_TOKEN);
}

TEST_F(HostMutex, UnlockWithoutLockFailsAndTouchesNothing) {
    EXPECT_EQ(ZVHost_Unlock(), ZORV_ERR_HOST_MUTEX);
    EXPECT_EQ(gZorvHost->zvh_Held, 0);
    EXPECT_TRUE(OtherThreadCanTakeMutex());
    ASSERT_EQ(ZVHost_Lock(), 0);
    EXPECT_EQ(ZVHost_Unlock(), 0);
}

TEST_F(HostMutex, UnlockByAThreadThatDoesNotHoldItFailsAndReleasesNothing) {
    ASSERT_EQ(ZVHost_Lock(), 0);
    int32_t unlockedThere = 0;
    bool couldTakeThere = true;
    std::thread other([&] {
        unlockedThere = ZVHost_Unlock();
        couldTakeThere = gZorvHost->zvh_Mutex.try_lock();
        if (couldTakeThere) gZorvHost->zvh_Mutex.unlock();
    });
    other.join();
    EXPECT_EQ(unlockedThere, ZORV_ERR_HOST_MUTEX);
    EXPECT_FALSE(couldTakeThere) << "a thread outside the mutex released it";
    EXPECT_EQ(gZorvHost->zvh_Held, 1);
    EXPECT_EQ(ZVHost_Unlock(), 0);
    EXPECT_TRUE(OtherThreadCanTakeMutex());
}

TEST_F(HostMutex, AnotherThreadWaitsWhileHeldAndEntersAfterTheHolderLeaves) {
    ASSERT_EQ(ZVHost_Lock(), 0);
    std::atomic<bool> trying{false};
    std::atomic<bool> inside{false};
    int32_t heldSeenInside = 0;
    int32_t lockedThere = 1;
    int32_t unlockedThere = 1;
    std::thread waiter([&] {
        trying.store(true);
        lockedThere = ZVHost_Lock();
        inside.store(true);
        heldSeenInside = gZorvHost->zvh_Held;
        unlockedThere = ZVHost_Unlock();
    });
    while (!trying.load()) std::this_thread::yield();
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();  // give the waiter the chance to get it wrong
    EXPECT_FALSE(inside.load()) << "the waiter got in while the mutex was held";
    EXPECT_EQ(gZorvHost->zvh_Held, 1);

    EXPECT_EQ(ZVHost_Unlock(), 0);
    waiter.join();
    EXPECT_TRUE(inside.load());
    EXPECT_EQ(lockedThere, 0);
    EXPECT_EQ(heldSeenInside, 1);
    EXPECT_EQ(unlockedThere, 0);
    EXPECT_EQ(gZorvHost->zvh_Held, 0);
}

// ---- The running flag and the start at the host ---------------------------

using HostRunning = EngineTest;

TEST_F(HostRunning, NotRunningAfterInitialisation) {
    EXPECT_EQ(ZVHost_IsRunning(), 0);
    EXPECT_EQ(Zorv_GetUsage(), 0.0);
}

class HostNonRealTimeStart : public EngineTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(HostNonRealTimeStart, OpensNoStreamAndSetsOnlyTheRunningFlag) {
    ASSERT_EQ(Zorv_Start(GetParam(), 44100.0), 0);
    EXPECT_EQ(ZVHost_IsRunning(), 1);
    EXPECT_EQ(gZorvHost->zvh_Flags, 1) << "bits other than the running flag must stay 0";
    EXPECT_EQ(gZorvHost->zvh_Stream, nullptr);
    EXPECT_EQ(Zorv_GetUsage(), 0.0);

    ASSERT_EQ(Zorv_Stop(), 0);
    EXPECT_EQ(ZVHost_IsRunning(), 0);
    EXPECT_EQ(gZorvHost->zvh_Flags, 0);
    EXPECT_EQ(Zorv_GetUsage(), 0.0);
}

// 4 alone; 2 implies 4; with 4 the input and no-output flags open nothing.
INSTANTIATE_TEST_SUITE_P(Flags, HostNonRealTimeStart,
                         ::testing::Values(ZORV_START_NON_REAL_TIME, ZORV_START_SAMPLE_TRACE,
                                           ZORV_START_NON_REAL_TIME | ZORV_START_INPUT,
                                           ZORV_START_NON_REAL_TIME | ZORV_START_NO_OUTPUT));

TEST_F(HostRunning, SharedStartKeepsRunningUntilTheLastStop) {
    ASSERT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    ASSERT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    ASSERT_EQ(Zorv_Stop(), 0);
    EXPECT_EQ(ZVHost_IsRunning(), 1);
    ASSERT_EQ(Zorv_Stop(), 0);
    EXPECT_EQ(ZVHost_IsRunning(), 0);
}

// Without input and without output the stream cannot be opened: the start
// fails at the host and leaves the engine not started.
TEST_F(HostRunning, RealTimeStartWithoutAnyChannelFailsAndLeavesEngineStopped) {
    ASSERT_EQ(Zorv_GetTrace(), 0);  // the host's messages do not depend on it
    const int32_t startsBefore = gZorvFront.zvf_StartCount;
    int32_t result = 0;
    const std::string out = CaptureStdout([&] { result = Zorv_Start(ZORV_START_NO_OUTPUT, 44100.0); });
    EXPECT_EQ(result, ZORV_ERR_HOST_INIT);
    const std::string message = "ZVHost_Start failed!\n";
    ASSERT_GE(out.size(), message.size()) << "printed: \"" << out << "\"";
    EXPECT_EQ(out.substr(out.size() - message.size()), message) << "printed: \"" << out << "\"";
    EXPECT_EQ(out.find(message), out.size() - message.size()) << "printed more than once";

    EXPECT_EQ(gZorvFront.zvf_StartCount, startsBefore);
    EXPECT_EQ(ZVHost_IsRunning(), 0);
    EXPECT_EQ(gZorvHost->zvh_Stream, nullptr);
    EXPECT_EQ(Zorv_GetUsage(), 0.0);

    // Not started means a later start is a first start, not a shared one
    // with different flags.
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    EXPECT_EQ(ZVHost_IsRunning(), 1);
    EXPECT_EQ(Zorv_Stop(), 0);
}

}  // namespace
