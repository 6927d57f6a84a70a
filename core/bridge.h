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
// what they do, nor of what they carry (command nodes are core/commands.h's,
// data segments data/queues.h's). Each kind's meaning is a handler its owner
// registers (the back's dispatch in back/, the things, the command and
// segment pools for their returns), and the host installs how a post waits
// for room; the bridge itself calls only the allocator and the handlers it
// is given. The front record keeps the bridge's storage (core/front.h
// includes this header, not the reverse).
#pragma once

#include <cstdint>

#include "core/ringlist.h"

constexpr int32_t ZORV_FIFO_SIZE = 1024;

// A power-of-two ring with indices counted modulo 2 * size, so that a full
// ring and an empty one differ and every entry is usable. The write index is
// written only by the producer, the read index only by the consumer.
struct ZorvFifo {
    int32_t size;
    int32_t writeIndex;
    int32_t readIndex;
    uint8_t* storage;
    int32_t entrySize;
};

// The return list: a singly linked queue threaded through the first word of
// each record's ring node, with the second word holding the return kind.
// The head (the dummy) is moved only by the front, the tail only by the back.
struct ZorvReturnList {
    ZorvNode* head;
    ZorvNode* tail;
};

struct ZorvFifoEntry {
    int32_t kind;
    void* record;
};

constexpr int32_t ZORV_MESSAGE_KINDS = 8;
constexpr int32_t ZORV_RETURN_KINDS = 8;
// Runs on the back, for one message; record is the entry's record.
using ZorvMessageHandler = void (*)(void* record);
// Runs on the front, for one returned record: 0, or an error that ends the
// drain (the rest of the list waits for the next one).
using ZorvReturnHandler = int32_t (*)(ZorvNode* record);

// The host's "wait for room" step of a post to a full FIFO (below).
struct ZorvRoomWait {
    int32_t (*ticksRun)();
    int32_t (*waitForRoom)();
};

// The bridge's own storage beside the FIFO control and the return list,
// kept in the front record: the FIFO's entries (shared through the FIFO's
// indices); the back's handler of every message kind (written by the front
// at a fresh initialisation, before any back runs; read by the back with
// acquire loads); and, front only, the return handlers and the host's wait
// for room (installed and removed inside the host's creation and end).
struct ZorvBridgeStore {
    ZorvFifoEntry entries[ZORV_FIFO_SIZE];
    ZorvMessageHandler messageHandlers[ZORV_MESSAGE_KINDS];
    ZorvReturnHandler returnHandlers[ZORV_RETURN_KINDS];
    ZorvRoomWait roomWait;
};

// Message kinds of the FIFO; their handlers are the back's (back/dispatch.cpp).
enum : int32_t {
    ZORV_MSG_COMMAND = 0,       // a command node: schedule it
    ZORV_MSG_RELEASE = 1,       // a thing: release one reference
    ZORV_MSG_COUNT_RUNNING = 2, // print the number of running units
    ZORV_MSG_RETIRE = 3,        // a freed thing: hand it back once the back is past it
};

// Return kinds, kept in the second word of a returned record's node; the
// bridge handles 0 (its dummy), the command nodes 1 and the data segments 3
// (back to their pools), the things 2 and 4.
enum : int32_t {
    ZORV_RETURN_FIRST_DUMMY = 0,
    ZORV_RETURN_COMMAND = 1,
    ZORV_RETURN_THING = 2,
    ZORV_RETURN_SEGMENT = 3,
    ZORV_RETURN_RETIRED = 4,    // a freed thing's memory, now unreachable from the back
};

// The generic power-of-two ring (the bridge's FIFO: the front writes, the back
// reads).
int32_t ZorvR_FifoInit(ZorvFifo* fifo, int32_t size, int32_t entrySize, void* storage);
bool ZorvR_FifoIsFull(ZorvFifo* fifo);
bool ZorvR_FifoIsEmpty(ZorvFifo* fifo);
void* ZorvR_FifoWriteSlot(ZorvFifo* fifo);
void* ZorvR_FifoReadSlot(ZorvFifo* fifo);
int32_t ZorvR_FifoAdvanceWrite(ZorvFifo* fifo);
int32_t ZorvR_FifoAdvanceRead(ZorvFifo* fifo);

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
void ZorvR_QueueInit(ZorvReturnList* list, ZorvNode* dummy);
void ZorvR_QueueAppend(ZorvReturnList* list, ZorvNode* record);
ZorvNode* ZorvR_QueuePop(ZorvReturnList* list);
int32_t ZorvR_ReturnKindOf(ZorvNode* record);

// ---- What each kind does, given by its owner ---------------------------------
// The bridge only carries messages and returned records; what each kind
// does is a handler its owner registers at a fresh initialisation: the
// back's dispatch registers the message handlers, the front's owners of
// returned records (the things, the command nodes, the data segments) their
// return handlers. The bridge handles its first dummy itself. A kind without a handler
// is the unknown-kind error of its direction.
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
int32_t ZorvF_InitBridge();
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
