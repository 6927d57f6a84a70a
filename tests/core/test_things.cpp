// Things: tokens and their generations, lookup, creation limits, deletion
// travelling to the back, and the two-counter reference scheme that decides
// which side frees a record.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <set>
#include <thread>

#include "back/back.h"
#include "core/bridge.h"
#include "core/commands.h"
#include "core/front.h"
#include "core/process.h"
#include "core/memory.h"
#include "core/things.h"
#include "tests/support/engine.h"
#include "tests/support/fresh_process.h"
#include "units/unit.h"
#include "zorv.h"

using zorv_test::CreateProbe;
using zorv_test::EngineTest;
using zorv_test::PostCommand;
using zorv_test::ProbeUnit;
using zorv_test::RunOneTick;

namespace {
constexpr int32_t kPlainSize = 64;

int32_t SlotOf(int32_t token) { return token & 0xFFFF; }
int32_t GenerationOf(int32_t token) { return (token >> 16) & 0x7FFF; }

ZorvThing* ThingOf(ProbeUnit* probe) { return &probe->unit.zvu_Thing; }

ZorvNode* ReturnTail() { return gZorvFront.zvf_Returns.tail; }

class ThingsTest : public EngineTest {};
}  // namespace

// ---- Tokens ------------------------------------------------------------------

TEST_F(ThingsTest, FirstTokensAfterLoadAreExact) {
    ZORV_IN_FRESH_PROCESS();
    const int32_t first = ZorvF_CreateThing(kPlainSize, ZORV_THING_SAMPLE);
    ASSERT_EQ(first, 65536);  // slot 0, generation 1
    ZorvThing* record = ZorvF_FindThing(first);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->zvt_Token, first);
    EXPECT_EQ(record->zvt_Type, ZORV_THING_SAMPLE);
    EXPECT_EQ(ZorvF_RefsTaken(record), 1);
    EXPECT_EQ(ZorvF_RefsReleased(record), 0);
    EXPECT_EQ(record->zvt_Link.next, &record->zvt_Link);
    EXPECT_EQ(record->zvt_Link.prev, &record->zvt_Link);
    EXPECT_EQ(ZorvF_GetObjectCount(), 1);

    EXPECT_EQ(ZorvF_CreateThing(kPlainSize, ZORV_THING_TABLE), 65537);  // slot 1, generation 1

    ASSERT_EQ(Zorv_Delete(first), 0);
    EXPECT_EQ(record->zvt_Token, 0);  // still held by the back, no longer named
    EXPECT_EQ(ZorvF_FindThing(first), nullptr);

    const int32_t second = ZorvF_CreateThing(kPlainSize, ZORV_THING_SAMPLE);
    EXPECT_EQ(second, 131072);  // slot 0 again, generation 2
    EXPECT_EQ(ZorvF_FindThing(first), nullptr);
    ZorvThing* reused = ZorvF_FindThing(second);
    ASSERT_NE(reused, nullptr);
    EXPECT_NE(reused, record);
}

TEST_F(ThingsTest, GenerationWrapsFrom32767ToOne) {
    // Slot 0 is the first free slot after a fresh initialisation.
    gZorvProcess.generations[0] = 32766;
    const int32_t last = ZorvF_CreateThing(kPlainSize, ZORV_THING_SAMPLE);
    EXPECT_EQ(last, 0x7FFF0000);  // generation 32767, still positive
    ASSERT_NE(ZorvF_FindThing(last), nullptr);
    ASSERT_EQ(Zorv_Delete(last), 0);

    const int32_t wrapped = ZorvF_CreateThing(kPlainSize, ZORV_THING_SAMPLE);
    EXPECT_EQ(wrapped, 0x00010000);  // 32767 + 1 is 0 in 15 bits, which becomes 1
    EXPECT_EQ(gZorvProcess.generations[0], 1);
    EXPECT_NE(ZorvF_FindThing(wrapped), nullptr);
    EXPECT_EQ(ZorvF_FindThing(last), nullptr);
}

