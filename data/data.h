// Samples, envelopes and tables: things that hold data units read or write.
// The first two fields after the header are the same in all three records,
// so code that only needs the size and the data treats them alike.
#pragma once

#include <cstdint>

#include "core/things.h"

struct ZorvDataThing {
    ZorvThing zvs_Thing;
    int32_t zvs_NumFrames;  // frames of a sample or envelope, values of a table
    uint8_t* zvs_Data;      // zero-filled at creation; never moved or resized
};

struct ZorvSample {
    ZorvThing zvs_Thing;
    int32_t zvs_NumFrames;
    uint8_t* zvs_Data;            // channels-per-frame 16-bit values a frame
    uint8_t zvs_BytesPerSample;   // always 2
    uint8_t zvs_ChannelsPerFrame; // 1 or 2
};

struct ZorvEnvelope {
    ZorvThing zvs_Thing;
    int32_t zvs_NumFrames;
    uint8_t* zvs_Data;  // 16 bytes a frame: duration in seconds, value (doubles)
};

struct ZorvTable {
    ZorvThing zvs_Thing;
    int32_t zvs_NumFrames;
    uint8_t* zvs_Data;  // single-precision values
};

constexpr int32_t ZORV_ENVELOPE_FRAME_BYTES = 16;

inline bool ZorvF_IsDataThing(const ZorvThing* thing) {
    return thing->zvt_Type == ZORV_THING_SAMPLE || thing->zvt_Type == ZORV_THING_ENVELOPE ||
           thing->zvt_Type == ZORV_THING_TABLE;
}
