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
};

extern ZorvFront gZorvFront;
// Not reset by initialisation: the slots' generation counters (15 bits used)
// and the line counter of the sample trace.
extern uint16_t zvf_Generations[ZORV_MAX_THINGS];
extern int32_t zvf_TraceLine;

constexpr int32_t ZORV_START_TRACE_FLAG = 0x02;
constexpr int32_t ZORV_START_NRT_FLAG = 0x04;
constexpr int32_t ZORV_START_INPUT_FLAG = 0x20;
constexpr int32_t ZORV_START_NO_OUTPUT_FLAG = 0x40;

int32_t ZorvF_GetObjectCount();
