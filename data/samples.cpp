// Samples: 16-bit frames of one or two channels (left first), which players
// read and recorders write through data queues. Also the creation steps the
// three kinds of data thing share.
// Front only.
#include <cstddef>
#include <cstdint>

#include "core/callframe.h"
#include "core/memory.h"
#include "core/things.h"
#include "data/data.h"
#include "data/queues.h"
#include "zorv.h"

namespace {
// Held in 64 bits so that size arithmetic with it cannot wrap: 2147483647 stereo frames come to
// 8589934588 bytes, and that true figure reaches the limit check.
constexpr uint64_t kBytesPerSample = 2;
constexpr uint64_t kLargestBlock = 0x7FFFFFFF;  // the allocator takes an int32

ZorvSample* FindSample(int32_t token) {
    return reinterpret_cast<ZorvSample*>(ZorvF_FindThingOfType(token, ZORV_THING_SAMPLE));
}
}  // namespace

// ---- Creation shared by samples, envelopes and tables -----------------------

namespace {
// The frames are a block of their own, apart from the thing's record, so the release of a thing
// has to free them through this handler. The cast relies on a data thing's record beginning with
// its ZorvThing.
void FreeDataFrames(ZorvThing* thing) { ZorvF_FreeMemory(reinterpret_cast<ZorvDataThing*>(thing)->zvs_Data); }
}  // namespace

void ZorvF_RegisterDataRelease() {
    for (uint8_t type : {ZORV_THING_SAMPLE, ZORV_THING_ENVELOPE, ZORV_THING_TABLE}) {
        ZorvF_SetThingRelease(type, {nullptr, &FreeDataFrames});
    }
    ZVU_SetQueueEmptier(&ZVU_EmptyQueue);
}

// The size is compared while still 64 bits wide, because the cast below would turn a larger one
// into a negative or a small number. 1073741824 mono frames of 2 bytes are 2147483648 bytes, one
// over the limit, and give null; creators report that as a memory error.
uint8_t* ZorvF_AllocateData(uint64_t bytes, const char* tag) {
    if (bytes > kLargestBlock) return nullptr;
    return static_cast<uint8_t*>(ZorvF_AllocateMemory(static_cast<int32_t>(bytes), tag));
}

// Takes over `data`: both failing paths free it, so a creator just returns the negative result and
// must not free the block again. `record` is set on success alone. The frame belongs to the
// caller, which can therefore go on filling fields of its own kind under the same mutex after this
// returns.
int32_t ZorvF_CreateDataThing(const ZorvCallFrame& frame, int32_t recordSize, uint8_t type, int32_t numFrames,
                              uint8_t* data, ZorvDataThing** record) {
    if (!frame.entered()) {
        ZorvF_FreeMemory(data);
        return frame.status();
    }
    const int32_t token = ZorvF_CreateThing(recordSize, type);
    if (token < 0) {
        ZorvF_FreeMemory(data);
        return token;
    }
    // Filled before the mutex is left, so no other caller finds the token
    // without its data.
    auto* thing = reinterpret_cast<ZorvDataThing*>(ZorvF_FindThing(token));
    thing->zvs_NumFrames = numFrames;
    thing->zvs_Data = data;
    *record = thing;
    return token;
}

// ---- Samples -----------------------------------------------------------------

extern "C" int32_t Zorv_CreateSample(int32_t frames, int32_t channelsPerFrame) {
    if (!ZorvF_IsInitialized()) return ZORV_ERR_NOT_INITIALIZED;
    if (frames <= 0 || channelsPerFrame <= 0 || channelsPerFrame > 2) return ZORV_ERR_OUT_OF_RANGE;
    // The checks above keep both factors positive, so widening them to unsigned keeps their
    // values.
    const uint64_t bytes = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channelsPerFrame) * kBytesPerSample;
    uint8_t* data = ZorvF_AllocateData(bytes, "Zorv_CreateSample");
    if (data == nullptr) return ZORV_ERR_MEMORY;

    // Entered after the allocation, so the mutex is not held while memory is obtained. It lasts to
    // the end of the function, which covers the two format fields below: no other caller can find
    // a sample whose channel count is not yet set.
    ZorvCallFrame frame;
    ZorvDataThing* record = nullptr;
    const int32_t token = ZorvF_CreateDataThing(frame, sizeof(ZorvSample), ZORV_THING_SAMPLE, frames, data, &record);
    if (token < 0) return token;
    auto* sample = reinterpret_cast<ZorvSample*>(record);
    sample->zvs_BytesPerSample = static_cast<uint8_t>(kBytesPerSample);
    sample->zvs_ChannelsPerFrame = static_cast<uint8_t>(channelsPerFrame);
    return token;
}

