// Engine time, waiting for a tick, the check for back errors, and the debug
// call with its dump.
// Front (callers' threads); in non-real-time mode a wait computes the back's
// ticks in the caller's thread.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

#include "back/back.h"
#include "core/atomic.h"
#include "core/bridge.h"
#include "core/callframe.h"
#include "core/front.h"
#include "core/memory.h"
#include "core/things.h"
#include "host/host.h"
#include "zorv.h"

namespace {
// The subtraction is unsigned so that it may wrap without undefined behaviour; the sign of the
// result then orders two ticks across the counter's overflow. With a = -2147483648 and b =
// 2147483647 it gives 1, so a is one tick later.
int32_t TickDifference(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The one call frame covers the whole loop. The count is read before each run, so at least one run
// happens even for a tick already past, and the last run starts at or after the target: from 0
// towards 4, at two ticks a run, the reads are 0, 2 and 4. A nonzero result ends the loop early
// and is returned.
int32_t ComputeTicksUntil(int32_t tick) {
    ZorvCallFrame frame(ZorvCallFrame::NoCollect{});
    if (!frame.entered()) return frame.status();
    int32_t result = 0;
    int32_t now = 0;
    do {
        now = ZorvA_Load(gZorvFront.zvf_TickCount);
        result = ZorvS_RunTicks(nullptr, gZorvBack.scratchOutput);
    } while (TickDifference(tick, now) > 0 && result == 0);
    return result;
}

void PrintDebugDump() {
    // Comes before zvf_AllocCount is read, so the printed figure is the one left after the pools
    // are freed.
    ZorvF_FreePools();
    int32_t counts[4] = {0, 0, 0, 0};
    for (ZorvThing* thing : gZorvFront.zvf_Things) {
        if (thing == nullptr) continue;
        // A type above ZORV_THING_TABLE has no counter, so it is reported instead of used as an
        // index.
        if (thing->zvt_Type <= ZORV_THING_TABLE) {
            counts[thing->zvt_Type] += 1;
        } else {
            std::printf("Bogus zvt_Type = 0x%x\n", thing->zvt_Type);
            std::fflush(stdout);
        }
    }
    std::printf("    Current time = %d, Num Allocs = %d", ZorvA_Load(gZorvFront.zvf_TickCount),
                gZorvFront.zvf_AllocCount);
    std::fflush(stdout);
    std::printf("   Things    = %d,\n", gZorvFront.zvf_ThingCount);
    std::fflush(stdout);
    // Indexed by zvt_Type like the counters, so the order of the lines must follow the type
    // values.
    static const char* const kLines[4] = {"   Units     = %d,\n", "   Samples   = %d,\n", "   Envelopes = %d,\n",
                                          "   Tables    = %d,\n"};
    for (int type = 0; type < 4; ++type) {
        if (counts[type] <= 0) continue;
        std::printf(kLines[type], counts[type]);
        std::fflush(stdout);
    }
    std::printf("\n");
    std::fflush(stdout);
}
}  // namespace

// Read without the host mutex: every change is made inside it, as one
// relaxed atomic store.
int32_t ZorvF_GetObjectCount() { return ZorvA_LoadRelaxed(gZorvFront.zvf_ThingCount); }
extern "C" int32_t Zorv_GetObjectCount(void) { return ZorvF_GetObjectCount(); }

extern "C" int32_t Zorv_GetVersion(void) { return ZORV_VERSION; }
extern "C" int32_t Zorv_GetFrameCount(void) { return ZorvA_Load(gZorvFront.zvf_FrameCount); }
extern "C" int32_t Zorv_GetTickCount(void) { return ZorvA_Load(gZorvFront.zvf_TickCount); }
extern "C" int32_t Zorv_GetFramesPerTick(void) { return ZORV_TICK_FRAMES; }
// ClearFront zeroes the rate, so this gives 0 between a fresh initialisation and the first
// Zorv_Start.
extern "C" double Zorv_GetFrameRate(void) { return gZorvFront.zvf_FrameRate; }
// 0.015625 is 1/64, one tick being 64 frames: 44100 gives 689.0625 ticks a second.
extern "C" double Zorv_GetTickRate(void) { return gZorvFront.zvf_FrameRate * 0.015625; }

extern "C" int32_t Zorv_SleepUntilTick(int32_t tick) {
    if (!ZorvF_IsInitialized()) return ZORV_ERR_NOT_INITIALIZED;
    if ((gZorvFront.zvf_StartFlags & ZORV_START_NRT_FLAG) != 0) return ComputeTicksUntil(tick);
    return ZVHost_SleepUntilTick(tick);
}

// The sum wraps like the tick counter, which TickDifference allows for.
extern "C" int32_t Zorv_SleepForTicks(int32_t ticks) {
    const int32_t now = ZorvA_Load(gZorvFront.zvf_TickCount);
    return Zorv_SleepUntilTick(static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(ticks)));
}

extern "C" int32_t Zorv_CheckEngineErrors(void) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    return ZVHost_CheckStream();  // a lost stream, for as long as it is lost
}

extern "C" int32_t Zorv_Debug(int32_t selector, int32_t /*argument: unused*/) {
    if (!ZorvF_IsInitialized()) return ZORV_ERR_NOT_INITIALIZED;
    switch (selector) {
        case 1: {
            ZorvCallFrame frame(ZorvCallFrame::NoCollect{});
            if (!frame.entered()) return frame.status();
            PrintDebugDump();
            // Posted while the dump's call frame is still held.
            ZorvF_PostToBack(ZORV_MSG_COUNT_RUNNING, nullptr);
            return 0;
        }
        case 2: return static_cast<int32_t>(syscall(SYS_gettid));
        case 3:
        case 4: return 0;
        case 5: return gZorvFront.zvf_AllocCount;
        default: return -1;
    }
}
