// The front record: the engine's one static record of counts, the token
// table, rates, flags, the trace level, engine time, the front-to-back FIFO,
// the return list and the pending back error. There is one engine per process.
//
// Who writes what:
//   - the front (callers' threads, inside the host mutex): counts, the token
//     table, the free pools, the FIFO write index, the return list head;
//   - the back: zvf_TickCount, zvf_FrameCount, the FIFO read index, the
//     return list tail and the links it appends, zvf_BackError;
//   - rates and start flags change only while no stream runs.
// Shared: a record, with the writers of each part above.
#pragma once

#include <cstdint>

#include "core/bridge.h"
#include "core/ringlist.h"

struct ZorvUnitClass;

constexpr int32_t ZORV_MAX_THINGS = 1024;

struct ZorvThing;

struct ZorvFront {
    int32_t zvf_InitCount;
    int32_t zvf_StartCount;
    int32_t zvf_ThingCount;
    ZorvNode zvf_FreeSegments;
    ZorvNode zvf_FreeCommands;
    int32_t zvf_AllocCount;
    ZorvThing* zvf_Things[ZORV_MAX_THINGS];
    double zvf_FrameRate;
    double zvf_FramePeriod;
    float zvf_TwoOverRate;
    int32_t zvf_StartFlags;
    int32_t zvf_Trace;
    float zvf_UsageLimit;
    int32_t zvf_FrameCount;
    int32_t zvf_TickCount;
    const ZorvUnitClass* zvf_Classes;
    ZorvFifo zvf_Fifo;
    ZorvReturnList zvf_Returns;
    int32_t zvf_BackError;
    ZorvBridgeStore zvf_Bridge;  // the bridge's entries and handlers (core/bridge.h)
    // Front only. Set once the back is torn down at the final termination:
    // freed things are then freed at once instead of retired.
    bool zvf_BackGone;
    // Front only: freed things whose retirement could not be posted (the
    // stream stalled with the FIFO full), linked through their zvt_Link and
    // posted by a later call (core/things.h).
    ZorvNode zvf_Retiring;
};

// Cleared at the first Zorv_Initialize; core/process.h has the reset rules
// of every record.
extern ZorvFront gZorvFront;

constexpr int32_t ZORV_START_TRACE_FLAG = 0x02;
constexpr int32_t ZORV_START_NRT_FLAG = 0x04;
constexpr int32_t ZORV_START_INPUT_FLAG = 0x20;
constexpr int32_t ZORV_START_NO_OUTPUT_FLAG = 0x40;

int32_t ZorvF_GetObjectCount();