TEST_F(ThingsTest, MalformedAndStaleTokensFindNothing) {
    const int32_t token = ZorvF_CreateThing(kPlainSize, ZORV_THING_SAMPLE);
    ASSERT_GT(token, 0);
    ASSERT_EQ(SlotOf(token), 0);
    const int32_t generation = GenerationOf(token);
    const int32_t otherGeneration = generation == 0x7FFF ? 1 : generation + 1;

    struct Case {
        const char* what;
        int32_t token;
    } cases[] = {
        {"zero", 0},
        {"minus one", -1},
        {"most negative", INT32_MIN},
        {"slot 1024, generation 0", 1024},
        {"slot 1024 with the generation of slot 0", 1024 | (generation << 16)},
        {"slot 0xFFFF", 0xFFFF | (generation << 16)},
        {"wrong generation", (otherGeneration << 16)},
        {"bit 31 set", static_cast<int32_t>(static_cast<uint32_t>(token) | 0x80000000u)},
        {"empty slot 1", token + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ZorvF_FindThing(c.token), nullptr);
        EXPECT_EQ(ZorvF_FindThingOfType(c.token, ZORV_THING_SAMPLE), nullptr);
        EXPECT_EQ(Zorv_Delete(c.token), ZORV_ERR_INVALID_TOKEN);
    }
    // None of the refused deletions touched the live thing.
    EXPECT_NE(ZorvF_FindThing(token), nullptr);
    EXPECT_EQ(ZorvF_GetObjectCount(), 1);
}

TEST_F(ThingsTest, FindThingOfTypeMatchesOnlyTheRecordsType) {
    ProbeUnit* unit = CreateProbe();
    const int32_t tokens[4] = {
        ThingOf(unit)->zvt_Token,
        ZorvF_CreateThing(kPlainSize, ZORV_THING_SAMPLE),
        ZorvF_CreateThing(kPlainSize, ZORV_THING_ENVELOPE),
        ZorvF_CreateThing(kPlainSize, ZORV_THING_TABLE),
    };
    for (uint8_t has = 0; has < 4; ++has) {
        ZorvThing* record = ZorvF_FindThing(tokens[has]);
        ASSERT_NE(record, nullptr);
        for (uint8_t asked = 0; asked < 5; ++asked) {
            SCOPED_TRACE(testing::Message() << "type " << int(has) << " looked up as " << int(asked));
            EXPECT_EQ(ZorvF_FindThingOfType(tokens[has], asked), asked == has ? record : nullptr);
        }
    }
    // A deleted thing is not found under its own type either.
    ASSERT_EQ(Zorv_Delete(tokens[2]), 0);
    EXPECT_EQ(ZorvF_FindThingOfType(tokens[2], ZORV_THING_ENVELOPE), nullptr);
}

TEST_F(ThingsTest, TokenFromBeforeTerminateFindsNothingAfterFreshInitialise) {
    const int32_t before = ZorvF_CreateThing(kPlainSize, ZORV_THING_SAMPLE);
    ASSERT_GT(before, 0);
    ASSERT_EQ(SlotOf(before), 0);
    ASSERT_EQ(Zorv_Terminate(), 0);

    ASSERT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZorvF_FindThing(before), nullptr);  // the table was cleared
    const int32_t after = ZorvF_CreateThing(kPlainSize, ZORV_THING_SAMPLE);
    ASSERT_GT(after, 0);
    EXPECT_EQ(SlotOf(after), 0);
    EXPECT_EQ(GenerationOf(after), GenerationOf(before) == 0x7FFF ? 1 : GenerationOf(before) + 1);
    EXPECT_EQ(ZorvF_FindThing(before), nullptr);
    EXPECT_NE(ZorvF_FindThing(after), nullptr);
}

// ---- Creation limits -----------------------------------------------------------

