// Data queues: the segments of samples and envelopes waiting on a unit's
// queue port, and the reader that steps through them frame by frame on the
// back. A segment is read in the frames of the unit that reads it (2 bytes
// for mono sample kinds, 4 for stereo, 16 for the envelope player) and is
// never stepped beyond its owner's data: when it begins, it is cut to the
// whole frames of that size that fit between its first frame and the end of
// the data, and a segment in which not one frame fits is passed over.
// Shared: each declaration says its side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/ringlist.h"
#include "units/unit.h"

struct ZorvThing;

// One stretch of queued frames of a sample or envelope: filled by the
// front, carried to the back by a queue-data command, handed back when the
// reader takes it up or its queue is cleared.
struct ZorvSegment {
    ZorvNode zvd_Link;          // a queue's segment list; on the return list prev = kind
    int32_t zvd_Flags;          // the caller's flags; the reader uses the low 16 bits
    ZorvThing* zvd_Owner;       // whose frames; the segment holds one reference
    uint8_t* zvd_Frames;        // the first frame
    int32_t zvd_Count;          // number of frames
};

// Gives the bridge what the front does with a segment the back returns:
// back to its pool. Front, at a fresh initialisation.
void ZorvF_RegisterSegmentReturns();


// Back: commands 4 and 3 at their tick.
void ZVU_AppendSegment(ZorvQueuePort* queue, ZorvSegment* segment);
void ZVU_ClearQueue(ZorvQueuePort* queue);
// Back: one step of the reader. Negative when the data just finished asks
// for the unit to stop; otherwise the frames left in the current segment, or
// the frames of the segment just begun or looped, or 0 when idle.
int32_t ZVU_AdvanceQueue(ZorvQueuePort* queue, int32_t frameBytes);
int32_t ZVU_NextSegment(ZorvQueuePort* queue, int32_t frameBytes);
// Front, at a unit's final release, when the back can no longer reach it.
void ZVU_EmptyQueue(ZorvQueuePort* queue);

// Back: `steps` steps of the reader at once, all within the current segment
// (steps <= zvqp_FramesLeft): what that many calls of ZVU_AdvanceQueue
// would leave, without a call. The players and recorders take the frames of
// a block that stay within a segment this way and step across its end one
// frame at a time.
inline void ZVU_StepWithinSegment(ZorvQueuePort* queue, int32_t steps, int32_t frameBytes) {
    queue->zvqp_Position += static_cast<ptrdiff_t>(steps) * frameBytes;
    // The front may read the count; it wraps after 2^32 steps, as it always has.
    const uint32_t count = static_cast<uint32_t>(queue->zvqp_FrameCount) + static_cast<uint32_t>(steps);
    ZorvA_StoreRelaxed(queue->zvqp_FrameCount, static_cast<int32_t>(count));
    queue->zvqp_FramesLeft -= steps;
}

// Back: ZVU_AdvanceQueue inline where the step stays within the segment.
inline int32_t ZVU_StepQueue(ZorvQueuePort* queue, int32_t frameBytes) {
    if (queue->zvqp_FramesLeft == 0) return ZVU_NextSegment(queue, frameBytes);
    ZVU_StepWithinSegment(queue, 1, frameBytes);
    return queue->zvqp_FramesLeft;
}

// The sample value at the current frame, or none when no frame is current.
inline const int16_t* ZVU_CurrentSamples(const ZorvQueuePort* queue) {
    return reinterpret_cast<const int16_t*>(queue->zvqp_Position);
}
