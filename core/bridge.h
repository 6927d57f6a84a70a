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
// Who writes what: the FIFO's entries and write index, the return list's
// head, are the front's; the FIFO's read index, the return list's links and
// tail, are the back's; the back error is set by the back and cleared by
// the front.
//
// The bridge is a leaf: it carries messages and records and knows nothing of
// what they do. Each kind's meaning is a handler its owner registers (the
// back's dispatch in back/, the things for returned things), and the host
// installs how a post waits for room; the bridge itself calls only the
// allocator and the handlers it is given.
#pragma once

#include <cstdint>

#include "core/front.h"
#include "core/ringlist.h"

struct ZorvUnit;
struct ZorvThing;

// Message kinds of the FIFO; their handlers are the back's (back/dispatch.cpp).
enum : int32_t {
    ZORV_MSG_COMMAND = 0,       // a command node: schedule it
    ZORV_MSG_RELEASE = 1,       // a thing: release one reference
    ZORV_MSG_COUNT_RUNNING = 2, // print the number of running units
    ZORV_MSG_RETIRE = 3,        // a freed thing: hand it back once the back is past it
};

// Return kinds, kept in the second word of a returned record's node; the
// bridge handles 0, 1 and 3 (its dummy and pools), the things 2 and 4.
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

// The generic power-of-two ring.
int32_t ZorvS_FifoInit(ZorvFifo* fifo, int32_t size, int32_t entrySize, void* storage);
bool ZorvS_FifoIsFull(ZorvFifo* fifo);
bool ZorvS_FifoIsEmpty(ZorvFifo* fifo);
void* ZorvS_FifoWriteSlot(ZorvFifo* fifo);
void* ZorvS_FifoReadSlot(ZorvFifo* fifo);
int32_t ZorvS_FifoAdvanceWrite(ZorvFifo* fifo);
int32_t ZorvS_FifoAdvanceRead(ZorvFifo* fifo);

// The return list: a singly linked queue threaded through the first word
// (next) of each record's ring node, that always holds one record, the
// dummy. The head is the dummy; a pop takes the head and makes the record
// after it the new head, so what the front takes is always the previous
// dummy, and the record that becomes the head is the new dummy. The dummy
// thus rotates: each returned record serves as the dummy until a later one
// is returned behind it, and only then is it taken. This keeps the two
// sides apart without a lock: the back (the only producer) writes only the
// tail record's next and the tail; the front (the only consumer) writes
// only the head, and never takes the tail record, which the back may still
// link onto. The most recently returned record therefore always waits on
// the list; the very first dummy is the bridge's own allocation, freed by
// the first drain after the first return, and the last one is released at
// the final termination.
void ZorvS_QueueInit(ZorvReturnList* list, ZorvNode* dummy);
void ZorvS_QueueAppend(ZorvReturnList* list, ZorvNode* record);
ZorvNode* ZorvS_QueuePop(ZorvReturnList* list);
int32_t ZorvS_ReturnKindOf(ZorvNode* record);

// ---- What each kind does, given by its owner ---------------------------------
// The bridge only carries messages and returned records; what each kind
// does is a handler its owner registers at a fresh initialisation: the
// back's dispatch registers the message handlers, the front's owners of
// returned records (the things) their return handlers. The bridge handles
// the first dummy and the two free pools itself. A kind without a handler
// is the unknown-kind error of its direction.
// The kinds and the handler types are declared with the front record.
// Front, at a fresh initialisation (no back runs yet); a kind out of range
// is ignored. The back reads the message table with acquire loads.
void ZorvF_SetMessageHandler(int32_t kind, ZorvMessageHandler handler);
void ZorvF_SetReturnHandler(int32_t kind, ZorvReturnHandler handler);

// ---- Waiting for room -----------------------------------------------------------
// When a post meets a full FIFO the bridge asks whether another thread's
// ticks drain it (ticksRun, nonzero while a real-time stream runs) and if
// so waits for them (waitForRoom: 0, or a negative error that ends the
// post; the host bounds the wait). Otherwise no tick can run meanwhile: the
// engine is not started, or it computes its ticks only in the thread of a
// caller inside the host mutex, which this poster holds. The poster then
// drains the FIFO into the scheduler itself. The host installs both at its
// creation and removes them at its end; without them the poster drains.
// Front, inside the host's creation and end.
void ZorvF_SetRoomWait(ZorvRoomWait wait);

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

// Back (or a posting caller while no tick can run).
void ZorvS_DrainFifo();
void ZorvS_ReturnToFront(ZorvNode* record, int32_t kind);
// Sets the pending back error (the back; last writer wins).
void ZorvS_SetBackError(int32_t code);