TEST_F(ThingsTest, TableHoldsExactly1024ThingsAndAFreedSlotIsReusableAtOnce) {
    std::set<int32_t> tokens;
    for (int32_t i = 0; i < ZORV_MAX_THINGS; ++i) {
        const int32_t token = ZorvF_CreateThing(kPlainSize, ZORV_THING_SAMPLE);
        ASSERT_GT(token, 0) << "thing " << i;
        ASSERT_EQ(SlotOf(token), i);  // lowest free slot first
        tokens.insert(token);
    }
    EXPECT_EQ(tokens.size(), 1024u);
    EXPECT_EQ(ZorvF_GetObjectCount(), 1024);

    const int32_t allocs = gZorvFront.zvf_AllocCount;
    EXPECT_EQ(ZorvF_CreateThing(kPlainSize, ZORV_THING_SAMPLE), ZORV_ERR_TOO_MANY_TOKENS);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, allocs);  // nothing allocated for the refused one
    EXPECT_EQ(ZorvF_GetObjectCount(), 1024);

    // Deleting one frees its slot at once, before the back has seen the release.
    const int32_t victim = *std::next(tokens.begin(), 500);
    ASSERT_EQ(Zorv_Delete(victim), 0);
    const int32_t replacement = ZorvF_CreateThing(kPlainSize, ZORV_THING_SAMPLE);
    ASSERT_GT(replacement, 0);
    EXPECT_EQ(SlotOf(replacement), SlotOf(victim));
    EXPECT_NE(replacement, victim);
    EXPECT_EQ(ZorvF_GetObjectCount(), 1025);  // the deleted one is still held
    EXPECT_EQ(ZorvF_CreateThing(kPlainSize, ZORV_THING_SAMPLE), ZORV_ERR_TOO_MANY_TOKENS);
}

TEST_F(ThingsTest, FailedAllocationChangesNothing) {
    const uint16_t generation = gZorvProcess.generations[0];
    const int32_t allocs = gZorvFront.zvf_AllocCount;
    // A negative size cannot be obtained from the heap.
    EXPECT_EQ(ZorvF_CreateThing(-1, ZORV_THING_SAMPLE), ZORV_ERR_MEMORY);
    EXPECT_EQ(gZorvProcess.generations[0], generation);
    EXPECT_EQ(gZorvFront.zvf_Things[0], nullptr);
    EXPECT_EQ(ZorvF_GetObjectCount(), 0);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, allocs);
}

// ---- Deletion ------------------------------------------------------------------

TEST_F(ThingsTest, DeletingTwiceGivesInvalidToken) {
    const int32_t token = ZorvF_CreateThing(kPlainSize, ZORV_THING_ENVELOPE);
    ASSERT_GT(token, 0);
    EXPECT_EQ(Zorv_Delete(token), 0);
    EXPECT_EQ(Zorv_Delete(token), ZORV_ERR_INVALID_TOKEN);
    RunOneTick();  // the back takes the one release
    EXPECT_EQ(Zorv_Delete(token), ZORV_ERR_INVALID_TOKEN);
}

