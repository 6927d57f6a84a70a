// The bridge between front and back: the power-of-two FIFO ring, posting to
// a full FIFO, the back's unknown-message error, the return list with its
// dummy record, the release of returned records by kind, and the free pools.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "back/back.h"
#include "core/bridge.h"
#include "core/commands.h"
#include "core/front.h"
#include "core/memory.h"
#include "core/things.h"
#include "data/queues.h"
#include "host/host.h"
#include "tests/support/engine.h"
#include "units/unit.h"
#include "zorv.h"

using zorv_test::CaptureStdout;
using zorv_test::CreateProbe;
using zorv_test::EngineTest;
using zorv_test::PostCommand;
using zorv_test::ProbeUnit;
using zorv_test::RunOneTick;

namespace {
// An entry size unlike the engine's own, so that slot addresses must use it.
constexpr int32_t kEntrySize = 12;
// The size is a power of two, so index & 1023 picks the slot, while the indices themselves run to
// twice the size. The literal 2047 in the ring tests is 2 * kSize - 1 and has to change along with
// this.
constexpr int32_t kSize = 1024;

// A ring apart from the engine's, with real storage behind it. The fifo works on the vector's
// buffer, so a copied LocalFifo would still point at the storage of the one it was copied from.
struct LocalFifo {
    ZorvFifo fifo{};
    std::vector<uint8_t> storage = std::vector<uint8_t>(kSize * kEntrySize);
    LocalFifo() { EXPECT_EQ(ZorvR_FifoInit(&fifo, kSize, kEntrySize, storage.data()), 0); }
    // Where the test expects a slot, worked out apart from the ring's own code: index 1029 gives
    // slot 1029 & 1023 = 5, which starts at byte 60.
    void* At(int32_t index) { return storage.data() + (index & (kSize - 1)) * kEntrySize; }
};

ZorvFifo* EngineFifo() { return &gZorvFront.zvf_Fifo; }
// Entries waiting, with the subtraction wrapped at twice the size. Write 1 and read 2047 give
// -2046 & 2047 = 2, and a full ring gives 1024 rather than 0, which a mask of size - 1 would
// return.
int32_t Queued() { return (EngineFifo()->writeIndex - EngineFifo()->readIndex) & (2 * ZORV_FIFO_SIZE - 1); }

// A thing that can take any number of release messages without being freed.
ZorvThing* CreateHeldThing(int32_t extraReferences) {
    const int32_t token = ZorvF_CreateThing(64, ZORV_THING_SAMPLE);
    ZorvThing* thing = ZorvF_FindThing(token);
    // An ASSERT cannot be used in a function that returns a value, so the test goes on after a
    // failure here. The loop therefore checks for null again, and the caller may get null.
    EXPECT_NE(thing, nullptr);
    for (int32_t i = 0; i < extraReferences && thing != nullptr; ++i) ZorvF_TakeReference(thing);
    return thing;
}

// Expects an empty FIFO and a caller holding the host mutex, so that the posts pile up unread. The
// thing needs one reference for each post. A failed ASSERT leaves just this helper, and the
// calling test carries on.
void FillEngineFifo(ZorvThing* thing) {
    for (int i = 0; i < ZORV_FIFO_SIZE; ++i) ASSERT_EQ(ZorvF_PostToBack(ZORV_MSG_RELEASE, thing), 0) << "post " << i;
    ASSERT_TRUE(ZorvR_FifoIsFull(EngineFifo()));
}

// The head is the dummy, a record whose contents are already dealt with, and the tail is the
// newest record. When both are the same node there is nothing to take.
ZorvNode* ReturnHead() { return gZorvFront.zvf_Returns.head; }
ZorvNode* ReturnTail() { return gZorvFront.zvf_Returns.tail; }

class BridgeTest : public EngineTest {};
}  // namespace

// ---- The ring ------------------------------------------------------------------

