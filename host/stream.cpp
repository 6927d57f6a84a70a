// The engine's start and stop at the host, and the real-time wait.
//
// This build has no audio stream yet: a non-real-time start only marks the
// engine started, and a real-time start fails cleanly with the host's
// failure message and -83.
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/atomic.h"
#include "core/front.h"
#include "host/host.h"
#include "zorv.h"

namespace {
void SetRunning(ZorvHost* host, bool running) {
    const int32_t flags = ZorvA_Load(host->zvh_Flags);
    ZorvA_Store(host->zvh_Flags, running ? (flags | ZVHOST_RUNNING) : (flags & ~ZVHOST_RUNNING));
}

int32_t FailStart() {
    std::printf("ZVHost_Start failed!\n");
    std::fflush(stdout);
    ZVHost_Stop();
    return ZORV_ERR_HOST_INIT;
}

// A long wait is cut into slices so that a stop made by another thread
// during the wait is noticed.
constexpr double kSliceMilliseconds = 20.0;
}  // namespace

int32_t ZVHost_Start(int32_t flags, double /*rate*/) {
    ZorvHost* host = ZorvA_Load(gZorvHost);
    if (host == nullptr) return ZORV_ERR_HOST_INIT;
    if ((flags & ZORV_START_NRT_FLAG) != 0) {
        SetRunning(host, true);
        return 0;
    }
    return FailStart();  // no audio stream in this build
}

int32_t ZVHost_Stop() {
    ZorvHost* host = ZorvA_Load(gZorvHost);
    if (host == nullptr) return ZORV_ERR_HOST_INIT;
    host->zvh_Stream = nullptr;
    SetRunning(host, false);
    return 0;
}

int32_t ZVHost_SleepUntilTick(int32_t tick) {
    if (!ZVHost_IsRunning()) return ZORV_ERR_NOT_STARTED;
    for (;;) {
        const int32_t now = ZorvA_Load(gZorvFront.zvf_TickCount);
        if (static_cast<int32_t>(static_cast<uint32_t>(tick) - static_cast<uint32_t>(now)) <= 0) return 0;
        // Time of (tick + 1 - now) ticks in thousandths of a frame, wrapping as
        // unsigned 32-bit arithmetic does.
        const uint32_t d = 64000u * (static_cast<uint32_t>(tick) + 1u) - 64000u * static_cast<uint32_t>(now);
        double milliseconds = static_cast<double>(d) * gZorvFront.zvf_FramePeriod;
        if (milliseconds > kSliceMilliseconds) milliseconds = kSliceMilliseconds;
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(milliseconds)));
        if (!ZVHost_IsRunning()) return ZORV_ERR_NOT_STARTED;
    }
}

// Without an open stream the load is 0.0, which lets the tick engine's load
// guard compute every block.
extern "C" double Zorv_GetUsage(void) { return 0.0; }