TEST_F(ThingsTest, DeletedUnitIsCountedUntilALaterRecordCameBack) {
    ProbeUnit* probe = CreateProbe();
    ZorvThing* unit = ThingOf(probe);
    const int32_t token = unit->zvt_Token;
    const int32_t other = ZorvF_CreateThing(kPlainSize, ZORV_THING_SAMPLE);
    ASSERT_GT(other, 0);
    ZorvThing* otherRecord = ZorvF_FindThing(other);
    ASSERT_EQ(ZorvF_GetObjectCount(), 2);

    ASSERT_EQ(Zorv_Delete(token), 0);
    EXPECT_EQ(gZorvFront.zvf_Things[SlotOf(token)], nullptr);
    EXPECT_EQ(unit->zvt_Token, 0);
    EXPECT_EQ(ZorvF_RefsReleased(unit), 0);  // the release is only posted
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
    EXPECT_EQ(ZorvF_GetObjectCount(), 2);

    // The back takes the release of the last reference and hands the record back.
    RunOneTick();
    EXPECT_EQ(ZorvF_RefsReleased(unit), 1);
    ASSERT_EQ(ReturnTail(), &unit->zvt_Link);
    EXPECT_EQ(ZorvR_ReturnKindOf(&unit->zvt_Link), ZORV_RETURN_THING);
    EXPECT_EQ(ZorvF_GetObjectCount(), 2);

    // A drain now only takes the first dummy: the unit stays behind as the new one.
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
    EXPECT_EQ(gZorvFront.zvf_Returns.head, &unit->zvt_Link);
    EXPECT_EQ(ZorvF_GetObjectCount(), 2);

    // Another record coming back behind it lets the next call free it.
    ASSERT_EQ(Zorv_Delete(other), 0);
    RunOneTick();
    ASSERT_EQ(ReturnTail(), &otherRecord->zvt_Link);
    EXPECT_EQ(ZorvF_GetObjectCount(), 2);
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
    EXPECT_EQ(ZorvF_GetObjectCount(), 1);
    EXPECT_EQ(gZorvFront.zvf_Returns.head, &otherRecord->zvt_Link);
}

// ---- References ----------------------------------------------------------------

TEST_F(ThingsTest, FrontCountsTakenBackCountsReleasedAndTheLastReleaseStopsTheUnit) {
    ProbeUnit* probe = CreateProbe();
    ZorvThing* unit = ThingOf(probe);
    ASSERT_EQ(PostCommand(ZORV_CMD_START_UNIT, 0, &probe->unit), 0);
    ASSERT_EQ(PostCommand(ZORV_CMD_START_UNIT, 3, &probe->unit), 0);  // holds a reference until tick 3
    EXPECT_EQ(ZorvF_RefsTaken(unit), 3);
    EXPECT_EQ(ZorvF_RefsReleased(unit), 0);

    RunOneTick();  // tick 0: started; the first command's reference is released
    EXPECT_EQ(probe->unit.zvu_Running, ZVU_RUNNING);
    EXPECT_EQ(probe->computed, 8);
    EXPECT_EQ(ZorvF_RefsTaken(unit), 3);
    EXPECT_EQ(ZorvF_RefsReleased(unit), 1);

    ASSERT_EQ(Zorv_Delete(unit->zvt_Token), 0);
    EXPECT_EQ(ZorvF_RefsTaken(unit), 3);  // deleting posts a release, it drops nothing
    RunOneTick();                         // tick 1: the creator's reference goes
    RunOneTick();                         // tick 2
    EXPECT_EQ(ZorvF_RefsReleased(unit), 2);
    EXPECT_EQ(probe->unit.zvu_Running, ZVU_RUNNING);  // a deleted unit runs on while held
    EXPECT_EQ(probe->computed, 24);
    EXPECT_NE(ReturnTail(), &unit->zvt_Link);

    RunOneTick();  // tick 3: the pending command lets go of the last reference
    EXPECT_EQ(ZorvF_RefsTaken(unit), 3);
    EXPECT_EQ(ZorvF_RefsReleased(unit), 3);
    EXPECT_EQ(probe->unit.zvu_Running, ZVU_STOPPED);
    EXPECT_EQ(ZorvS_CountRunningUnits(), 0);
    EXPECT_EQ(probe->computed, 24);  // stopped before the tick's blocks
    EXPECT_EQ(ZorvR_ReturnKindOf(&unit->zvt_Link), ZORV_RETURN_THING);
    EXPECT_EQ(unit->zvt_Link.next, ReturnTail());  // the command node came back behind it
    EXPECT_EQ(ZorvF_GetObjectCount(), 1);

    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
    EXPECT_EQ(ZorvF_GetObjectCount(), 0);
}