TEST(BridgeFifo, InitAcceptsOnlyPowersOfTwo) {
    // Room for 16 entries is enough even for the case of size 1024, since the test checks just the
    // result and the indices and asks for no slot.
    uint8_t storage[16 * kEntrySize];
    // Zero has a case of its own because it passes the usual n & (n - 1) test for powers of two.
    // One is 2 to the power 0 and is accepted.
    struct Case {
        int32_t size;
        int32_t result;
    } cases[] = {{1000, -1}, {0, -1}, {3, -1}, {1023, -1}, {1025, -1}, {1, 0}, {2, 0}, {16, 0}, {1024, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ZorvFifo fifo{};
        // Stale indices, so that the zeros expected below can come from nothing but the init.
        fifo.writeIndex = 7;
        fifo.readIndex = 3;
        EXPECT_EQ(ZorvR_FifoInit(&fifo, c.size, kEntrySize, storage), c.result);
        if (c.result == 0) {
            EXPECT_EQ(fifo.size, c.size);
            EXPECT_EQ(fifo.writeIndex, 0);
            EXPECT_EQ(fifo.readIndex, 0);
            EXPECT_TRUE(ZorvR_FifoIsEmpty(&fifo));
        }
    }
}

// Equal indices mean empty and a distance of exactly 1024 means full, so no slot has to stay
// unused to tell the two apart. Write 5 and read 1029 give -1024 & 2047 = 1024, which is full,
// though both stand for slot 5.
TEST(BridgeFifo, IndicesCountModuloTwiceTheSize) {
    struct Case {
        int32_t write;
        int32_t read;
        bool full;
        bool empty;
    } cases[] = {
        {0, 0, false, true},       {1024, 0, true, false},    {5, 1029, true, false},
        {2047, 2047, false, true}, {2047, 1023, true, false}, {0, 1024, true, false},
        {1023, 0, false, false},   {1, 2047, false, false},   {1024, 1024, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "write " << c.write << ", read " << c.read);
        LocalFifo local;
        ZorvFifo* fifo = &local.fifo;
        fifo->writeIndex = c.write;
        fifo->readIndex = c.read;
        EXPECT_EQ(ZorvR_FifoIsFull(fifo), c.full);
        EXPECT_EQ(ZorvR_FifoIsEmpty(fifo), c.empty);
        // A null slot is how the ring refuses: no write slot when full, no read slot when empty.
        // For write 2047 and read 1023 both indices mean slot 1023, so the address alone could not
        // tell them apart.
        EXPECT_EQ(ZorvR_FifoWriteSlot(fifo), c.full ? nullptr : local.At(c.write));
        EXPECT_EQ(ZorvR_FifoReadSlot(fifo), c.empty ? nullptr : local.At(c.read));

        // A refused advance returns -1 and must leave the index where it was. An accepted one
        // wraps at 2048, so 2047 is followed by 0.
        EXPECT_EQ(ZorvR_FifoAdvanceWrite(fifo), c.full ? -1 : 0);
        EXPECT_EQ(fifo->writeIndex, c.full ? c.write : (c.write + 1) & 2047);
        // Undo the advance before testing the read side. With 0 and 0, a write index left at 1
        // would turn the empty ring into one with an entry to read.
        fifo->writeIndex = c.write;
        EXPECT_EQ(ZorvR_FifoAdvanceRead(fifo), c.empty ? -1 : 0);
        EXPECT_EQ(fifo->readIndex, c.empty ? c.read : (c.read + 1) & 2047);
    }
}

TEST(BridgeFifo, EveryEntryIsUsableWhereverTheIndicesStand) {
    // From 0 the slots run straight through. From 1000 they wrap to slot 0 at entry 24, and from
    // 2047 the index itself wraps at the first advance.
    for (int32_t start : {0, 1000, 2047}) {
        SCOPED_TRACE(start);
        LocalFifo local;
        ZorvFifo* fifo = &local.fifo;
        fifo->writeIndex = start;
        fifo->readIndex = start;
        for (int32_t i = 0; i < kSize; ++i) {
            void* slot = ZorvR_FifoWriteSlot(fifo);
            ASSERT_NE(slot, nullptr) << "entry " << i;
            // The entry's number is copied in as bytes, since the slot is raw storage. Reading the
            // numbers back in order shows that no slot was used twice and none was skipped.
            std::memcpy(slot, &i, sizeof i);
            ASSERT_EQ(ZorvR_FifoAdvanceWrite(fifo), 0);
            EXPECT_FALSE(ZorvR_FifoIsEmpty(fifo));
        }
        EXPECT_TRUE(ZorvR_FifoIsFull(fifo));
        EXPECT_EQ(ZorvR_FifoWriteSlot(fifo), nullptr);
        for (int32_t i = 0; i < kSize; ++i) {
            void* slot = ZorvR_FifoReadSlot(fifo);
            ASSERT_NE(slot, nullptr) << "entry " << i;
            int32_t value = -1;
            std::memcpy(&value, slot, sizeof value);
            EXPECT_EQ(value, i);
            ASSERT_EQ(ZorvR_FifoAdvanceRead(fifo), 0);
            EXPECT_FALSE(ZorvR_FifoIsFull(fifo));
        }
        EXPECT_TRUE(ZorvR_FifoIsEmpty(fifo));
        // One full round moves each index by 1024, not back to its start: from 2047 both end at
        // 3071 & 2047 = 1023.
        EXPECT_EQ(fifo->writeIndex, (start + kSize) & 2047);
        EXPECT_EQ(fifo->readIndex, fifo->writeIndex);
    }
}

TEST(BridgeFifo, WithoutStorageThereIsNoSlot) {
    ZorvFifo fifo{};
    ASSERT_EQ(ZorvR_FifoInit(&fifo, kSize, kEntrySize, nullptr), 0);
    EXPECT_EQ(ZorvR_FifoWriteSlot(&fifo), nullptr);
    EXPECT_EQ(ZorvR_FifoReadSlot(&fifo), nullptr);
    // The indices are equal, yet a ring without storage calls itself full, so a writer is turned
    // away before it could use a null address.
    EXPECT_TRUE(ZorvR_FifoIsFull(&fifo));
    EXPECT_EQ(ZorvR_FifoAdvanceWrite(&fifo), -1);
}

// ---- Posting ---------------------------------------------------------------------

TEST_F(BridgeTest, FullFifoIsDrainedByThePosterWhileTheEngineIsNotStarted) {
    // One extra reference for each of the 1025 releases posted below. The creator's own is never
    // released here, so the thing outlives them and its count can still be read.
    ZorvThing* thing = CreateHeldThing(ZORV_FIFO_SIZE + 1);
    const int32_t backHeapUses = ZorvS_BackHeapUses();
    ASSERT_EQ(ZVHost_Lock(), 0);
    FillEngineFifo(thing);
    EXPECT_EQ(ZorvF_RefsReleased(thing), 0);  // nobody has read anything yet

    // Post number 1025 finds no room. It has to empty the ring itself and then queue its own
    // message, which is why 1024 releases are counted but not this one.
    EXPECT_EQ(ZorvF_PostToBack(ZORV_MSG_RELEASE, thing), 0);
    EXPECT_EQ(ZVHost_Unlock(), 0);
    EXPECT_EQ(ZorvF_RefsReleased(thing), ZORV_FIFO_SIZE);  // the 1024 waiting ones were acted on
    EXPECT_EQ(Queued(), 1);                                 // and only the new one waits
    // This looks at the waiting entry without advancing the read index, so the entry is still
    // there for the tick below.
    auto* entry = static_cast<ZorvFifoEntry*>(ZorvR_FifoReadSlot(EngineFifo()));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, ZORV_MSG_RELEASE);
    EXPECT_EQ(entry->record, thing);
    EXPECT_EQ(ZorvS_BackHeapUses(), backHeapUses);

    RunOneTick();
    EXPECT_EQ(ZorvF_RefsReleased(thing), ZORV_FIFO_SIZE + 1);
    EXPECT_EQ(ZorvF_GetObjectCount(), 1);  // the creator's reference is still held
}

