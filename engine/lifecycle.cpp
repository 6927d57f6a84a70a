// The engine's life cycle: initialisation and start are counted, so several
// clients can share one engine; the final Zorv_Terminate deletes every thing,
// drains and flushes the back, frees the host and returns the number of
// allocations still live.
// Front only.
#include <cstdio>
#include <cstring>

#include "back/back.h"
#include "core/atomic.h"
#include "core/bridge.h"
#include "core/callframe.h"
#include "core/commands.h"
#include "core/front.h"
#include "core/memory.h"
#include "core/process.h"
#include "core/things.h"
#include "data/data.h"
#include "data/queues.h"
#include "engine/registry.h"
#include "host/host.h"
#include "units/unit.h"
#include "zorv.h"

ZorvFront gZorvFront;
constinit ZorvProcess gZorvProcess;

namespace {
constexpr uint32_t kUsageLimitBits = 0x3F666666;  // 0.9 in single precision

void PrintBanner() {
    std::printf("Zorv V%s %s%s%s", ZORV_VERSION_TEXT, "R", "", "-NoCapture");
    std::printf(" (C) the Zorv project\n");
    std::fflush(stdout);
}

void ClearFront() {
    std::memset(static_cast<void*>(&gZorvFront), 0, sizeof gZorvFront);
    std::memcpy(&gZorvFront.zvf_UsageLimit, &kUsageLimitBits, sizeof(float));
    ZorvL_Init(&gZorvFront.zvf_FreeSegments);
    ZorvL_Init(&gZorvFront.zvf_FreeCommands);
    ZorvL_Init(&gZorvFront.zvf_Retiring);
    for (float& value : gZorvCompute.scratchBlock) value = 0.0f;
}

void DeleteEveryThing() {
    for (ZorvThing* thing : gZorvFront.zvf_Things) {
        if (thing != nullptr) ZorvF_DeleteThing(thing);
    }
}

// After the back's teardown every record it held is on the return list:
// release them all, then the one that stays behind as the dummy. No back
// runs any more, so freed things are freed at once instead of retired.
void ReleaseEveryReturned() {
    ZorvF_SetBackGone(true);
    ZorvF_RetirePending();  // frees what waited to be retired
    while (ZorvF_DrainReturnList() != 0) {
    }
    ZorvNode* last = ZorvA_Load(gZorvFront.zvf_Returns.head);
    ZorvF_ReleaseReturned(last);
    ZorvR_QueueInit(&gZorvFront.zvf_Returns, nullptr);
}

bool IsSharedStartMismatch(int32_t flags) { return flags != gZorvFront.zvf_StartFlags; }
}  // namespace

extern "C" int32_t Zorv_SetTrace(int32_t level) {
    ZorvA_StoreRelaxed(gZorvFront.zvf_Trace, level);
    return level;
}

extern "C" int32_t Zorv_GetTrace(void) { return ZorvA_LoadRelaxed(gZorvFront.zvf_Trace); }

extern "C" int32_t Zorv_Initialize(void) {
    if (Zorv_GetTrace() != 0) PrintBanner();
    if (gZorvFront.zvf_InitCount != 0) {
        gZorvFront.zvf_InitCount += 1;
        return 0;
    }
    ClearFront();
    ZorvF_SetBackGone(false);
    ZorvF_InitBridge();
    ZorvF_RegisterCommandReturns();
    ZorvF_RegisterSegmentReturns();
    ZorvF_ClearThings();
    ZorvF_RegisterThingReturns();
    ZVU_RegisterUnitRelease();
    ZorvF_RegisterDataRelease();
    ZVU_LinkClasses();
    ZorvS_InitBack();
    const int32_t host = ZVHost_Initialize();
    if (host != 0) return host;
    gZorvFront.zvf_InitCount = 1;
    return 0;
}

extern "C" int32_t Zorv_Start(int32_t flags, double rate) {
    const double effectiveRate = (rate > 1.0) ? rate : 44100.0;  // also when rate is not a number
    if ((flags & ZORV_START_TRACE_FLAG) != 0) flags |= ZORV_START_NRT_FLAG;
    if (gZorvFront.zvf_StartCount > 0) {
        if (IsSharedStartMismatch(flags)) return ZORV_ERR_DOUBLE_START;
        gZorvFront.zvf_StartCount += 1;
        if (static_cast<uint32_t>(Zorv_GetTrace()) >= 2) {
            std::printf("Zorv open in shared mode. gZorvFront.zvf_StartCount = %d\n", gZorvFront.zvf_StartCount);
            std::fflush(stdout);
        }
        return 0;
    }
    gZorvFront.zvf_FrameRate = effectiveRate;
    gZorvFront.zvf_FramePeriod = 1.0 / effectiveRate;
    gZorvFront.zvf_TwoOverRate = static_cast<float>(2.0 / effectiveRate);
    gZorvFront.zvf_StartCount += 1;
    gZorvFront.zvf_StartFlags = flags;
    const int32_t started = ZVHost_Start(flags, effectiveRate);
    if (started != 0) {
        gZorvFront.zvf_StartCount -= 1;
        return started;
    }
    return 0;
}

extern "C" int32_t Zorv_StartEngine(int32_t flags, double rate) {
    const int32_t initialized = Zorv_Initialize();
    if (initialized != 0) return initialized;
    return Zorv_Start(flags, rate);
}

extern "C" int32_t Zorv_Stop(void) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    if (gZorvFront.zvf_StartCount == 1) {
        gZorvFront.zvf_StartCount = 0;
        frame.leave();
        ZVHost_Stop();
        // No callback reaches the back any more: what waited to be retired
        // goes to the back's FIFO now, drained by the next post or the end.
        ZorvCallFrame after(ZorvCallFrame::NoCollect{});
        if (after.entered()) ZorvF_RetirePending();
    } else if (gZorvFront.zvf_StartCount > 1) {
        gZorvFront.zvf_StartCount -= 1;
    }
    return 0;
}

extern "C" int32_t Zorv_Terminate(void) {
    {
        ZorvCallFrame frame;
        if (!frame.entered()) return frame.status();
        if (gZorvFront.zvf_InitCount > 1) {
            gZorvFront.zvf_InitCount -= 1;
            return 0;
        }
    }
    const int32_t stopped = Zorv_Stop();
    if (stopped < 0) return stopped;
    // Clients of a shared start that terminated without stopping leave the
    // start count above 0: close the stream anyway, so that no callback can
    // reach the back while it is torn down.
    if (gZorvFront.zvf_StartCount > 0) {
        gZorvFront.zvf_StartCount = 0;
        ZVHost_Stop();
    }
    {
        ZorvCallFrame frame(ZorvCallFrame::NoCollect{});
        if (!frame.entered()) return frame.status();
        DeleteEveryThing();
        ZorvS_TermBack();
    }
    ZVHost_Free();
    ReleaseEveryReturned();
    ZorvF_FreePools();
    gZorvFront.zvf_InitCount = 0;
    return gZorvFront.zvf_AllocCount;
}

extern "C" int32_t Zorv_StopEngine(void) { return Zorv_Terminate(); }