// A freed record is not released at once: it goes to the back, so that a
// tick that may still read it through an old pointer finishes first.
void ExpectRetiredThroughTheBack(ZorvThing* thing) {
    ZorvFifo* fifo = &gZorvFront.zvf_Fifo;
    const int32_t last = (fifo->writeIndex + 2 * fifo->size - 1) & (2 * fifo->size - 1);
    const auto* entry = reinterpret_cast<const ZorvFifoEntry*>(fifo->storage + (last & (fifo->size - 1)) * fifo->entrySize);
    EXPECT_FALSE(ZorvR_FifoIsEmpty(fifo));
    EXPECT_EQ(entry->kind, ZORV_MSG_RETIRE);
    EXPECT_EQ(entry->record, thing);
}

// Lets the back hand retired records over, and the front free them: the
// back's drain returns them, a record returned behind them lets the front
// take them, and the node that stays behind as the dummy is kept from before.
void SettleRetired() {
    ZorvS_DrainFifo();
    ZorvNode* node = ZorvF_AllocateQueuedNode(&gZorvFront.zvf_FreeCommands, sizeof(ZorvCommand));
    ASSERT_NE(node, nullptr);
    ZorvS_ReturnToFront(node, ZORV_RETURN_COMMAND);
    ASSERT_EQ(ZorvF_DrainReturnList(), 0);
}

TEST_F(ThingsTest, DroppingTheLastReferenceFreesOnlyOnceTheBackIsPast) {
    SettleRetired();  // from here on two nodes take turns as the dummy
    SettleRetired();
    const int32_t allocs = gZorvFront.zvf_AllocCount;

    // The back let go of the creator's reference; a front holder is the last.
    const int32_t deleted = ZorvF_CreateThing(kPlainSize, ZORV_THING_TABLE);
    ZorvThing* table = ZorvF_FindThing(deleted);
    ASSERT_NE(table, nullptr);
    ZorvF_TakeReference(table);
    EXPECT_EQ(ZorvF_RefsTaken(table), 2);
    ASSERT_EQ(Zorv_Delete(deleted), 0);
    RunOneTick();
    EXPECT_EQ(ZorvF_RefsReleased(table), 1);
    EXPECT_NE(ReturnTail(), &table->zvt_Link);  // not the back's to hand over
    EXPECT_EQ(ZorvF_GetObjectCount(), 1);
    EXPECT_EQ(ZorvF_DropReference(table), 0);
    EXPECT_EQ(ZorvF_GetObjectCount(), 0);
    ExpectRetiredThroughTheBack(table);
    SettleRetired();
    EXPECT_EQ(gZorvFront.zvf_AllocCount, allocs);

    // A front drop that leaves a reference outstanding frees nothing.
    const int32_t live = ZorvF_CreateThing(kPlainSize, ZORV_THING_SAMPLE);
    ZorvThing* sample = ZorvF_FindThing(live);
    ASSERT_NE(sample, nullptr);
    ZorvF_TakeReference(sample);
    EXPECT_EQ(ZorvF_DropReference(sample), 0);
    EXPECT_EQ(ZorvF_RefsTaken(sample), 1);
    EXPECT_EQ(ZorvF_FindThing(live), sample);
    EXPECT_EQ(ZorvF_GetObjectCount(), 1);

    // Dropping the creator's reference of a thing never deleted (a failed
    // creation) frees it and empties its slot.
    EXPECT_EQ(ZorvF_DropReference(sample), 0);
    EXPECT_EQ(ZorvF_FindThing(live), nullptr);
    EXPECT_EQ(gZorvFront.zvf_Things[SlotOf(live)], nullptr);
    EXPECT_EQ(ZorvF_GetObjectCount(), 0);
    ExpectRetiredThroughTheBack(sample);
    SettleRetired();
    EXPECT_EQ(gZorvFront.zvf_AllocCount, allocs);
}