// Started in non-real-time mode, ticks run only in a caller inside the host
// mutex, which the poster holds: it drains the FIFO into the scheduler
// itself, as before a start, and no tick is computed for it.
TEST_F(BridgeTest, FullFifoOfAStartedNonRealTimeEngineIsDrainedByThePoster) {
    StartNonRealTime();
    ZorvThing* thing = CreateHeldThing(ZORV_FIFO_SIZE + 1);
    ASSERT_EQ(ZVHost_Lock(), 0);
    FillEngineFifo(thing);
    EXPECT_EQ(ZorvF_PostToBack(ZORV_MSG_RELEASE, thing), 0);
    EXPECT_EQ(ZorvF_RefsReleased(thing), ZORV_FIFO_SIZE);
    EXPECT_EQ(Queued(), 1);
    EXPECT_EQ(Zorv_GetTickCount(), 0);
    ASSERT_EQ(ZVHost_Unlock(), 0);

    // In this mode the sleep is what runs the tick, and that tick acts on the one message still
    // queued.
    ASSERT_EQ(Zorv_SleepForTicks(1), 0);
    EXPECT_EQ(ZorvF_RefsReleased(thing), ZORV_FIFO_SIZE + 1);
    EXPECT_TRUE(ZorvR_FifoIsEmpty(EngineFifo()));
}

