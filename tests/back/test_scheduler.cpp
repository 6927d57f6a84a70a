// The timed command scheduler: a wheel of 256 time-sorted buckets, commands
// executed at the start of their tick, and the dispatch that carries a
// command out, releases its unit reference and hands the node back.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <set>
#include <vector>

#include "back/back.h"
#include "core/bridge.h"
#include "core/commands.h"
#include "core/front.h"
#include "core/memory.h"
#include "core/things.h"
#include "tests/support/engine.h"
#include "units/unit.h"
#include "zorv.h"

namespace {

using zorv_test::CreateProbe;
using zorv_test::PostCommand;
using zorv_test::ProbeUnit;
using zorv_test::RunOneTick;

// Dispatch leaves a unit's running state as it was for this kind, so the ordering tests can use it
// and read the result purely from the order in which nodes come back.
constexpr int8_t kUnknownCommand = 9;

// The tests watch execution through the front's return list: they note its tail, run a scheduler,
// and compare what was appended since. Many use a scheduler of their own on the stack, apart from
// gZorvBack.scheduler, but its nodes still come from the front's shared pool and go back through
// the same global return list. Such a scheduler has to be run or flushed empty before it leaves
// scope, or waiting nodes would stay linked to dead bucket heads.
class SchedulerTest : public zorv_test::EngineTest {
protected:
    // A command node from the front's pool, holding a reference on its unit
    // the way a posted command does.
    static ZorvCommand* NewCommand(int8_t kind, ZorvUnit* unit = nullptr) {
        auto* node = reinterpret_cast<ZorvCommand*>(
            ZorvF_AllocateQueuedNode(&gZorvFront.zvf_FreeCommands, sizeof(ZorvCommand)));
        EXPECT_NE(node, nullptr);
        node->zvn_Command = kind;
        node->zvn_Unit = unit;
        // Executing the node releases one reference. Without this matching take, that release
        // would use up the creator's reference and the unit would be given up while the test still
        // reads it.
        if (unit != nullptr) ZorvF_TakeReference(&unit->zvu_Thing);
        return node;
    }

    // The return list grows at its tail; every record appended after `mark`
    // in the order the back returned it.
    static std::vector<ZorvNode*> ReturnedAfter(ZorvNode* mark) {
        std::vector<ZorvNode*> records;
        // The walk pushes n->next, so `mark` itself is left out and an unchanged tail gives an
        // empty vector. `mark` must still be linked, so nothing may take records off the list
        // between noting the tail and this call.
        for (ZorvNode* n = mark; n != gZorvFront.zvf_Returns.tail; n = n->next) records.push_back(n->next);
        return records;
    }
    static ZorvNode* ReturnTail() { return gZorvFront.zvf_Returns.tail; }

    // The return list carries things as well as commands, so expected nodes are compared by the
    // address of their link.
    static std::vector<ZorvNode*> Links(std::initializer_list<ZorvCommand*> nodes) {
        std::vector<ZorvNode*> links;
        for (ZorvCommand* n : nodes) links.push_back(&n->zvn_Link);
        return links;
    }

    // Takes a tick, not a bucket index, and lists whatever shares that tick's bucket: asking for
    // tick 5 also shows a command for tick 260.
    static std::vector<ZorvCommand*> BucketOf(ZorvScheduler* s, int32_t tick) {
        std::vector<ZorvCommand*> nodes;
        ZorvNode* bucket = &s->buckets[ZorvS_SchedulerBucket(tick)];
        // The bucket head is the sentinel of a circular list, so the walk ends on coming back to
        // it. The cast relies on zvn_Link standing at the start of ZorvCommand.
        for (ZorvNode* n = bucket->next; n != bucket; n = n->next) nodes.push_back(reinterpret_cast<ZorvCommand*>(n));
        return nodes;
    }

