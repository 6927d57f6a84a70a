// Data queues on the front: the calls that queue a sample's or envelope's
// frames on a unit's queue port at a tick or clear the queue
// (data/queue_reader.cpp reads them on the back), and the emptying of a
// queue at its unit's final release. Front only, inside the host mutex.
#include "data/queues.h"

#include "core/bridge.h"
#include "core/callframe.h"
#include "core/commands.h"
#include "core/front.h"
#include "core/memory.h"
#include "core/things.h"
#include "data/data.h"
#include "zorv.h"

namespace {
// Turns requests to queue part of a sample or envelope, or to clear a queue port, into timed
// commands for the back. A queue call checks its arguments and makes room to post, then takes a
// segment, a reference to the data and a command node; if a later step fails, the segment and
// reference are given back. Once posted, the segment and its reference are the back's to give up.
// Segments are reached from their list nodes by a cast, which needs the link at the start of the
// segment.
ZorvSegment* SegmentOfLink(ZorvNode* link) { return reinterpret_cast<ZorvSegment*>(link); }

int32_t PoolSegment(ZorvNode* record) {
    ZorvF_GiveBack(&gZorvFront.zvf_FreeSegments, record);
    return 0;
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
// A filled segment and the reference it holds on its data, until its post
// succeeds: a call that fails on the way gives both back, so it leaves the
// pool and the data as they were.
class HeldSegment {
public:
    explicit HeldSegment(ZorvSegment* segment) : segment_(segment) {}
    ~HeldSegment() {
        if (segment_ == nullptr) return;
        ZorvF_GiveBack(&gZorvFront.zvf_FreeSegments, &segment_->zvd_Link);
        ZorvF_DropReference(segment_->zvd_Owner);
    }
    HeldSegment(const HeldSegment&) = delete;
    HeldSegment& operator=(const HeldSegment&) = delete;
    // The back holds the segment now.
    void Posted() { segment_ = nullptr; }

private:
    ZorvSegment* segment_;
};
}  // namespace

void ZorvF_RegisterSegmentReturns() { ZorvF_SetReturnHandler(ZORV_RETURN_SEGMENT, &PoolSegment); }

void ZVU_EmptyQueue(ZorvQueuePort* queue) {
    while (ZorvNode* link = ZorvL_RemoveFirst(&queue->zvqp_Segments)) {
        ZorvSegment* segment = SegmentOfLink(link);
        // The owner is read and dropped while the segment is still held, before the pool can hand
        // the segment out again.
        ZorvF_DropReference(segment->zvd_Owner);
        ZorvF_GiveBack(&gZorvFront.zvf_FreeSegments, link);
    }
    // The reader moved this reference from a segment to the queue when it began reading, so the
    // loop above does not cover it.
    if (queue->zvqp_Current != nullptr) {
        ZorvThing* current = queue->zvqp_Current;
        // Clearing the pointer first means the queue never names a record that the drop may free.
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
    HeldSegment held(segment);

    ZorvCommand* node = ZorvF_TakeCommand();
    if (node == nullptr) return ZORV_ERR_MEMORY;
    node->zvn_Command = ZORV_CMD_QUEUE_DATA;
    node->zvn_Unit = unit;
    node->zvn_Segment = segment;
    node->zvn_Port = queue;
    node->zvn_Time = time;
    const int32_t posted = ZorvF_PostCommand(node);
    if (posted == 0) held.Posted();
    return posted;
}

extern "C" int32_t Zorv_QueueData(int32_t unit, uint32_t portId, int32_t data, int32_t first, int32_t frames,
                                  int32_t flags) {
    // The tick is read before the call frame is entered, so it may already have passed when the
    // command is posted.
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
    // A clear carries no segment or data reference, so a failed post leaves neither to undo. On
    // the back, ZVU_ClearQueue discards the waiting segments and also releases the data being
    // read.
    node->zvn_Command = ZORV_CMD_CLEAR_QUEUE;
    node->zvn_Unit = unit;
    node->zvn_Port = ZVU_QueuePort(unit, port);
    node->zvn_Time = time;
    return ZorvF_PostCommand(node);
}

extern "C" int32_t Zorv_ClearDataQueue(int32_t unit, uint32_t portId) {
    return Zorv_ClearDataQueueAt(Zorv_GetTickCount(), unit, portId);
}