// Taking the storage away makes the ring full with nothing in it to drain, so the poster cannot
// make room and must return the error instead of waiting.
TEST_F(BridgeTest, PostWithoutFifoStorageGivesFifoFull) {
    ZorvThing* thing = CreateHeldThing(0);
    uint8_t* storage = EngineFifo()->storage;
    EngineFifo()->storage = nullptr;
    ASSERT_EQ(ZVHost_Lock(), 0);
    EXPECT_EQ(ZorvF_PostToBack(ZORV_MSG_RELEASE, thing), ZORV_ERR_FIFO_FULL);
    ASSERT_EQ(ZVHost_Unlock(), 0);
    // Put back before anything else uses the FIFO. The ring is then empty by its indices, which
    // shows that the failed post did not move the write index.
    EngineFifo()->storage = storage;
    EXPECT_TRUE(ZorvR_FifoIsEmpty(EngineFifo()));
    RunOneTick();
    EXPECT_EQ(ZorvF_RefsReleased(thing), 0);
}

// ---- Messages ----------------------------------------------------------------------

TEST_F(BridgeTest, UnknownMessageKindIsReportedOnceAndHoldsUpThatDrain) {
    ProbeUnit* probe = CreateProbe();
    ZorvNode* firstDummy = ReturnHead();
    const int32_t allocs = gZorvFront.zvf_AllocCount;

    // The bad message carries no record, so it adds nothing to the return list. The one node that
    // comes back belongs to the start command behind it.
    ASSERT_EQ(ZorvF_PostToBack(5, nullptr), 0);
    ASSERT_EQ(PostCommand(ZORV_CMD_START_UNIT, 0, &probe->unit), 0);
    RunOneTick();
    EXPECT_TRUE(ZorvR_FifoIsEmpty(EngineFifo()));      // the bad entry was consumed
    EXPECT_EQ(probe->unit.zvu_Running, ZVU_RUNNING);  // and the one after it acted on
    EXPECT_EQ(gZorvFront.zvf_BackError, ZORV_ERR_F2B_FIFO);
    ZorvNode* node = ReturnTail();
    ASSERT_NE(node, firstDummy);
    const int32_t allocsWithNode = gZorvFront.zvf_AllocCount;
    EXPECT_EQ(allocsWithNode, allocs + 1);

    // The call that returns the error releases nothing.
    EXPECT_EQ(Zorv_CheckEngineErrors(), ZORV_ERR_F2B_FIFO);
    // Reporting the error also clears it. The head has not moved, so this call left the return
    // list alone.
    EXPECT_EQ(gZorvFront.zvf_BackError, 0);
    EXPECT_EQ(ReturnHead(), firstDummy);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, allocsWithNode);

    // The next one proceeds as usual and takes the first dummy.
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
    EXPECT_EQ(ReturnHead(), node);
    // The count falls by one for the first dummy, which is freed. The command's node is now the
    // dummy and stays allocated.
    EXPECT_EQ(gZorvFront.zvf_AllocCount, allocsWithNode - 1);
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
}

