#include "data/queues.h"

#include "core/atomic.h"
#include "core/bridge.h"
#include "core/callframe.h"
#include "core/commands.h"
#include "core/front.h"
#include "core/memory.h"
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

// Looks the data token up as a sample or an envelope and finds the address
// of its first queued frame: 0, -98, -66 or -84.
int32_t FindQueuedData(int32_t dataToken, const ZorvQueuePort* queue, uint32_t first, uint32_t frames,
                       ZorvDataThing** data, uint8_t** firstFrame) {
    int64_t frameBytes = ZORV_ENVELOPE_FRAME_BYTES;
    auto* found = reinterpret_cast<ZorvDataThing*>(ZorvF_FindThingOfType(dataToken, ZORV_THING_SAMPLE));
    if (found != nullptr) {
        const auto* sample = reinterpret_cast<const ZorvSample*>(found);
        if (sample->zvs_ChannelsPerFrame != queue->zvqp_ChannelsPerFrame) return ZORV_ERR_CHANNELS_MISMATCH;
        frameBytes = int64_t{sample->zvs_ChannelsPerFrame} * sample->zvs_BytesPerSample;
    } else {
        found = reinterpret_cast<ZorvDataThing*>(ZorvF_FindThingOfType(dataToken, ZORV_THING_ENVELOPE));
        if (found == nullptr) return ZORV_ERR_INVALID_TOKEN;
    }
    const uint64_t count = static_cast<uint32_t>(found->zvs_NumFrames);
    if (first >= count || frames > count || frames == 0 || uint64_t{first} + frames > count) {
        return ZORV_ERR_OUT_OF_RANGE;
    }
    *data = found;
    *firstFrame = found->zvs_Data + int64_t{first} * frameBytes;
    return 0;
}
}  // namespace

// ---- Back ---------------------------------------------------------------------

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

int32_t ZVU_AdvanceQueue(ZorvQueuePort* queue, int32_t frameBytes) {
    if (queue->zvqp_FramesLeft == 0) return ZVU_NextSegment(queue, frameBytes);
    queue->zvqp_Position += frameBytes;
    ZorvA_StoreRelaxed(queue->zvqp_FrameCount, queue->zvqp_FrameCount + 1);  // the front may read it
    queue->zvqp_FramesLeft -= 1;
    return queue->zvqp_FramesLeft;
}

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

// ---- Front --------------------------------------------------------------------

void ZVU_EmptyQueue(ZorvQueuePort* queue) {
    while (ZorvNode* link = ZorvL_RemoveFirst(&queue->zvqp_Segments)) {
        ZorvSegment* segment = SegmentOfLink(link);
        ZorvF_DropReference(segment->zvd_Owner);
        ZorvF_GiveBack(&gZorvFront.zvf_FreeSegments, link);
    }
    if (queue->zvqp_Current != nullptr) {
        ZorvThing* current = queue->zvqp_Current;
        queue->zvqp_Current = nullptr;
        ZorvF_DropReference(current);
    }
}

extern "C" int32_t Zorv_QueueDataAt(int32_t time, int32_t unitToken, uint32_t portId, int32_t dataToken,
                                    int32_t first, int32_t frames, int32_t flags) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    ZorvUnit* unit = nullptr;
    const ZorvPortDesc* port = nullptr;
    const int32_t found = ZVU_FindPort(unitToken, portId, ZV_MASK_QUEUE, &unit, &port);
    if (found != 0) return found;
    ZorvQueuePort* queue = ZVU_QueuePort(unit, port);
    ZorvDataThing* data = nullptr;
    uint8_t* firstFrame = nullptr;
    const int32_t checked = FindQueuedData(dataToken, queue, static_cast<uint32_t>(first),
                                           static_cast<uint32_t>(frames), &data, &firstFrame);
    if (checked != 0) return checked;
    const int32_t room = ZorvF_MakeRoomToPost();  // before a node is taken or a reference
    if (room != 0) return room;

    auto* segment = reinterpret_cast<ZorvSegment*>(
        ZorvF_AllocateQueuedNode(&gZorvFront.zvf_FreeSegments, sizeof(ZorvSegment)));
    if (segment == nullptr) return ZORV_ERR_MEMORY;
    segment->zvd_Frames = firstFrame;
    segment->zvd_Flags = flags;
    segment->zvd_Count = frames;
    segment->zvd_Owner = &data->zvs_Thing;
    ZorvF_TakeReference(&data->zvs_Thing);

    ZorvCommand* node = ZorvF_TakeCommand();
    if (node == nullptr) {
        ZorvF_GiveBack(&gZorvFront.zvf_FreeSegments, &segment->zvd_Link);
        ZorvF_DropReference(&data->zvs_Thing);
        return ZORV_ERR_MEMORY;
    }
    node->zvn_Command = ZORV_CMD_QUEUE_DATA;
    node->zvn_Unit = unit;
    node->zvn_Segment = segment;
    node->zvn_Port = queue;
    node->zvn_Time = time;
    const int32_t posted = ZorvF_PostCommand(node);
    if (posted != 0) {
        ZorvF_GiveBack(&gZorvFront.zvf_FreeSegments, &segment->zvd_Link);
        ZorvF_DropReference(&data->zvs_Thing);
    }
    return posted;
}

extern "C" int32_t Zorv_QueueData(int32_t unit, uint32_t portId, int32_t data, int32_t first, int32_t frames,
                                  int32_t flags) {
    return Zorv_QueueDataAt(Zorv_GetTickCount(), unit, portId, data, first, frames, flags);
}

extern "C" int32_t Zorv_ClearDataQueueAt(int32_t time, int32_t unitToken, uint32_t portId) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    ZorvUnit* unit = nullptr;
    const ZorvPortDesc* port = nullptr;
    const int32_t found = ZVU_FindPort(unitToken, portId, ZV_MASK_QUEUE, &unit, &port);
    if (found != 0) return found;
    const int32_t room = ZorvF_MakeRoomToPost();  // before a node is taken
    if (room != 0) return room;
    ZorvCommand* node = ZorvF_TakeCommand();
    if (node == nullptr) return ZORV_ERR_MEMORY;
    node->zvn_Command = ZORV_CMD_CLEAR_QUEUE;
    node->zvn_Unit = unit;
    node->zvn_Port = ZVU_QueuePort(unit, port);
    node->zvn_Time = time;
    return ZorvF_PostCommand(node);
}

extern "C" int32_t Zorv_ClearDataQueue(int32_t unit, uint32_t portId) {
    return Zorv_ClearDataQueueAt(Zorv_GetTickCount(), unit, portId);
}
