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

#include "core/ringlist.h"

struct ZorvUnitClass;

constexpr int32_t ZORV_MAX_THINGS = 1024;
constexpr int32_t ZORV_FIFO_SIZE = 1024;

// A power-of-two ring with indices counted modulo 2 * size, so that a full
// ring and an empty one differ and every entry is usable. The write index is
// written only by the producer, the read index only by the consumer.
struct ZorvFifo {
    int32_t size;
    int32_t writeIndex;
    int32_t readIndex;
    uint8_t* storage;
    int32_t entrySize;
};

// The return list: a singly linked queue threaded through the first word of
// each record's ring node, with the second word holding the return kind.
// The head (the dummy) is moved only by the front, the tail only by the back.
struct ZorvReturnList {
    ZorvNode* head;
    ZorvNode* tail;
};

struct ZorvFifoEntry {
    int32_t kind;
    void* record;
};

constexpr int32_t ZORV_MESSAGE_KINDS = 8;
constexpr int32_t ZORV_RETURN_KINDS = 8;
// Runs on the back, for one message; record is the entry's record.
using ZorvMessageHandler = void (*)(void* record);
// Runs on the front, for one returned record: 0, or an error that ends the
// drain (the rest of the list waits for the next one).
using ZorvReturnHandler = int32_t (*)(ZorvNode* record);

// The host's "wait for room" step of a post to a full FIFO (core/bridge.h).
struct ZorvRoomWait {
    int32_t (*ticksRun)();
    int32_t (*waitForRoom)();
};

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
    // The bridge's own state beside the FIFO control and the return list:
    // the FIFO's entries (shared through the FIFO's indices); the back's
    // handler of every message kind (written by the front at a fresh
    // initialisation, before any back runs; read by the back with acquire
    // loads); and, front only, the return handlers and the host's wait for
    // room (installed and removed inside the host's creation and end).
    ZorvFifoEntry zvf_FifoStorage[ZORV_FIFO_SIZE];
    ZorvMessageHandler zvf_MessageHandlers[ZORV_MESSAGE_KINDS];
    ZorvReturnHandler zvf_ReturnHandlers[ZORV_RETURN_KINDS];
    ZorvRoomWait zvf_RoomWait;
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