TEST_F(BridgeTest, CountRunningMessagePrintsTheUnitsOnTheRunLists) {
    ProbeUnit* running[2] = {CreateProbe(), CreateProbe()};
    running[1]->unit.zvu_Priority = 2;
    CreateProbe();  // never started
    for (ProbeUnit* probe : running) ASSERT_EQ(PostCommand(ZORV_CMD_START_UNIT, 0, &probe->unit), 0);
    // The units are started in a tick of their own, so both are on the run lists when the count
    // message is handled and the captured text holds just its line.
    RunOneTick();
    ASSERT_EQ(ZorvF_PostToBack(ZORV_MSG_COUNT_RUNNING, nullptr), 0);
    const std::string out = CaptureStdout([] { RunOneTick(); });
    EXPECT_EQ(out, "    Number of Audio   Units running = 2\n");
}

// ---- The return list ----------------------------------------------------------------

TEST(BridgeQueue, PopNeverTakesTheNewestRecord) {
    ZorvNode dummy{}, a{}, b{}, c{};
    ZorvReturnList list{};
    ZorvR_QueueInit(&list, &dummy);
    EXPECT_EQ(ZorvR_QueuePop(&list), nullptr);  // head == tail: nothing to take
    EXPECT_EQ(list.head, &dummy);

    ZorvR_QueueAppend(&list, &a);
    EXPECT_EQ(list.tail, &a);
    // An append writes into the old tail's next field. That is why the newest record must stay on
    // the list: if it were taken and freed, the next append would write into freed memory.
    EXPECT_EQ(dummy.next, &a);
    EXPECT_EQ(ZorvR_QueuePop(&list), &dummy);  // the previous dummy is what comes out
    EXPECT_EQ(list.head, &a);
    EXPECT_EQ(ZorvR_QueuePop(&list), nullptr);

    ZorvR_QueueAppend(&list, &b);
    ZorvR_QueueAppend(&list, &c);
    // The list now holds a, b and c. The two pops give a and b in the order they were appended,
    // and c stays behind as the new dummy.
    EXPECT_EQ(ZorvR_QueuePop(&list), &a);
    EXPECT_EQ(ZorvR_QueuePop(&list), &b);
    EXPECT_EQ(ZorvR_QueuePop(&list), nullptr);
    EXPECT_EQ(list.head, &c);
    EXPECT_EQ(list.tail, &c);
}

