// Data queues on the back: appending and clearing at a command's tick, and
// the reader that steps through the segments frame by frame. Back only;
// every segment and reference it gives up goes back to the front on the
// return list.
#include "data/queues.h"

#include "core/atomic.h"
#include "core/bridge.h"
#include "core/things.h"
#include "data/data.h"
#include "zorv.h"

namespace {
constexpr uint16_t kLoop = ZORV_QUEUE_LOOP;
constexpr uint16_t kAutoStop = ZORV_QUEUE_AUTO_STOP;

ZorvSegment* SegmentOfLink(ZorvNode* link) { return reinterpret_cast<ZorvSegment*>(link); }

int64_t DataFrameBytes(const ZorvThing* owner) {
    if (owner->zvt_Type == ZORV_THING_SAMPLE) {
        const auto* sample = reinterpret_cast<const ZorvSample*>(owner);
        return int64_t{sample->zvs_ChannelsPerFrame} * sample->zvs_BytesPerSample;
    }
    return ZORV_ENVELOPE_FRAME_BYTES;
}

const uint8_t* DataEnd(const ZorvThing* owner) {
    const auto* data = reinterpret_cast<const ZorvDataThing*>(owner);
    return data->zvs_Data + data->zvs_NumFrames * DataFrameBytes(owner);
}

// Frames of frameBytes each that the segment holds without passing the end
// of its owner's data.
int32_t FramesThatFit(const ZorvSegment* segment, int32_t frameBytes) {
    const int64_t room = DataEnd(segment->zvd_Owner) - segment->zvd_Frames;
    const int64_t fit = frameBytes > 0 ? room / frameBytes : 0;
    return fit < segment->zvd_Count ? static_cast<int32_t>(fit) : segment->zvd_Count;
}

void ReleaseCurrent(ZorvQueuePort* queue) {
    if (queue->zvqp_Current == nullptr) return;
    ZorvS_ReleaseReference(queue->zvqp_Current);
    queue->zvqp_Current = nullptr;
}

// Gives a segment that will not be read back to the front with its data.
void DiscardSegment(ZorvSegment* segment) {
    ZorvS_ReleaseReference(segment->zvd_Owner);
    ZorvS_ReturnToFront(&segment->zvd_Link, ZORV_RETURN_SEGMENT);
}

void BeginSegment(ZorvQueuePort* queue, ZorvSegment* segment, int32_t frames) {
    queue->zvqp_Start = segment->zvd_Frames;
    queue->zvqp_Position = segment->zvd_Frames;
    queue->zvqp_Frames = frames;
    queue->zvqp_FramesLeft = frames - 1;
    queue->zvqp_Flags = static_cast<uint16_t>(segment->zvd_Flags & 0xFFFF);
    ReleaseCurrent(queue);
    queue->zvqp_Current = segment->zvd_Owner;  // the segment's reference passes to the queue
    ZorvS_ReturnToFront(&segment->zvd_Link, ZORV_RETURN_SEGMENT);
}
}  // namespace

void ZVU_AppendSegment(ZorvQueuePort* queue, ZorvSegment* segment) {
    ZorvL_InsertBefore(&queue->zvqp_Segments, &segment->zvd_Link);
}

void ZVU_ClearQueue(ZorvQueuePort* queue) {
    while (ZorvNode* link = ZorvL_RemoveFirst(&queue->zvqp_Segments)) DiscardSegment(SegmentOfLink(link));
    queue->zvqp_Flags = 0;
    queue->zvqp_FramesLeft = 0;
    queue->zvqp_Position = nullptr;
    ReleaseCurrent(queue);
}

int32_t ZVU_AdvanceQueue(ZorvQueuePort* queue, int32_t frameBytes) { return ZVU_StepQueue(queue, frameBytes); }

int32_t ZVU_NextSegment(ZorvQueuePort* queue, int32_t frameBytes) {
    if ((queue->zvqp_Flags & kAutoStop) != 0) {
        queue->zvqp_Flags &= static_cast<uint16_t>(~kAutoStop);
        return -1;
    }
    while (ZorvNode* link = ZorvL_RemoveFirst(&queue->zvqp_Segments)) {
        ZorvSegment* segment = SegmentOfLink(link);
        const int32_t frames = FramesThatFit(segment, frameBytes);
        if (frames == 0) {
            DiscardSegment(segment);  // not one frame of this reader's size fits in the data
            continue;
        }
        BeginSegment(queue, segment, frames);
        return queue->zvqp_Frames;
    }
    if ((queue->zvqp_Flags & kLoop) != 0 && queue->zvqp_Frames > 0) {
        queue->zvqp_Position = queue->zvqp_Start;
        queue->zvqp_FramesLeft = queue->zvqp_Frames - 1;
        return queue->zvqp_Frames;
    }
    queue->zvqp_Position = nullptr;
    queue->zvqp_Frames = 0;
    queue->zvqp_FramesLeft = 0;
    ReleaseCurrent(queue);
    return 0;
}
