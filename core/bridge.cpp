// The bridge's channels, shared by both sides: each end of the FIFO and of the
// return list belongs to the side its prefix names (ZorvF_ the front's,
// ZorvS_ the back's and the channels' own setting up, done by the front at a
// fresh initialisation before any back runs).
#include "core/bridge.h"

#include "core/atomic.h"
#include "core/front.h"
#include "core/memory.h"
#include "zorv.h"

namespace {
// With a power-of-two size this is all one bits, so it reduces an index modulo twice the size:
// 1024 gives 2047.
int32_t IndexMask(const ZorvFifo* fifo) { return 2 * fifo->size - 1; }

// The mask makes the difference right after the write index has wrapped: write 3 and read 2045
// give -2042, which masks to 6 entries in use.
int32_t Used(ZorvFifo* fifo) {
    return (ZorvA_Load(fifo->writeIndex) - ZorvA_Load(fifo->readIndex)) & IndexMask(fifo);
}

// Indices run over two laps of the ring, so the lap bit is dropped here: in a ring of 1024, index
// 1030 lands in slot 6.
void* SlotAt(ZorvFifo* fifo, int32_t index) {
    return fifo->storage + static_cast<size_t>(index & (fifo->size - 1)) * fifo->entrySize;
}

void ActOnMessage(const ZorvFifoEntry& entry) {
    ZorvMessageHandler handler = nullptr;
    // The kind indexes the table, so one out of range must not reach it; it ends in the same error
    // as a kind with no handler.
    if (entry.kind >= 0 && entry.kind < ZORV_MESSAGE_KINDS) {
        handler = ZorvA_Load(gZorvFront.zvf_Bridge.messageHandlers[entry.kind]);
    }
    if (handler == nullptr) {
        ZorvS_SetBackError(ZORV_ERR_F2B_FIFO);
        return;
    }
    handler(entry.record);
}

bool TicksRun() { return gZorvFront.zvf_Bridge.roomWait.ticksRun != nullptr && gZorvFront.zvf_Bridge.roomWait.ticksRun() != 0; }

// The bridge's own return: its first dummy.
int32_t FreeFirstDummy(ZorvNode* record) {
    ZorvF_FreeMemory(record);
    return 0;
}
}  // namespace

// ---- The ring -------------------------------------------------------------

int32_t ZorvR_FifoInit(ZorvFifo* fifo, int32_t size, int32_t entrySize, void* storage) {
    // Both masks need a power of two. Zero would pass the bit test, hence the separate check.
    if (size <= 0 || (size & (size - 1)) != 0) return -1;
    fifo->size = size;
    fifo->entrySize = entrySize;
    fifo->storage = static_cast<uint8_t*>(storage);
    ZorvA_Store(fifo->writeIndex, 0);
    ZorvA_Store(fifo->readIndex, 0);
    return 0;
}

// A ring without storage reports both full and empty, so neither side gets a slot or moves an
// index.
bool ZorvR_FifoIsFull(ZorvFifo* fifo) { return fifo->storage == nullptr || Used(fifo) == fifo->size; }

bool ZorvR_FifoIsEmpty(ZorvFifo* fifo) {
    return fifo->storage == nullptr || ZorvA_Load(fifo->writeIndex) == ZorvA_Load(fifo->readIndex);
}

void* ZorvR_FifoWriteSlot(ZorvFifo* fifo) {
    if (ZorvR_FifoIsFull(fifo)) return nullptr;
    return SlotAt(fifo, fifo->writeIndex);
}

void* ZorvR_FifoReadSlot(ZorvFifo* fifo) {
    if (ZorvR_FifoIsEmpty(fifo)) return nullptr;
    return SlotAt(fifo, fifo->readIndex);
}

int32_t ZorvR_FifoAdvanceWrite(ZorvFifo* fifo) {
    if (ZorvR_FifoIsFull(fifo)) return -1;
    // Wraps at twice the size, not at the size: after 2047 comes 0.
    ZorvA_Store(fifo->writeIndex, (fifo->writeIndex + 1) & IndexMask(fifo));
    return 0;
}

int32_t ZorvR_FifoAdvanceRead(ZorvFifo* fifo) {
    if (ZorvR_FifoIsEmpty(fifo)) return -1;
    ZorvA_Store(fifo->readIndex, (fifo->readIndex + 1) & IndexMask(fifo));
    return 0;
}

// ---- The return list -------------------------------------------------------

void ZorvR_QueueInit(ZorvReturnList* list, ZorvNode* dummy) {
    ZorvA_Store(list->head, dummy);
    ZorvA_Store(list->tail, dummy);
}

// Producer: writes only the tail record's first word, then the tail.
void ZorvR_QueueAppend(ZorvReturnList* list, ZorvNode* record) {
    ZorvNode* tail = ZorvA_LoadRelaxed(list->tail);
    // The link goes in before the tail moves: a consumer that sees the new tail must already find
    // the way to it.
    ZorvA_Store(tail->next, record);
    ZorvA_Store(list->tail, record);
}

// Consumer: moves only the head and never takes the tail record.
ZorvNode* ZorvR_QueuePop(ZorvReturnList* list) {
    ZorvNode* head = ZorvA_LoadRelaxed(list->head);
    if (head == ZorvA_Load(list->tail)) return nullptr;
    // With D, A, B listed, the first pop returns D and makes A the head, the second returns A, and
    // the third finds B at both ends and returns null.
    ZorvA_Store(list->head, ZorvA_Load(head->next));
    return head;
}