TEST_F(BridgeTest, ReturnedCommandNodeReachesThePoolOnlyBehindASecondRecord) {
    ProbeUnit* probe = CreateProbe();
    ZorvNode* firstDummy = ReturnHead();
    ASSERT_EQ(firstDummy, ReturnTail());
    EXPECT_EQ(ZorvR_ReturnKindOf(firstDummy), ZORV_RETURN_FIRST_DUMMY);
    const int32_t allocs = gZorvFront.zvf_AllocCount;

    ASSERT_EQ(PostCommand(ZORV_CMD_START_UNIT, 0, &probe->unit), 0);
    RunOneTick();
    ZorvNode* first = ReturnTail();
    ASSERT_NE(first, firstDummy);
    EXPECT_EQ(ZorvR_ReturnKindOf(first), ZORV_RETURN_COMMAND);
    EXPECT_EQ(firstDummy->next, first);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, allocs + 1);

    // The first drain frees the first dummy; the node becomes the dummy.
    EXPECT_EQ(ZorvF_DrainReturnList(), 0);
    // Back to the starting count: one node was allocated for the command and the first dummy was
    // freed. That dummy goes back to memory, not to the command pool.
    EXPECT_EQ(gZorvFront.zvf_AllocCount, allocs);
    EXPECT_EQ(ReturnHead(), first);
    EXPECT_EQ(ReturnTail(), first);
    EXPECT_TRUE(ZorvL_IsEmpty(&gZorvFront.zvf_FreeCommands));

    // The pool is still empty, so the next command needs a new node.
    ASSERT_EQ(PostCommand(ZORV_CMD_STOP_UNIT, 1, &probe->unit), 0);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, allocs + 1);
    RunOneTick();
    ZorvNode* second = ReturnTail();
    ASSERT_NE(second, first);
    EXPECT_EQ(probe->unit.zvu_Running, ZVU_STOPPED);
    EXPECT_TRUE(ZorvL_IsEmpty(&gZorvFront.zvf_FreeCommands));

    EXPECT_EQ(ZorvF_DrainReturnList(), 0);
    EXPECT_EQ(ZorvL_Count(&gZorvFront.zvf_FreeCommands), 1);
    // The second record pushed the first out of its place as dummy, and as a command node it goes
    // to the pool for reuse instead of being freed.
    EXPECT_EQ(gZorvFront.zvf_FreeCommands.next, first);
    EXPECT_EQ(ReturnHead(), second);
    EXPECT_EQ(ReturnTail(), second);
    EXPECT_EQ(ZorvF_DrainReturnList(), 0);  // nothing more to take
    EXPECT_EQ(ReturnHead(), second);
}

TEST_F(BridgeTest, PoolsHandNodesBackAsTheyWereLastUsed) {
    ProbeUnit* probe = CreateProbe();
    // Only its address matters: it is compared after reuse to show that the port field was left as
    // it was.
    const float marker = 0.0f;

    auto* command = reinterpret_cast<ZorvCommand*>(
        ZorvF_AllocateQueuedNode(&gZorvFront.zvf_FreeCommands, sizeof(ZorvCommand)));
    ASSERT_NE(command, nullptr);
    command->zvn_Time = 0;
    command->zvn_Command = ZORV_CMD_START_UNIT;
    command->zvn_Part = 3;
    command->zvn_Value = 0.5f;
    command->zvn_Unit = &probe->unit;
    command->zvn_Port = &marker;
    // The command holds a plain pointer to the unit while it is queued, so the reference is taken
    // before the post.
    ZorvF_TakeReference(&probe->unit.zvu_Thing);
    ASSERT_EQ(ZorvF_PostToBack(ZORV_MSG_COMMAND, command), 0);
    RunOneTick();

    // A segment the back is done with, then one more record so that both
    // the command node and the segment can be taken.
    auto* segment = reinterpret_cast<ZorvSegment*>(
        ZorvF_AllocateQueuedNode(&gZorvFront.zvf_FreeSegments, sizeof(ZorvSegment)));
    ASSERT_NE(segment, nullptr);
    segment->zvd_Flags = 0x18;
    segment->zvd_Count = 77;
    // The test plays the back's part here, with no tick running. The list is then first dummy,
    // command, segment and last, and the drain takes the first three.
    ZorvS_ReturnToFront(&segment->zvd_Link, ZORV_RETURN_SEGMENT);
    ZorvNode* last = ZorvF_AllocateQueuedNode(&gZorvFront.zvf_FreeCommands, sizeof(ZorvCommand));
    ASSERT_NE(last, nullptr);
    ZorvS_ReturnToFront(last, ZORV_RETURN_COMMAND);
    ASSERT_EQ(ZorvF_DrainReturnList(), 0);

    // Each pool holds only its own kind.
    ASSERT_EQ(ZorvL_Count(&gZorvFront.zvf_FreeCommands), 1);
    ASSERT_EQ(ZorvL_Count(&gZorvFront.zvf_FreeSegments), 1);

    const int32_t allocs = gZorvFront.zvf_AllocCount;
    auto* reusedCommand = reinterpret_cast<ZorvCommand*>(
        ZorvF_AllocateQueuedNode(&gZorvFront.zvf_FreeCommands, sizeof(ZorvCommand)));
    auto* reusedSegment = reinterpret_cast<ZorvSegment*>(
        ZorvF_AllocateQueuedNode(&gZorvFront.zvf_FreeSegments, sizeof(ZorvSegment)));
    EXPECT_EQ(gZorvFront.zvf_AllocCount, allocs);  // no allocation
    ASSERT_EQ(reusedCommand, command);
    ASSERT_EQ(reusedSegment, segment);
    // A node out of a pool is linked to itself, so it is in no list and can be inserted again.
    // Apart from the links its old contents remain, so a user must set each field it relies on.
    EXPECT_EQ(command->zvn_Link.next, &command->zvn_Link);
    EXPECT_EQ(command->zvn_Link.prev, &command->zvn_Link);
    EXPECT_EQ(command->zvn_Command, ZORV_CMD_START_UNIT);
    EXPECT_EQ(command->zvn_Part, 3);
    EXPECT_EQ(command->zvn_Value, 0.5f);
    EXPECT_EQ(command->zvn_Port, &marker);
    EXPECT_EQ(segment->zvd_Link.next, &segment->zvd_Link);
    EXPECT_EQ(segment->zvd_Link.prev, &segment->zvd_Link);
    EXPECT_EQ(segment->zvd_Flags, 0x18);
    EXPECT_EQ(segment->zvd_Count, 77);

    // The test has taken both nodes out of the pools and nothing else refers to them, so they are
    // handed back.
    ZorvL_InsertBefore(&gZorvFront.zvf_FreeCommands, &command->zvn_Link);
    ZorvL_InsertBefore(&gZorvFront.zvf_FreeSegments, &segment->zvd_Link);
}