    static bool AllBucketsEmpty(const ZorvScheduler* s) {
        for (const ZorvNode& bucket : s->buckets) {
            if (!ZorvL_IsEmpty(&bucket)) return false;
        }
        return true;
    }
};

// ---- The bucket hash ----------------------------------------------------------

TEST(SchedulerBucket, SecondLowestByteXorLowestByte) {
    struct Case {
        int32_t tick;
        int32_t bucket;
    };
    // For 0x1234 the bytes 0x12 and 0x34 give 0x26; for 0xABCD12 they are 0xCD and 0x12, giving
    // 0xDF. Negative ticks must also land in 0 to 255, because the result indexes the bucket array
    // directly: -1 gives 0xFF ^ 0xFF = 0.
    const Case cases[] = {
        {0, 0},
        {5, 5},
        {255, 255},
        {256, 1},
        {260, 5},        // 0x104: 0x01 ^ 0x04
        {0x1234, 0x26},
        {0xABCD12, 0xDF},  // the bytes above the second play no part
        {0x10000, 0},
        {0x7FFFFFF0, 0x0F},
        {static_cast<int32_t>(0x80000005u), 5},
        {-1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZorvS_SchedulerBucket(c.tick), c.bucket) << "tick " << c.tick;
    }

    // The 256 ticks sharing a second-lowest byte spread over all buckets.
    std::set<int32_t> buckets;
    // With the second byte fixed at 0x37, XOR maps the 256 low bytes one to one: 0x3737 goes to
    // bucket 0 and 0x37C8 to bucket 255. A set of 256 values from 0 to 255 therefore has no gap.
    for (int32_t t = 0x3700; t < 0x3800; ++t) buckets.insert(ZorvS_SchedulerBucket(t));
    EXPECT_EQ(buckets.size(), 256u);
    EXPECT_EQ(*buckets.begin(), 0);
    EXPECT_EQ(*buckets.rbegin(), 255);
}

// ---- Ordering -------------------------------------------------------------------

TEST_F(SchedulerTest, EqualTimesRunInSchedulingOrderAfterEarlierTimes) {
    ZorvScheduler s;
    ZorvS_InitScheduler(&s, 0);
    ZorvCommand* a = NewCommand(kUnknownCommand);
    ZorvCommand* b = NewCommand(kUnknownCommand);
    ZorvCommand* c = NewCommand(kUnknownCommand);
    ZorvCommand* d = NewCommand(kUnknownCommand);
    ZorvCommand* e = NewCommand(kUnknownCommand);
    ZorvCommand* f = NewCommand(kUnknownCommand);
    ZorvS_Schedule(&s, 4, a);
    ZorvS_Schedule(&s, 4, b);
    ZorvS_Schedule(&s, 2, c);
    // 260 is 0x104 and hashes to bucket 5, which the run up to tick 4 does not reach.
    ZorvS_Schedule(&s, 260, d);  // far ahead: waits
    ZorvS_Schedule(&s, 4, e);
    ZorvS_Schedule(&s, 3, f);
    EXPECT_EQ(BucketOf(&s, 4), (std::vector<ZorvCommand*>{a, b, e}));

    ZorvNode* mark = ReturnTail();
    // The run includes its target tick, so it goes through ticks 0 to 4 and leaves now at 5. Tick
    // 2 gives c, tick 3 gives f, then tick 4 gives a, b and e as they were scheduled.
    ZorvS_RunScheduler(&s, 4);
    EXPECT_EQ(ReturnedAfter(mark), Links({c, f, a, b, e}));
    EXPECT_EQ(s.now, 5);
    // Hands back d, which would otherwise stay linked into a scheduler that ends with this test.
    ZorvS_FlushScheduler(&s);
    EXPECT_TRUE(AllBucketsEmpty(&s));
}

TEST_F(SchedulerTest, LaterTickInTheSameBucketSortsBehind) {
    ZorvScheduler s;
    ZorvS_InitScheduler(&s, 0);
    ProbeUnit* late = CreateProbe();
    ProbeUnit* early = CreateProbe();
    ZorvCommand* forLate = NewCommand(ZORV_CMD_START_UNIT, &late->unit);
    ZorvCommand* forEarly = NewCommand(ZORV_CMD_START_UNIT, &early->unit);
    // The later command goes in first, so the order found below comes from sorted insertion and
    // not from the order of the calls.
    ZorvS_Schedule(&s, 260, forLate);
    ZorvS_Schedule(&s, 5, forEarly);
    EXPECT_EQ(BucketOf(&s, 5), (std::vector<ZorvCommand*>{forEarly, forLate}));

    ZorvS_RunScheduler(&s, 4);
    EXPECT_EQ(early->unit.zvu_Running, ZVU_STOPPED);
    // Both commands are in the bucket visited here; execution has to stop at the first one whose
    // time is still ahead.
    ZorvS_RunScheduler(&s, 5);
    EXPECT_EQ(early->unit.zvu_Running, ZVU_RUNNING);
    EXPECT_EQ(late->unit.zvu_Running, ZVU_STOPPED);
    EXPECT_EQ(BucketOf(&s, 5), (std::vector<ZorvCommand*>{forLate}));

    // None of the ticks 6 to 259 hashes to bucket 5: 255 gives 255, and 256 to 259 give 1, 0, 3
    // and 2. Tick 260, 0x01 ^ 0x04, is the next to visit it.
    ZorvS_RunScheduler(&s, 259);
    EXPECT_EQ(late->unit.zvu_Running, ZVU_STOPPED);
    ZorvS_RunScheduler(&s, 260);
    EXPECT_EQ(late->unit.zvu_Running, ZVU_RUNNING);
    EXPECT_EQ(s.now, 261);
    EXPECT_TRUE(AllBucketsEmpty(&s));
}

TEST_F(SchedulerTest, CommandsForOneTickRunInPostingOrder) {
    std::vector<int> order;
    ProbeUnit* first = CreateProbe(1, &order);
    ProbeUnit* second = CreateProbe(2, &order);
    ProbeUnit* third = CreateProbe(3, &order);
    ASSERT_EQ(PostCommand(ZORV_CMD_START_UNIT, 3, &third->unit), 0);
    ASSERT_EQ(PostCommand(ZORV_CMD_START_UNIT, 3, &second->unit), 0);
    // Posted last but due first, so time must win over posting order between ticks, while posting
    // order decides within tick 3.
    ASSERT_EQ(PostCommand(ZORV_CMD_START_UNIT, 2, &first->unit), 0);
    while (Zorv_GetTickCount() < 4) RunOneTick();
    // first started a tick earlier; third and second in the order posted.
    order.clear();
    RunOneTick();
    std::vector<int> expected;
    for (int b = 0; b < ZORV_BLOCKS_PER_TICK; ++b) expected.insert(expected.end(), {1, 3, 2});
    EXPECT_EQ(order, expected);
    // The last tick computed was the one counted 4: first ran in ticks 2, 3 and 4, the other two
    // in ticks 3 and 4, with 8 blocks a tick.
    EXPECT_EQ(first->computed, 8 * 3);
    EXPECT_EQ(second->computed, 8 * 2);
    EXPECT_EQ(third->computed, 8 * 2);
}

// ---- Timing in the tick engine ------------------------------------------------

TEST_F(SchedulerTest, FutureCommandRunsAtTheStartOfItsTick) {
    while (Zorv_GetTickCount() < 5) RunOneTick();
    EXPECT_EQ(gZorvBack.scheduler.now, 5) << "between ticks now equals the tick count";

    ProbeUnit* probe = CreateProbe();
    ASSERT_EQ(PostCommand(ZORV_CMD_START_UNIT, 10, &probe->unit), 0);
    // Both commands are posted at tick count 5 and wait side by side. The unit computes in ticks
    // 10 and 11, which makes 16 blocks.
    ASSERT_EQ(PostCommand(ZORV_CMD_STOP_UNIT, 12, &probe->unit), 0);
    while (Zorv_GetTickCount() < 10) {
        RunOneTick();
        // RunOneTick has already advanced the count, so the tick just computed is one less.
        EXPECT_EQ(probe->computed, 0) << "tick " << Zorv_GetTickCount() - 1;
        EXPECT_EQ(gZorvBack.scheduler.now, Zorv_GetTickCount());
    }
    // The tick counted 10 starts it before its first block.
    RunOneTick();
    EXPECT_EQ(probe->computed, 8);
    RunOneTick();
    EXPECT_EQ(probe->computed, 16);
    // The tick counted 12 stops it before its first block.
    RunOneTick();
    EXPECT_EQ(probe->computed, 16);
    EXPECT_EQ(probe->unit.zvu_Running, ZVU_STOPPED);
}

TEST_F(SchedulerTest, PastTimeBecomesNowAndRunsAtOnce) {
    ZorvScheduler s;
    ZorvS_InitScheduler(&s, 7);
    ZorvCommand* late = NewCommand(kUnknownCommand);
    ZorvS_Schedule(&s, 3, late);
    // The stored time is rewritten, not just treated as due. Kept at 3, the node would sit in
    // bucket 3, which ticks from 7 on first visit at 258.
    EXPECT_EQ(late->zvn_Time, 7);
    EXPECT_EQ(BucketOf(&s, 7), (std::vector<ZorvCommand*>{late}));
    ZorvNode* mark = ReturnTail();
    ZorvS_RunSchedulerTick(&s);
    EXPECT_EQ(ReturnedAfter(mark), Links({late}));
    EXPECT_EQ(s.now, 8);

    // Through the tick engine: a start for a passed tick runs in the next
    // tick computed, for all of its blocks.
    while (Zorv_GetTickCount() < 7) RunOneTick();
    ProbeUnit* probe = CreateProbe();
    ASSERT_EQ(PostCommand(ZORV_CMD_START_UNIT, 3, &probe->unit), 0);
    RunOneTick();
    EXPECT_EQ(probe->computed, 8);
}

TEST_F(SchedulerTest, TickComparisonSurvivesTheWrap) {
    struct Case {
        uint32_t start;
        uint32_t target;  // 21 ticks ahead, across a wrap
    };
    // The first pair crosses from the largest positive int32_t to the most negative, where a plain
    // signed comparison would call the target past. The second goes from -16 to 5, where an
    // unsigned comparison would. The order has to come from the wrapped difference, 21 in both.
    const Case cases[] = {{0x7FFFFFF0u, 0x80000005u}, {0xFFFFFFF0u, 0x00000005u}};
    for (const Case& c : cases) {
        const auto start = static_cast<int32_t>(c.start);
        const auto target = static_cast<int32_t>(c.target);
        SCOPED_TRACE(start);
        ZorvScheduler s;
        ZorvS_InitScheduler(&s, start);
        ZorvCommand* wrapped = NewCommand(kUnknownCommand);
        ZorvS_Schedule(&s, target, wrapped);
        EXPECT_EQ(wrapped->zvn_Time, target) << "a later tick is not taken for a past one";

        // A tick before now runs nothing and leaves now alone.
        ZorvS_RunScheduler(&s, start - 1);
        EXPECT_EQ(s.now, start);

        ZorvNode* mark = ReturnTail();
        // These 21 ticks run start to target - 1 and stop with now on the target, its command
        // still waiting. The next call executes it.
        for (int i = 0; i < 21; ++i) ZorvS_RunSchedulerTick(&s);
        EXPECT_TRUE(ReturnedAfter(mark).empty());
        EXPECT_EQ(s.now, target);
        ZorvS_RunSchedulerTick(&s);
        EXPECT_EQ(ReturnedAfter(mark), Links({wrapped}));

        // The same through RunScheduler, and a past time across the wrap.
        ZorvS_InitScheduler(&s, start);
        ZorvCommand* again = NewCommand(kUnknownCommand);
        ZorvCommand* past = NewCommand(kUnknownCommand);
        ZorvS_Schedule(&s, target, again);
        // The subtraction is done on the unsigned value, where wrapping is defined, and converted
        // afterwards.
        ZorvS_Schedule(&s, static_cast<int32_t>(c.start - 100u), past);
        EXPECT_EQ(past->zvn_Time, start);
        mark = ReturnTail();
        ZorvS_RunScheduler(&s, static_cast<int32_t>(c.target - 1u));
        EXPECT_EQ(ReturnedAfter(mark), Links({past}));
        EXPECT_EQ(s.now, target);
        ZorvS_RunScheduler(&s, target);
        // The mark has not moved since before the first run, so `past` is listed again ahead of
        // `again`.
        EXPECT_EQ(ReturnedAfter(mark), Links({past, again}));
        ZorvS_FlushScheduler(&s);
        EXPECT_TRUE(AllBucketsEmpty(&s));
    }
}

// ---- Flush --------------------------------------------------------------------

TEST_F(SchedulerTest, FlushExecutesEverythingBucketByBucket) {
    ZorvScheduler s;
    ZorvS_InitScheduler(&s, 0);
    ProbeUnit* probe = CreateProbe();
    ZorvCommand* t300 = NewCommand(kUnknownCommand);                       // bucket 0x2D
    ZorvCommand* t5 = NewCommand(kUnknownCommand);                         // bucket 5
    ZorvCommand* t260 = NewCommand(kUnknownCommand);                       // bucket 5
    ZorvCommand* far = NewCommand(ZORV_CMD_START_UNIT, &probe->unit);      // bucket 2
    ZorvCommand* t7 = NewCommand(kUnknownCommand);                         // bucket 7
    ZorvS_Schedule(&s, 300, t300);
    ZorvS_Schedule(&s, 260, t260);
    ZorvS_Schedule(&s, 5, t5);
    // 1000000 is 0xF4240, and 0x42 ^ 0x40 puts it in bucket 2, ahead of the buckets of much
    // earlier ticks.
    ZorvS_Schedule(&s, 1000000, far);
    ZorvS_Schedule(&s, 7, t7);

    ZorvNode* mark = ReturnTail();
    ZorvS_FlushScheduler(&s);
    // A flush goes by bucket index, 2, 5, 7, 0x2D, and by time only inside a bucket. That is why
    // the command for tick 1000000 comes back first while 5 still precedes 260.
    EXPECT_EQ(ReturnedAfter(mark), Links({far, t5, t260, t7, t300}));
    EXPECT_TRUE(AllBucketsEmpty(&s));
    EXPECT_EQ(probe->unit.zvu_Running, ZVU_RUNNING) << "a start far ahead is carried out";
    // The one release is the command's own reference; the creator's is still held, so the unit may
    // be read here.
    EXPECT_EQ(ZorvF_RefsReleased(&probe->unit.zvu_Thing), 1);
}

TEST_F(SchedulerTest, TerminationFlushesWaitingCommandsAndReleasesTheirUnits) {
    ProbeUnit* started = CreateProbe();
    ProbeUnit* waiting = CreateProbe();
    ASSERT_EQ(PostCommand(ZORV_CMD_START_UNIT, 0, &started->unit), 0);
    RunOneTick();
    ASSERT_EQ(started->unit.zvu_Running, ZVU_RUNNING);
    // This start and the stop below are too far ahead to come due, so they still hold their unit
    // references when the engine terminates.
    ASSERT_EQ(PostCommand(ZORV_CMD_START_UNIT, 1000000, &waiting->unit), 0);
    ASSERT_EQ(PostCommand(ZORV_CMD_STOP_UNIT, 500000, &started->unit), 0);
    RunOneTick();  // received into the scheduler
    ASSERT_FALSE(AllBucketsEmpty(&gZorvBack.scheduler));

    // Posted but never received by a tick: the final drain takes it in.
    ASSERT_EQ(PostCommand(ZORV_CMD_START_UNIT, 2000000, &waiting->unit), 0);

    // Every node and unit comes back: nothing is left live.
    EXPECT_EQ(Zorv_Terminate(), 0);
    EXPECT_TRUE(AllBucketsEmpty(&gZorvBack.scheduler));
}

// ---- Dispatch ------------------------------------------------------------------

TEST_F(SchedulerTest, ExecutedNodeReturnsWithKindOneAndReleasesItsUnit) {
    struct Case {
        int8_t kind;
        bool runningBefore;
        bool runningAfter;
    };
    // Covers a start of a running unit and a stop of a stopped one too: the state stays as it is,
    // but the reference is still released and the node still returned.
    const Case cases[] = {
        {ZORV_CMD_START_UNIT, false, true},
        {ZORV_CMD_START_UNIT, true, true},
        {ZORV_CMD_STOP_UNIT, true, false},
        {ZORV_CMD_STOP_UNIT, false, false},
        {kUnknownCommand, true, true},
        {kUnknownCommand, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ProbeUnit* probe = CreateProbe();
        if (c.runningBefore) {
            ASSERT_EQ(ZVU_StartUnit(&probe->unit), 0);
        }
        ZorvThing* thing = &probe->unit.zvu_Thing;
        ZorvCommand* node = NewCommand(c.kind, &probe->unit);
        // Counted before execution so that the check is on the difference this one command makes.
        const int32_t released = ZorvF_RefsReleased(thing);

        EXPECT_EQ(ZorvS_ExecuteCommand(node), 0);
        EXPECT_EQ(ZorvF_RefsReleased(thing), released + 1);
        EXPECT_EQ(thing->zvt_RefsOutstanding, 1) << "only the creator's reference is left";
        EXPECT_EQ(ReturnTail(), &node->zvn_Link);
        EXPECT_EQ(ZorvR_ReturnKindOf(&node->zvn_Link), ZORV_RETURN_COMMAND);
        EXPECT_EQ(probe->unit.zvu_Running, c.runningAfter ? ZVU_RUNNING : ZVU_STOPPED);
        EXPECT_EQ(ZorvL_Count(&gZorvCompute.runLists[1]) > 0, c.runningAfter);
        // The cases share run list 1. A unit left running here would keep the list non-empty and
        // fail a later case that expects its unit off it.
        if (c.runningAfter) ZVU_StopUnit(&probe->unit);
    }

    // A node without a unit is returned all the same.
    ZorvCommand* bare = NewCommand(kUnknownCommand);
    EXPECT_EQ(ZorvS_ExecuteCommand(bare), 0);
    EXPECT_EQ(ReturnTail(), &bare->zvn_Link);
    EXPECT_EQ(ZorvR_ReturnKindOf(&bare->zvn_Link), ZORV_RETURN_COMMAND);
}

TEST_F(SchedulerTest, CommandHoldingTheLastReferenceHandsTheUnitToTheFront) {
    ProbeUnit* probe = CreateProbe();
    // The unit is running so that its last release has something to stop.
    ASSERT_EQ(ZVU_StartUnit(&probe->unit), 0);
    ZorvCommand* node = NewCommand(kUnknownCommand, &probe->unit);
    // The creator's reference goes first, on the back.
    ASSERT_EQ(ZorvF_DeleteThing(&probe->unit.zvu_Thing), 0);
    // The deletion takes effect when the back drains the fifo. The command's reference then
    // remains alone, which keeps the unit alive and running.
    ZorvS_DrainFifo();
    ASSERT_EQ(probe->unit.zvu_Running, ZVU_RUNNING);

    // Noted after the drain, so the records compared below come from executing the command alone.
    ZorvNode* mark = ReturnTail();
    const int32_t allocations = gZorvFront.zvf_AllocCount;
    EXPECT_EQ(ZorvS_ExecuteCommand(node), 0);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, allocations) << "the back frees nothing";
    // The unit's record precedes the node because dispatch releases the reference before it hands
    // the node back. Both travel on the same list and are told apart by their return kind.
    EXPECT_EQ(ReturnedAfter(mark), (std::vector<ZorvNode*>{&probe->unit.zvu_Thing.zvt_Link, &node->zvn_Link}));
    EXPECT_EQ(ZorvR_ReturnKindOf(&probe->unit.zvu_Thing.zvt_Link), ZORV_RETURN_THING);
    EXPECT_TRUE(ZorvL_IsEmpty(&gZorvCompute.runLists[1])) << "the last release stops the unit";
}

}  // namespace
