// Samples, envelopes and tables: things that hold data units read or write.
// The first two fields after the header are the same in all three records,
// so code that only needs the size and the data treats them alike.
// Shared: records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/atomic.h"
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

// ---- Front internals shared by the three kinds of data thing ----------------

// What the plain copy calls pass as the capacity of the caller's buffer.
constexpr uint64_t ZORV_NO_CAPACITY_LIMIT = 0x7FFFFFFF;

// A plain call trusts its buffer to hold what it is asked to copy; no buffer
// holds nothing, so only an empty copy succeeds without one.
inline uint64_t ZorvF_PlainCapacity(const void* buffer) { return buffer != nullptr ? ZORV_NO_CAPACITY_LIMIT : 0; }

enum class ZorvTransfer : uint8_t {
    Write,  // from the caller's buffer into the data
    Read,   // from the data into the caller's buffer
};

class ZorvCallFrame;

// Gives the things how a data thing's memory goes (its frames are freed
// with its record), and the units how a unit's data queue is emptied at its
// final release (ZVU_EmptyQueue). At a fresh initialisation.
void ZorvF_RegisterDataRelease();

// The zero-filled data block of a new data thing; nullptr when the size does
// not fit the allocator's int32 or the allocation fails (never a smaller block).
uint8_t* ZorvF_AllocateData(uint64_t bytes, const char* tag);
// Inside a call frame that collected from the back: creates the record that
// owns `data` and returns its token with *record set. When the frame failed or
// no record can be made, frees `data` and returns the code.
int32_t ZorvF_CreateDataThing(const ZorvCallFrame& frame, int32_t recordSize, uint8_t type, int32_t numFrames,
                              uint8_t* data, ZorvDataThing** record);

// first, count and first + count all within size, compared as unsigned
// 32-bit numbers; the sum is formed in 64 bits, so it cannot wrap.
inline bool ZorvF_SpanFits(int32_t first, int32_t count, int32_t size) {
    const uint64_t from = static_cast<uint32_t>(first);
    const uint64_t length = static_cast<uint32_t>(count);
    const uint64_t limit = static_cast<uint32_t>(size);
    return from <= limit && length <= limit && from + length <= limit;
}

// The array variants: the array exists and `offset` of its `length` elements
// lie within it. Both are unsigned 32-bit numbers from the caller, compared
// in 64 bits, so a doubled envelope offset cannot wrap into range and a
// negative offset never points before the array.
inline bool ZorvF_ArrayFits(const void* array, uint64_t offset, int32_t length) {
    return array != nullptr && offset <= static_cast<uint32_t>(length);
}

// The bytes left in such an array after `offset` elements.
inline uint64_t ZorvF_ArrayCapacity(uint64_t offset, int32_t length, uint64_t bytesPerElement) {
    return (static_cast<uint32_t>(length) - offset) * bytesPerElement;
}

// Copies and table writes. A capacity is the number of bytes the caller's
// buffer offers from `buffer` on.
int32_t ZorvF_TransferSample(int32_t token, int32_t first, int32_t frames, void* buffer, uint64_t capacity,
                             ZorvTransfer direction);
int32_t ZorvF_TransferEnvelope(int32_t token, int32_t first, int32_t frames, void* buffer, uint64_t capacity,
                               ZorvTransfer direction);
int32_t ZorvF_WriteTableValues(int32_t token, int32_t first, int32_t count, const void* buffer, uint64_t capacity,
                               bool doubles);

// The back reads and writes data blocks without a lock while the front copies:
// every value crosses in one atomic access, so the other side sees either the
// old or the new value of a frame, never a mix of the two.
template <typename T>
inline void ZorvF_StoreValues(T* data, const T* source, size_t count) {
    for (size_t i = 0; i < count; ++i) ZorvA_StoreRelaxed(data[i], source[i]);
}

template <typename T>
inline void ZorvF_LoadValues(T* destination, T* data, size_t count) {
    for (size_t i = 0; i < count; ++i) destination[i] = ZorvA_LoadRelaxed(data[i]);
}

template <typename T>
inline void ZorvF_CopyValues(T* data, void* buffer, size_t count, ZorvTransfer direction) {
    if (direction == ZorvTransfer::Write) {
        ZorvF_StoreValues(data, static_cast<const T*>(buffer), count);
    } else {
        ZorvF_LoadValues(static_cast<T*>(buffer), data, count);
    }
}
