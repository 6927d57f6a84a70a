// Helpers for tests that drive the engine through its internal operations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "back/back.h"
#include "core/bridge.h"
#include "core/commands.h"
#include "core/front.h"
#include "core/things.h"
#include "units/unit.h"
#include "zorv.h"

namespace zorv_test {

// Initialises the engine (non-real-time start optional) and checks at the end
// that the final Zorv_Terminate leaves no allocation live.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Zorv_Initialize(), 0); }
    void TearDown() override {
        if (gZorvFront.zvf_InitCount > 0) {
            EXPECT_EQ(Zorv_Terminate(), 0) << "allocations left live";
        }
    }
    void StartNonRealTime(int32_t flags = ZORV_START_NON_REAL_TIME, double rate = 44100.0) {
        ASSERT_EQ(Zorv_Start(flags, rate), 0);
    }
};

// A test unit kind: no ports; its compute operation records each call and can
// add a constant into the mix or ask to be stopped.
struct ProbeUnit {
    ZorvUnit unit;
    int32_t computed;        // blocks computed
    float mixValue;          // added to every frame of the current mix block
    int32_t stopAfter;       // request a stop after this many blocks (0: never)
    std::vector<int>* order; // appends `tag` at every block when set
    int tag;
};
extern ZorvUnitClass gProbeClass;

// Creates a probe unit through the token table; returns its record.
ProbeUnit* CreateProbe(int tag = 0, std::vector<int>* order = nullptr);

// Posts a command for a unit the way the exported calls do (a node from the
// pool, a reference on the unit). Returns the post's status.
int32_t PostCommand(int8_t kind, int32_t time, ZorvUnit* unit);

// A failed call must not leave this thread inside the host mutex: a second
// entry by the same thread would be refused with -80.
void ExpectHostMutexFree();

// Within its scope a post to a full FIFO meets what it meets in real time
// while the stream stalls: ticks are computed elsewhere, and the wait for
// room gives up with -80. The host's own wait comes back at the end.
class StalledStream {
public:
    StalledStream() : saved_(gZorvFront.zvf_Bridge.roomWait) {
        ZorvF_SetRoomWait({+[]() -> int32_t { return 1; }, +[]() -> int32_t { return ZORV_ERR_HOST_MUTEX; }});
    }
    ~StalledStream() { ZorvF_SetRoomWait(saved_); }
    StalledStream(const StalledStream&) = delete;
    StalledStream& operator=(const StalledStream&) = delete;

private:
    ZorvRoomWait saved_;
};

// Computes one tick with an output buffer and returns its 64 stereo frames.
std::vector<int16_t> RunOneTick(const int16_t* input = nullptr);

// Captures standard output around a callable.
template <typename F>
std::string CaptureStdout(F&& body) {
    ::testing::internal::CaptureStdout();
    body();
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace zorv_test