int32_t ZorvR_ReturnKindOf(ZorvNode* record) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(record->prev));
}

void ZorvS_ReturnToFront(ZorvNode* record, int32_t kind) {
    // Overwrites the back link with the kind, so the record must no longer be in a ring that needs
    // it. Written before the append, whose release stores publish it.
    record->prev = reinterpret_cast<ZorvNode*>(static_cast<intptr_t>(kind));
    ZorvR_QueueAppend(&gZorvFront.zvf_Returns, record);
}

void ZorvS_SetBackError(int32_t code) { ZorvA_Store(gZorvFront.zvf_BackError, code); }

// ---- Handlers --------------------------------------------------------------

void ZorvF_SetMessageHandler(int32_t kind, ZorvMessageHandler handler) {
    if (kind >= 0 && kind < ZORV_MESSAGE_KINDS) ZorvA_Store(gZorvFront.zvf_Bridge.messageHandlers[kind], handler);
}

void ZorvF_SetReturnHandler(int32_t kind, ZorvReturnHandler handler) {
    if (kind >= 0 && kind < ZORV_RETURN_KINDS) gZorvFront.zvf_Bridge.returnHandlers[kind] = handler;
}

void ZorvF_SetRoomWait(ZorvRoomWait wait) { gZorvFront.zvf_Bridge.roomWait = wait; }

// ---- Front side ------------------------------------------------------------

int32_t ZorvF_InitBridge() {
    ZorvF_SetReturnHandler(ZORV_RETURN_FIRST_DUMMY, &FreeFirstDummy);
    auto* dummy = static_cast<ZorvNode*>(ZorvF_AllocateMemory(sizeof(ZorvNode), "ZorvF_InitBridge"));
    if (dummy == nullptr) return ZORV_ERR_MEMORY;
    // A placeholder link: the pop compares head with tail before following it, and the first
    // append replaces it.
    dummy->next = dummy;
    dummy->prev = reinterpret_cast<ZorvNode*>(static_cast<intptr_t>(ZORV_RETURN_FIRST_DUMMY));
    ZorvR_QueueInit(&gZorvFront.zvf_Returns, dummy);
    return ZorvR_FifoInit(&gZorvFront.zvf_Fifo, ZORV_FIFO_SIZE, sizeof(ZorvFifoEntry), gZorvFront.zvf_Bridge.entries);
}

int32_t ZorvF_MakeRoomToPost() {
    ZorvFifo* fifo = &gZorvFront.zvf_Fifo;
    if (!ZorvR_FifoIsFull(fifo)) return 0;
    if (TicksRun()) {
        const int32_t result = gZorvFront.zvf_Bridge.roomWait.waitForRoom();
        if (result < 0) return result;
    }
    // The state is asked again because the ticks may have stopped during the wait; in that case
    // nobody else would empty the ring.
    if (ZorvR_FifoIsFull(fifo) && !TicksRun()) ZorvS_DrainFifo();  // no tick will run: drain it here
    return ZorvR_FifoIsFull(fifo) ? ZORV_ERR_FIFO_FULL : 0;
}

int32_t ZorvF_PostToBack(int32_t kind, void* record) {
    const int32_t room = ZorvF_MakeRoomToPost();
    if (room != 0) return room;
    ZorvFifo* fifo = &gZorvFront.zvf_Fifo;
    // Not null: a zero result above means the ring has storage and a free slot, and only this side
    // fills slots.
    auto* slot = static_cast<ZorvFifoEntry*>(ZorvR_FifoWriteSlot(fifo));
    slot->kind = kind;
    slot->record = record;
    ZorvR_FifoAdvanceWrite(fifo);  // publishes the entry (release)
    return 0;
}

void ZorvS_DrainFifo() {
    ZorvS_BackScope back;
    ZorvFifo* fifo = &gZorvFront.zvf_Fifo;
    while (auto* entry = static_cast<ZorvFifoEntry*>(ZorvR_FifoReadSlot(fifo))) {
        const ZorvFifoEntry message = *entry;
        ActOnMessage(message);
        // Moves on only after the handler returns, so an empty ring means every message was
        // handled. A handler must not drain the ring itself, or it would meet its own entry again.
        ZorvR_FifoAdvanceRead(fifo);
    }
}

int32_t ZorvF_ReleaseReturned(ZorvNode* record) {
    const int32_t kind = ZorvR_ReturnKindOf(record);
    if (kind < 0 || kind >= ZORV_RETURN_KINDS) return ZORV_ERR_B2F_FIFO;
    const ZorvReturnHandler handler = gZorvFront.zvf_Bridge.returnHandlers[kind];
    if (handler == nullptr) return ZORV_ERR_B2F_FIFO;
    return handler(record);
}

int32_t ZorvF_DrainReturnList() {
    // Reads and clears in one step, so an error the back sets meanwhile is kept for the next call.
    // A pending error returns before anything is popped.
    const int32_t pending = ZorvA_Exchange(gZorvFront.zvf_BackError, 0);
    if (pending != 0) return pending;
    while (ZorvNode* record = ZorvR_QueuePop(&gZorvFront.zvf_Returns)) {
        // The record has already left the list, so after an error the next drain begins with the
        // one behind it.
        const int32_t released = ZorvF_ReleaseReturned(record);
        if (released != 0) return released;  // the rest waits for the next drain
    }
    return 0;
}