// Common path of the four read and write calls. `capacity` is in bytes and counts from `buffer`,
// not from the start of a caller's array. All checks come before the copy, so a refused call
// changes neither the sample nor the buffer.
int32_t ZorvF_TransferSample(int32_t token, int32_t first, int32_t frames, void* buffer, uint64_t capacity,
                             ZorvTransfer direction) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    ZorvSample* sample = FindSample(token);
    if (sample == nullptr) return ZORV_ERR_INVALID_TOKEN;
    if (!ZorvF_SpanFits(first, frames, sample->zvs_NumFrames)) return ZORV_ERR_OUT_OF_RANGE;

    const uint64_t valuesPerFrame = sample->zvs_ChannelsPerFrame;
    // Frames become 16-bit values here. In a stereo sample, first 10 and frames 5 give 10 values,
    // which need 20 bytes of capacity, and the copy starts at value 20 of the data.
    const uint64_t values = static_cast<uint32_t>(frames) * valuesPerFrame;
    if (values * kBytesPerSample > capacity) return ZORV_ERR_OUT_OF_RANGE;
    auto* data = reinterpret_cast<int16_t*>(sample->zvs_Data) + static_cast<uint32_t>(first) * valuesPerFrame;
    ZorvF_CopyValues(data, buffer, values, direction);
    return 0;
}

extern "C" int32_t Zorv_WriteSample(int32_t sample, int32_t firstFrame, const int16_t* source, int32_t frames) {
    // The cast fits the shared routine, which has one mutable buffer parameter for both
    // directions.
    return ZorvF_TransferSample(sample, firstFrame, frames, const_cast<int16_t*>(source),
                                ZorvF_PlainCapacity(source), ZorvTransfer::Write);
}

extern "C" int32_t Zorv_ReadSample(int32_t sample, int32_t firstFrame, int16_t* destination, int32_t frames) {
    return ZorvF_TransferSample(sample, firstFrame, frames, destination, ZorvF_PlainCapacity(destination),
                                ZorvTransfer::Read);
}

// The array variants check their array before anything else, also before the
// engine's initialisation.
extern "C" int32_t Zorv_WriteSampleJava(int32_t sample, int32_t firstFrame, int32_t frames, const int16_t* array,
                                        int32_t offset, int32_t length) {
    // A negative offset turns into a very large start, -1 into 4294967295, so the array check sees
    // it as a position far beyond the array and not as one before it.
    const uint64_t start = static_cast<uint32_t>(offset);
    if (!ZorvF_ArrayFits(array, start, length)) return ZORV_ERR_OUT_OF_RANGE;
    // `start` counts values, so it can be added to the int16_t pointer directly. The capacity has
    // to be taken from that same start, since the transfer measures from the pointer it is given.
    return ZorvF_TransferSample(sample, firstFrame, frames, const_cast<int16_t*>(array) + start,
                                ZorvF_ArrayCapacity(start, length, kBytesPerSample), ZorvTransfer::Write);
}

extern "C" int32_t Zorv_ReadSampleJava(int32_t sample, int32_t firstFrame, int32_t frames, int16_t* array,
                                       int32_t offset, int32_t length) {
    const uint64_t start = static_cast<uint32_t>(offset);
    if (!ZorvF_ArrayFits(array, start, length)) return ZORV_ERR_OUT_OF_RANGE;
    return ZorvF_TransferSample(sample, firstFrame, frames, array + start,
                                ZorvF_ArrayCapacity(start, length, kBytesPerSample), ZorvTransfer::Read);
}
