// The stream's health as the front sees it, and the waits that depend on
// it. A real-time stream computes a tick every 64 frames; one that computes
// none for the stall bound (the longer of a second and 100 ticks' time) has
// stalled: its server is frozen, or gone without the audio library noticing.
// One the library reports ended is lost for good. Either way every wait for
// the stream gives up at the bound, so no call blocks for the whole stall;
// a stalled stream that resumes goes on where it stopped.
//
// The watch needs no clock on the back: the front remembers the tick count
// it last saw and when that count first appeared; the same count seen a
// bound later means no tick in between, however seldom anyone looked.
// Front: any thread, no lock (the wait for room runs inside the host mutex).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/atomic.h"
#include "core/bridge.h"
#include "core/front.h"
#include "host/host.h"
#include "zorv.h"

namespace {
constexpr int32_t kStallFloorMilliseconds = 1000;
constexpr double kStallTicks = 100.0;
// A long sleep is cut into slices, so that a stop by another thread and a
// stall are noticed while it sleeps.
constexpr double kSliceMilliseconds = 20.0;
// A full FIFO is looked at again every half millisecond (a tick is 1.45 ms
// at 44100 frames a second).
constexpr auto kRoomSlice = std::chrono::microseconds(500);

ZorvHost* Host() { return ZorvA_Load(gZorvHost); }

uint32_t NowMilliseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

uint64_t Progress(int32_t tick, uint32_t milliseconds) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(tick)) << 32) | milliseconds;
}

int32_t TickOf(uint64_t progress) { return static_cast<int32_t>(static_cast<uint32_t>(progress >> 32)); }
uint32_t MillisecondsOf(uint64_t progress) { return static_cast<uint32_t>(progress); }

int32_t TickDifference(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Looks at the tick count; the milliseconds since it last changed.
int32_t MillisecondsWithoutTick(ZorvHost* host) {
    const uint32_t now = NowMilliseconds();
    const int32_t tick = ZorvA_Load(gZorvFront.zvf_TickCount);
    uint64_t seen = host->zvh_Progress.load(std::memory_order_acquire);
    while (TickOf(seen) != tick) {
        if (host->zvh_Progress.compare_exchange_weak(seen, Progress(tick, now), std::memory_order_acq_rel)) return 0;
    }
    const int32_t elapsed = static_cast<int32_t>(now - MillisecondsOf(seen));
    return std::max(elapsed, 0);  // another thread may have stored a later time than this one's
}

void SleepMilliseconds(double milliseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(milliseconds) * 1000));
}
}  // namespace

void ZVHost_WatchFrom(ZorvHost* host, double rate) {
    const double ticks = std::ceil(kStallTicks * ZORV_FRAMES_PER_TICK * 1000.0 / rate);
    host->zvh_StallMilliseconds =
        ticks > kStallFloorMilliseconds ? static_cast<int32_t>(std::min(ticks, 1.0e9)) : kStallFloorMilliseconds;
    host->zvh_Progress.store(Progress(ZorvA_Load(gZorvFront.zvf_TickCount), NowMilliseconds()),
                             std::memory_order_release);
}

int32_t ZVHost_StreamOpen() { return ZVHost_IsRunning() != 0 && ZorvA_Load(Host()->zvh_Stream) != nullptr ? 1 : 0; }

int32_t ZVHost_CheckStream() {
    ZorvHost* host = Host();
    if (host == nullptr || !ZVHost_StreamOpen()) return 0;
    const bool lost = ZVHost_StreamEnded() != 0 || MillisecondsWithoutTick(host) >= host->zvh_StallMilliseconds;
    return lost ? ZORV_ERR_STREAM_STOPPED : 0;
}

int32_t ZVHost_SleepUntilTick(int32_t tick) {
    if (!ZVHost_IsRunning()) return ZORV_ERR_NOT_STARTED;
    for (;;) {
        const int32_t now = ZorvA_Load(gZorvFront.zvf_TickCount);
        if (TickDifference(tick, now) <= 0) return 0;
        const int32_t health = ZVHost_CheckStream();
        if (health != 0) return health;
        // Time of (tick + 1 - now) ticks in thousandths of a frame, wrapping as
        // unsigned 32-bit arithmetic does.
        const uint32_t d = 64000u * (static_cast<uint32_t>(tick) + 1u) - 64000u * static_cast<uint32_t>(now);
        SleepMilliseconds(std::min(static_cast<double>(d) * gZorvFront.zvf_FramePeriod, kSliceMilliseconds));
        if (!ZVHost_IsRunning()) return ZORV_ERR_NOT_STARTED;
    }
}

int32_t ZVHost_WaitForRoom() {
    ZorvFifo* fifo = &gZorvFront.zvf_Fifo;
    while (ZorvR_FifoIsFull(fifo)) {
        if (!ZVHost_StreamOpen()) return 0;  // stopped meanwhile: the poster drains the FIFO itself
        if (ZVHost_CheckStream() != 0) return ZORV_ERR_HOST_MUTEX;
        std::this_thread::sleep_for(kRoomSlice);
    }
    return 0;
}