TEST_F(BridgeTest, UnknownReturnKindStopsTheDrainWithoutReleasingTheRecord) {
    auto* bogus = static_cast<ZorvNode*>(ZorvF_AllocateMemory(sizeof(ZorvNode), "test"));
    ASSERT_NE(bogus, nullptr);
    ZorvNode* a = ZorvF_AllocateQueuedNode(&gZorvFront.zvf_FreeCommands, sizeof(ZorvCommand));
    ZorvNode* b = ZorvF_AllocateQueuedNode(&gZorvFront.zvf_FreeCommands, sizeof(ZorvCommand));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The list becomes first dummy, bogus, a and b. The drain releases the dummy, takes bogus,
    // finds no rule for kind 9 and stops with a as the head.
    ZorvS_ReturnToFront(bogus, 9);
    ZorvS_ReturnToFront(a, ZORV_RETURN_COMMAND);
    ZorvS_ReturnToFront(b, ZORV_RETURN_COMMAND);

    EXPECT_EQ(Zorv_CheckEngineErrors(), ZORV_ERR_B2F_FIFO);
    EXPECT_EQ(ReturnHead(), a);  // the rest waits for the next drain
    EXPECT_TRUE(ZorvL_IsEmpty(&gZorvFront.zvf_FreeCommands));
    EXPECT_EQ(ZorvR_ReturnKindOf(bogus), 9);  // left alone

    // The failed call left the mutex: the next one drains the rest.
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
    EXPECT_EQ(ZorvL_Count(&gZorvFront.zvf_FreeCommands), 1);
    // This drain takes a, which goes to the pool, and leaves b as the dummy.
    EXPECT_EQ(gZorvFront.zvf_FreeCommands.next, a);
    EXPECT_EQ(ReturnHead(), b);
    // The drain took the record off the list without releasing it, so the test still owns it. It
    // is freed last because its kind is read above.
    ZorvF_FreeMemory(bogus);
}
