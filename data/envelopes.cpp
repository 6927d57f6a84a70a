// Envelopes: frames of two doubles, the duration of a segment in seconds and
// the value to reach, which the envelope player reads through a data queue.
// Front only.
#include <cstdint>

#include "core/callframe.h"
#include "core/things.h"
#include "data/data.h"
#include "zorv.h"

namespace {
constexpr uint64_t kFrameBytes = ZORV_ENVELOPE_FRAME_BYTES;
constexpr uint64_t kDoublesPerFrame = 2;
constexpr uint64_t kBytesPerDouble = 8;

ZorvEnvelope* FindEnvelope(int32_t token) {
    return reinterpret_cast<ZorvEnvelope*>(ZorvF_FindThingOfType(token, ZORV_THING_ENVELOPE));
}

// An array variant's offset counts frames while its length counts doubles.
uint64_t FirstDouble(int32_t offset) { return static_cast<uint32_t>(offset) * kDoublesPerFrame; }
}  // namespace

// The frame count is taken unsigned: a negative one is a size too large to
// allocate.
extern "C" int32_t Zorv_CreateEnvelope(int32_t frames) {
    if (!ZorvF_IsInitialized()) return ZORV_ERR_NOT_INITIALIZED;
    if (frames == 0) return ZORV_ERR_OUT_OF_RANGE;
    uint8_t* data = ZorvF_AllocateData(static_cast<uint32_t>(frames) * kFrameBytes, "Zorv_CreateEnvelope");
    if (data == nullptr) return ZORV_ERR_MEMORY;

    ZorvCallFrame frame;
    ZorvDataThing* record = nullptr;
    return ZorvF_CreateDataThing(frame, sizeof(ZorvEnvelope), ZORV_THING_ENVELOPE, frames, data, &record);
}

int32_t ZorvF_TransferEnvelope(int32_t token, int32_t first, int32_t frames, void* buffer, uint64_t capacity,
                               ZorvTransfer direction) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    ZorvEnvelope* envelope = FindEnvelope(token);
    if (envelope == nullptr) return ZORV_ERR_INVALID_TOKEN;
    if (!ZorvF_SpanFits(first, frames, envelope->zvs_NumFrames)) return ZORV_ERR_OUT_OF_RANGE;
    if (static_cast<uint32_t>(frames) * kFrameBytes > capacity) return ZORV_ERR_OUT_OF_RANGE;

    auto* data = reinterpret_cast<double*>(envelope->zvs_Data) + static_cast<uint32_t>(first) * kDoublesPerFrame;
    ZorvF_CopyValues(data, buffer, static_cast<uint32_t>(frames) * kDoublesPerFrame, direction);
    return 0;
}

extern "C" int32_t Zorv_WriteEnvelope(int32_t envelope, int32_t firstFrame, const double* source, int32_t frames) {
    return ZorvF_TransferEnvelope(envelope, firstFrame, frames, const_cast<double*>(source),
                                  ZorvF_PlainCapacity(source), ZorvTransfer::Write);
}

extern "C" int32_t Zorv_ReadEnvelope(int32_t envelope, int32_t firstFrame, double* destination, int32_t frames) {
    return ZorvF_TransferEnvelope(envelope, firstFrame, frames, destination, ZorvF_PlainCapacity(destination),
                                  ZorvTransfer::Read);
}

// The array variants check their array before anything else, also before the
// engine's initialisation. The doubled offset is formed in 64 bits: in 32 it
// could wrap back into range and point far outside the array.
extern "C" int32_t Zorv_WriteEnvelopeJava(int32_t envelope, int32_t firstFrame, int32_t frames, const double* array,
                                          int32_t offset, int32_t length) {
    const uint64_t start = FirstDouble(offset);
    if (!ZorvF_ArrayFits(array, start, length)) return ZORV_ERR_OUT_OF_RANGE;
    return ZorvF_TransferEnvelope(envelope, firstFrame, frames, const_cast<double*>(array) + start,
                                  ZorvF_ArrayCapacity(start, length, kBytesPerDouble), ZorvTransfer::Write);
}

extern "C" int32_t Zorv_ReadEnvelopeJava(int32_t envelope, int32_t firstFrame, int32_t frames, double* array,
                                         int32_t offset, int32_t length) {
    const uint64_t start = FirstDouble(offset);
    if (!ZorvF_ArrayFits(array, start, length)) return ZORV_ERR_OUT_OF_RANGE;
    return ZorvF_TransferEnvelope(envelope, firstFrame, frames, array + start,
                                  ZorvF_ArrayCapacity(start, length, kBytesPerDouble), ZorvTransfer::Read);
}
