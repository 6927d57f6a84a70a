// The bridge between the front (callers' threads) and the back (the audio
// callback). They share no lock; they talk through exactly three channels:
//   - the front-to-back FIFO of 1024 messages (single producer: the front
//     inside the host mutex; single consumer: the back, or a posting caller
//     while no tick can run);
//   - the return list, on which the back hands records back to the front
//     to be reused or freed (the back never frees);
//   - zvf_BackError, one word the back leaves for the next front call.
// Indices and links are published with release stores and read with acquire
// loads, so an entry or a record is complete before the other side sees it.
#pragma once

#include <cstdint>

#include "core/front.h"
#include "core/ringlist.h"

struct ZorvUnit;
struct ZorvThing;

// Message kinds of the FIFO.
enum : int32_t {
    ZORV_MSG_COMMAND = 0,       // a command node: schedule it
    ZORV_MSG_RELEASE = 1,       // a thing: release one reference
    ZORV_MSG_COUNT_RUNNING = 2, // print the number of running units
    ZORV_MSG_RETIRE = 3,        // a freed thing: hand it back once the back is past it
};

// Return kinds, kept in the second word of a returned record's node.
enum : int32_t {
    ZORV_RETURN_FIRST_DUMMY = 0,
    ZORV_RETURN_COMMAND = 1,
    ZORV_RETURN_THING = 2,
    ZORV_RETURN_SEGMENT = 3,
    ZORV_RETURN_RETIRED = 4,    // a freed thing's memory, now unreachable from the back
};

// Command kinds of a command node.
enum : int8_t {
    ZORV_CMD_SET_PORT = 0,
    ZORV_CMD_START_UNIT = 1,
    ZORV_CMD_STOP_UNIT = 2,
    ZORV_CMD_CLEAR_QUEUE = 3,
    ZORV_CMD_QUEUE_DATA = 4,
};

struct ZorvSegment;

// One timed command. A node taken from the pool keeps old values in the
// fields its command does not use; the back reads only its kind's fields.
struct ZorvCommand {
    ZorvNode zvn_Link;          // scheduler bucket; on the return list prev = kind
    int32_t zvn_Time;           // tick at which the command takes effect
    uint16_t zvn_Part;          // part index (set port)
    int8_t zvn_Command;         // ZORV_CMD_...
    float zvn_Value;            // value (set port), already single precision
    ZorvUnit* zvn_Unit;         // the target; the node holds one reference
    ZorvSegment* zvn_Segment;   // the segment to queue (queue data)
    const void* zvn_Port;       // port descriptor, or the queue port storage
};

// One stretch of queued frames of a sample or envelope.
struct ZorvSegment {
    ZorvNode zvd_Link;          // a queue's segment list; on the return list prev = kind
    int32_t zvd_Flags;          // the caller's flags; the reader uses the low 16 bits
    ZorvThing* zvd_Owner;       // whose frames; the segment holds one reference
    uint8_t* zvd_Frames;        // the first frame
    int32_t zvd_Count;          // number of frames
};

struct ZorvFifoEntry {
    int32_t kind;
    void* record;
};

// The generic power-of-two ring.
int32_t ZorvS_FifoInit(ZorvFifo* fifo, int32_t size, int32_t entrySize, void* storage);
bool ZorvS_FifoIsFull(ZorvFifo* fifo);
bool ZorvS_FifoIsEmpty(ZorvFifo* fifo);
void* ZorvS_FifoWriteSlot(ZorvFifo* fifo);
void* ZorvS_FifoReadSlot(ZorvFifo* fifo);
int32_t ZorvS_FifoAdvanceWrite(ZorvFifo* fifo);
int32_t ZorvS_FifoAdvanceRead(ZorvFifo* fifo);

// The return list.
void ZorvS_QueueInit(ZorvReturnList* list, ZorvNode* dummy);
void ZorvS_QueueAppend(ZorvReturnList* list, ZorvNode* record);
ZorvNode* ZorvS_QueuePop(ZorvReturnList* list);
int32_t ZorvS_ReturnKindOf(ZorvNode* record);

// Front, at a fresh initialisation.
int32_t ZorvS_InitBridge();
// Front, inside the host mutex.
int32_t ZorvF_PostToBack(int32_t kind, void* record);
// Makes sure the next post finds a slot, waiting for the ticks or draining
// the FIFO as a post to a full FIFO does; 0, or the error that post would
// give. The front is the FIFO's only producer, so the slot stays free until
// this caller posts: a call that changes front state before it posts checks
// first, so that a call that fails changes nothing.
int32_t ZorvF_MakeRoomToPost();
int32_t ZorvF_DrainReturnList();
int32_t ZorvF_ReleaseReturned(ZorvNode* record);
// A thing whose last reference is gone may still be read or written by a
// compute of the tick in progress, through a pointer loaded before its
// connections were switched away. Its memory goes to the back first and is
// freed when the back returns it: by then every tick that could have loaded
// such a pointer has finished, and later ticks see the switched pointers.
void ZorvF_RetireThing(ZorvThing* thing);
void ZorvF_FreeRetired(ZorvThing* thing);
// At the final teardown no back runs any more: retiring frees at once.
void ZorvF_SetBackGone(bool gone);
// Front, inside the host mutex: a command node from the pool (none when it
// cannot be allocated), a node given back to its pool unused, and the post
// of a filled command node for its unit. The post takes the node's reference
// on the unit; when it fails, the node goes back to its pool and the
// reference is dropped again, so a failed post leaves everything as it was.
ZorvCommand* ZorvF_TakeCommand();
void ZorvF_GiveBack(ZorvNode* pool, ZorvNode* node);
int32_t ZorvF_PostCommand(ZorvCommand* node);

// Back (or a posting caller while no tick can run).
void ZorvS_DrainFifo();
void ZorvS_ReturnToFront(ZorvNode* record, int32_t kind);
// Sets the pending back error (the back; last writer wins).
void ZorvS_SetBackError(int32_t code);