// The front's drop and the back's release of one thing's last two references
// race; exactly one of them must free (front) or hand the record back (back).
TEST_F(ThingsTest, ConcurrentDropAndReleaseFreeExactlyOnce) {
    constexpr int kIterations = 20000;
    constexpr int kStop = -2;

    // Returns a command node behind whatever came back last and drains, so
    // that every returned thing is released in the iteration that returned
    // it. Two nodes alternate between the list and the pool.
    // A freed thing is retired through the FIFO first; the back's drain hands
    // it back, and the next drain frees its memory.
    auto flush = [] {
        for (int pass = 0; pass < 2; ++pass) {
            ZorvS_DrainFifo();
            ZorvNode* node = ZorvF_AllocateQueuedNode(&gZorvFront.zvf_FreeCommands, sizeof(ZorvCommand));
            ASSERT_NE(node, nullptr);
            ZorvS_ReturnToFront(node, ZORV_RETURN_COMMAND);
            ASSERT_EQ(ZorvF_DrainReturnList(), 0);
        }
    };
    flush();
    flush();
    const int32_t things = ZorvF_GetObjectCount();
    const int32_t allocs = gZorvFront.zvf_AllocCount;
    const int32_t backHeapUses = ZorvS_BackHeapUses();

    std::atomic<ZorvThing*> current{nullptr};
    std::atomic<int> round{-1};
    std::atomic<int> finished{0};
    auto side = [&](bool isBack) {
        for (int seen = -1;;) {
            int now;
            while ((now = round.load(std::memory_order_acquire)) == seen) std::this_thread::yield();
            if (now == kStop) return;
            seen = now;
            ZorvThing* thing = current.load(std::memory_order_relaxed);
            if (isBack) {
                ZorvS_BackScope back;
                ZorvS_ReleaseReference(thing);
            } else {
                ZorvF_DropReference(thing);
            }
            finished.fetch_add(1, std::memory_order_acq_rel);
        }
    };
    std::thread frontThread(side, false);
    std::thread backThread(side, true);

    int frontFrees = 0;
    int backReturns = 0;
    for (int i = 0; i < kIterations; ++i) {
        const int32_t token = ZorvF_CreateThing(kPlainSize, ZORV_THING_SAMPLE);
        ZorvThing* thing = ZorvF_FindThing(token);
        if (thing == nullptr) {
            ADD_FAILURE() << "iteration " << i << ": creation gave " << token;
            break;
        }
        ZorvF_TakeReference(thing);
        current.store(thing, std::memory_order_relaxed);
        finished.store(0, std::memory_order_relaxed);
        round.store(i, std::memory_order_release);  // both sides start together
        while (finished.load(std::memory_order_acquire) != 2) std::this_thread::yield();

        const bool freedByFront = ZorvF_GetObjectCount() == things;
        const bool returnedByBack = ReturnTail() == &thing->zvt_Link;  // compares the address only
        if (freedByFront == returnedByBack) {
            ADD_FAILURE() << "iteration " << i << ": front freed " << freedByFront << ", back returned "
                          << returnedByBack;
            break;
        }
        frontFrees += freedByFront;
        backReturns += returnedByBack;
        flush();
        if (ZorvF_GetObjectCount() != things || gZorvFront.zvf_AllocCount != allocs) {
            ADD_FAILURE() << "iteration " << i << ": " << ZorvF_GetObjectCount() << " things, "
                          << gZorvFront.zvf_AllocCount << " allocations";
            break;
        }
    }
    round.store(kStop, std::memory_order_release);
    frontThread.join();
    backThread.join();
    EXPECT_EQ(ZorvF_GetObjectCount(), things);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, allocs);
    EXPECT_EQ(ZorvS_BackHeapUses(), backHeapUses);  // the back never freed
    RecordProperty("front_frees", frontFrees);
    RecordProperty("back_returns", backReturns);
}
