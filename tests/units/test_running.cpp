// Running units: starts and stops at their ticks, the three run lists and
// their order, held outputs, priorities, and circuits.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/units/test_kinds.h"

using namespace zorv_test;

namespace {

constexpr int32_t kBadToken = 0x7FFF03FF;

// The compute log that `perBlock`, run once per block, gives over `ticks` ticks.
std::vector<int32_t> Repeated(const std::vector<int32_t>& perBlock, int ticks = 1) {
    std::vector<int32_t> log;
    for (int block = 0; block < ticks * ZORV_BLOCKS_PER_TICK; ++block) {
        log.insert(log.end(), perBlock.begin(), perBlock.end());
    }
    return log;
}

// The log of the next tick alone.
std::vector<int32_t> LogOfOneTick() {
    ClearComputeLog();
    RunTicks(1);
    return ComputeLog();
}

int32_t CreateCircuitOf(std::vector<int32_t> members) {
    const int32_t circuit = Zorv_CreateCircuit(members.data(), static_cast<uint32_t>(members.size()), 0);
    EXPECT_GT(circuit, 0);
    return circuit;
}

}  // namespace

TEST(RunningBeforeInitialisation, CallsReportTheirErrors) {
    ASSERT_EQ(gZorvFront.zvf_InitCount, 0);
    const int32_t token = 0x00010001;
    EXPECT_EQ(Zorv_StartUnit(token), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_StopUnitAt(3, token), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_SetPriority(token, 2), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_GetPriority(token), ZORV_ERR_NOT_INITIALIZED);
    // The count and flags of a circuit are tested before the initialised check.
    EXPECT_EQ(Zorv_CreateCircuit(&token, 0, 0), ZORV_ERR_EMPTY_CIRCUIT);
    EXPECT_EQ(Zorv_CreateCircuit(&token, 1, 1), ZORV_ERR_INVALID_FLAG);
    EXPECT_EQ(Zorv_CreateCircuit(&token, 1, 0), ZORV_ERR_NOT_INITIALIZED);
}

TEST_F(StartedUnitsTest, StartAndStopTakeEffectAtTheirTicks) {
    const int32_t counter = Create(kCounterType);
    const int32_t now = Zorv_GetTickCount();
    EXPECT_EQ(Zorv_StartUnitAt(now + 2, counter), 0);
    EXPECT_EQ(Zorv_StopUnitAt(now + 5, counter), 0);
    const int32_t blocksAfterTick[] = {0, 0, 8, 16, 24, 24, 24};
    for (int tick = 0; tick < 7; ++tick) {
        RunTicks(1);
        EXPECT_EQ(RecordOf<CounterUnit>(counter)->computed, blocksAfterTick[tick]) << "after tick " << tick;
        EXPECT_EQ(UnitOf(counter)->zvu_Running, (tick >= 2 && tick < 5) ? ZVU_RUNNING : ZVU_STOPPED);
    }
    EXPECT_EQ(Zorv_StartUnit(kBadToken), ZORV_ERR_INVALID_TOKEN);
    EXPECT_EQ(Zorv_StopUnit(kBadToken), ZORV_ERR_INVALID_TOKEN);
    EXPECT_EQ(Zorv_StartUnitAt(now, kBadToken), ZORV_ERR_INVALID_TOKEN);
}

// A stopped unit's outputs hold their last value in every frame; an input
// connected to them reads that value.
TEST_F(StartedUnitsTest, OutputsHoldTheirLastValueAfterAStop) {
    const int32_t counter = Create(kCounterType);
    const int32_t reader = Create(kCopyType);
    EXPECT_EQ(Zorv_SetPriority(counter, 2), 0);
    EXPECT_EQ(Zorv_ConnectUnits(counter, kOut, 0, reader, kIn, 0), 0);
    EXPECT_EQ(Zorv_StartUnit(counter), 0);
    EXPECT_EQ(Zorv_StartUnit(reader), 0);
    RunTicks(2);
    EXPECT_EQ(Zorv_StopUnit(counter), 0);
    RunTicks(2);

    const float last = 2.0f * ZORV_TICK_FRAMES;
    for (float v : RecordOf<CounterUnit>(counter)->out[0].zvo_Values) EXPECT_EQ(v, last);
    EXPECT_EQ(PortValue(counter, kOut), last);
    const std::vector<float> frames = HistoryOf<CopyUnit>(reader);
    ASSERT_EQ(frames.size(), 4u * ZORV_TICK_FRAMES);
    for (size_t i = 0; i < frames.size(); ++i) {
        const float expected = i < 2u * ZORV_TICK_FRAMES ? static_cast<float>(i + 1) : last;
        ASSERT_EQ(frames[i], expected) << "frame " << i;
    }
}

TEST_F(StartedUnitsTest, RunListsRunInThePriorityOrderTwoOneZero) {
    const int32_t low = Create(kAllPortsType);
    const int32_t middle = Create(kAllPortsType);
    const int32_t high = Create(kAllPortsType);
    EXPECT_EQ(Zorv_SetPriority(low, 0), 0);
    EXPECT_EQ(Zorv_SetPriority(high, 2), 0);
    for (int32_t token : {low, middle, high}) EXPECT_EQ(Zorv_StartUnit(token), 0);
    EXPECT_EQ(LogOfOneTick(), Repeated({high, middle, low}));
}

// Through a connection: a reader computed after its source in the block reads
// the source's frames of that block; one computed before reads the previous
// block's (8 frames late).
TEST_F(StartedUnitsTest, LowerPriorityReadsTheSameBlockOfAHigherPriority) {
    struct Case {
        const char* name;
        int32_t counterPriority;
        int32_t readerPriority;
        bool readerStartsFirst;
        int lag;
    };
    const Case cases[] = {
        {"counter 2, reader 0", 2, 0, true, 0},
        {"counter 0, reader 2", 0, 2, false, ZORV_BLOCK},
        {"equal, counter started first", 1, 1, false, 0},
        {"equal, reader started first", 1, 1, true, ZORV_BLOCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t counter = Create(kCounterType);
        const int32_t reader = Create(kCopyType);
        EXPECT_EQ(Zorv_SetPriority(counter, c.counterPriority), 0);
        EXPECT_EQ(Zorv_SetPriority(reader, c.readerPriority), 0);
        EXPECT_EQ(Zorv_ConnectUnits(counter, kOut, 0, reader, kIn, 0), 0);
        for (int32_t token : c.readerStartsFirst ? std::vector<int32_t>{reader, counter}
                                                 : std::vector<int32_t>{counter, reader}) {
            EXPECT_EQ(Zorv_StartUnit(token), 0);
        }
        RunTicks(2);
        const std::vector<float> frames = HistoryOf<CopyUnit>(reader);
        ASSERT_EQ(frames.size(), 2u * ZORV_TICK_FRAMES);
        for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
            const float expected = i < c.lag ? 0.0f : static_cast<float>(i + 1 - c.lag);
            ASSERT_EQ(frames[i], expected) << "frame " << i;
        }
        EXPECT_EQ(Zorv_StopUnit(counter), 0);
        EXPECT_EQ(Zorv_StopUnit(reader), 0);
    }
}

TEST_F(StartedUnitsTest, EqualPrioritiesRunInStartOrder) {
    const int32_t a = Create(kAllPortsType);
    const int32_t b = Create(kAllPortsType);
    const int32_t c = Create(kAllPortsType);
    const int32_t now = Zorv_GetTickCount();
    EXPECT_EQ(Zorv_StartUnitAt(now + 1, c), 0);
    EXPECT_EQ(Zorv_StartUnit(b), 0);
    EXPECT_EQ(Zorv_StartUnit(a), 0);
    EXPECT_EQ(LogOfOneTick(), Repeated({b, a}));
    EXPECT_EQ(LogOfOneTick(), Repeated({b, a, c}));
    // A stop and a new start put a unit at the tail.
    EXPECT_EQ(Zorv_StopUnit(b), 0);
    EXPECT_EQ(Zorv_StartUnit(b), 0);
    EXPECT_EQ(LogOfOneTick(), Repeated({a, c, b}));
}

// A start of a running unit neither moves it nor writes its start defaults;
// a start from the stopped state does both.
TEST_F(StartedUnitsTest, StartingARunningUnitChangesNothing) {
    const int32_t a = Create(kAllPortsType);
    const int32_t b = Create(kAllPortsType);
    EXPECT_EQ(Zorv_StartUnit(a), 0);
    EXPECT_EQ(Zorv_StartUnit(b), 0);
    RunTicks(1);
    ASSERT_EQ(PortValue(a, kStartIn), 0.25f);
    EXPECT_EQ(Zorv_SetPort(a, kStartIn, 0, 0.75), 0);
    RunTicks(1);

    EXPECT_EQ(Zorv_StartUnit(a), 0);
    EXPECT_EQ(LogOfOneTick(), Repeated({a, b}));
    EXPECT_EQ(PortValue(a, kStartIn), 0.75f);

    EXPECT_EQ(Zorv_StopUnit(a), 0);
    EXPECT_EQ(Zorv_StartUnit(a), 0);
    EXPECT_EQ(LogOfOneTick(), Repeated({b, a}));
    EXPECT_EQ(PortValue(a, kStartIn), 0.25f);
}

TEST_F(StartedUnitsTest, PriorityErrorsAndWhenAPriorityTakesEffect) {
    const int32_t p = Create(kAllPortsType);
    const int32_t q = Create(kAllPortsType);
    EXPECT_EQ(Zorv_GetPriority(p), 1);
    EXPECT_EQ(Zorv_SetPriority(p, 3), ZORV_ERR_INVALID_PRIORITY);
    EXPECT_EQ(Zorv_SetPriority(p, -1), ZORV_ERR_INVALID_PRIORITY);
    EXPECT_EQ(Zorv_SetPriority(kBadToken, 3), ZORV_ERR_INVALID_TOKEN);  // the token is tested first
    EXPECT_EQ(Zorv_SetPriority(kBadToken, 1), ZORV_ERR_INVALID_TOKEN);
    EXPECT_EQ(Zorv_GetPriority(kBadToken), ZORV_ERR_INVALID_TOKEN);
    EXPECT_EQ(Zorv_GetPriority(p), 1);
    EXPECT_EQ(Zorv_SetPriority(p, 0), 0);
    EXPECT_EQ(Zorv_GetPriority(p), 0);
    EXPECT_EQ(Zorv_SetPriority(p, 1), 0);

    // A running unit stays on the list it was started on until it is restarted.
    EXPECT_EQ(Zorv_StartUnit(p), 0);
    EXPECT_EQ(Zorv_StartUnit(q), 0);
    RunTicks(1);
    EXPECT_EQ(Zorv_SetPriority(q, 2), 0);
    EXPECT_EQ(Zorv_GetPriority(q), 2);
    EXPECT_EQ(LogOfOneTick(), Repeated({p, q}));
    EXPECT_EQ(Zorv_StopUnit(q), 0);
    EXPECT_EQ(Zorv_StartUnit(q), 0);
    EXPECT_EQ(LogOfOneTick(), Repeated({q, p}));
}

TEST_F(StartedUnitsTest, RefusedCircuitsChangeNothing) {
    const int32_t a = Create(kAllPortsType);
    const int32_t b = Create(kAllPortsType);
    const int32_t running = Create(kAllPortsType);
    const int32_t member = Create(kAllPortsType);
    EXPECT_EQ(Zorv_StartUnit(running), 0);
    RunTicks(1);
    const int32_t owner = CreateCircuitOf({member});
    struct Case {
        const char* name;
        std::vector<int32_t> tokens;
        uint32_t count;
        int32_t flags;
        int32_t expected;
    };
    const Case cases[] = {
        {"count 0", {a}, 0, 0, ZORV_ERR_EMPTY_CIRCUIT},
        {"flags 1", {a}, 1, 1, ZORV_ERR_INVALID_FLAG},
        {"bad token", {a, kBadToken}, 2, 0, ZORV_ERR_INVALID_TOKEN},
        {"running unit", {a, running}, 2, 0, ZORV_ERR_ALREADY_STARTED},
        {"member of a circuit", {a, member}, 2, 0, ZORV_ERR_NOT_INDEPENDENT},
        {"token repeated", {a, b, a}, 3, 0, ZORV_ERR_NOT_INDEPENDENT},
        {"first failure wins", {a, member, running}, 3, 0, ZORV_ERR_NOT_INDEPENDENT},
    };
    const int32_t objects = ZorvF_GetObjectCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Zorv_CreateCircuit(c.tokens.data(), c.count, c.flags), c.expected);
        EXPECT_EQ(ZorvF_GetObjectCount(), objects);
        for (int32_t token : {a, b}) {
            EXPECT_EQ(UnitOf(token)->zvu_Circuit, nullptr);
            EXPECT_EQ(UnitOf(token)->zvu_Thing.zvt_Link.next, &UnitOf(token)->zvu_Thing.zvt_Link);
        }
        EXPECT_EQ(UnitOf(member)->zvu_Circuit, UnitOf(owner));
        EXPECT_EQ(UnitOf(running)->zvu_Circuit, nullptr);
    }
    EXPECT_EQ(ZorvL_Count(&reinterpret_cast<ZorvCircuit*>(UnitOf(owner))->zvu_Members), 1);
    // Still free: a and b can form a circuit, and a started unit still runs.
    const int32_t circuit = CreateCircuitOf({a, b});
    EXPECT_EQ(Zorv_StartUnit(circuit), 0);
    EXPECT_EQ(LogOfOneTick(), Repeated({running, a, b}));
}

// A circuit computes its members in member order, in the place of its own
// run list; its members' priorities play no part, and a member ignores
// starts and stops of its own.
TEST_F(StartedUnitsTest, ACircuitComputesItsMembersInMemberOrder) {
    const int32_t x = Create(kAllPortsType);
    const int32_t y = Create(kAllPortsType);
    const int32_t z = Create(kAllPortsType);
    const int32_t independent = Create(kAllPortsType);
    EXPECT_EQ(Zorv_SetPriority(z, 0), 0);
    EXPECT_EQ(Zorv_SetPriority(x, 2), 0);
    EXPECT_EQ(Zorv_SetPriority(independent, 2), 0);
    const int32_t circuit = CreateCircuitOf({z, x, y});
    EXPECT_EQ(Zorv_GetPriority(circuit), 1);
    auto* record = reinterpret_cast<ZorvCircuit*>(UnitOf(circuit));
    EXPECT_EQ(record->zvu_Unit.zvu_IsCircuit, 1);
    EXPECT_EQ(record->zvu_Unit.zvu_Running, ZVU_STOPPED);
    EXPECT_EQ(ZorvL_Count(&record->zvu_Members), 3);
    EXPECT_EQ(LogOfOneTick(), std::vector<int32_t>{});  // created stopped

    EXPECT_EQ(Zorv_StartUnit(circuit), 0);
    EXPECT_EQ(Zorv_StartUnit(independent), 0);
    EXPECT_EQ(LogOfOneTick(), Repeated({independent, z, x, y}));

    ZorvThing* member = &UnitOf(x)->zvu_Thing;
    const int32_t refs = ZorvF_RefsTaken(member);
    EXPECT_EQ(Zorv_StartUnit(x), 0);  // posts nothing
    EXPECT_EQ(ZorvF_RefsTaken(member), refs);
    EXPECT_EQ(Zorv_StopUnit(x), 0);  // posted, ignored by the back
    EXPECT_EQ(ZorvF_RefsTaken(member), refs + 1);
    EXPECT_EQ(LogOfOneTick(), Repeated({independent, z, x, y}));
    EXPECT_EQ(UnitOf(x)->zvu_Running, ZVU_STOPPED);
}

// A start reaches the start defaults of every member, through nested
// circuits; a stop holds every member's outputs.
TEST_F(StartedUnitsTest, StartingACircuitWritesItsMembersStartDefaults) {
    const int32_t inner = Create(kAllPortsType);
    const int32_t outer = Create(kAllPortsType);
    for (int32_t token : {inner, outer}) EXPECT_EQ(Zorv_SetPort(token, kStartIn, 0, 0.75), 0);
    RunTicks(1);
    ASSERT_EQ(PortValue(inner, kStartIn), 0.75f);
    const int32_t nested = CreateCircuitOf({inner});
    const int32_t top = CreateCircuitOf({nested, outer});

    EXPECT_EQ(Zorv_StartUnit(top), 0);
    EXPECT_EQ(LogOfOneTick(), Repeated({inner, outer}));
    for (int32_t token : {inner, outer}) {
        SCOPED_TRACE(token);
        EXPECT_EQ(PortValue(token, kStartIn), 0.25f);
        EXPECT_EQ(PortValue(token, kOut, 1), 0.125f);
    }
    EXPECT_EQ(Zorv_StopUnit(top), 0);
    EXPECT_EQ(LogOfOneTick(), std::vector<int32_t>{});
}

// A unit that asks to stop inside a circuit inside a circuit stops the
// outermost one at the end of the tick; every member then holds its outputs.
TEST_F(StartedUnitsTest, AStopRequestInsideNestedCircuitsStopsTheOutermost) {
    ProbeUnit* probe = CreateProbe();
    probe->stopAfter = 3;
    const int32_t counter = Create(kCounterType);
    const int32_t nested = CreateCircuitOf({probe->unit.zvu_Thing.zvt_Token, counter});
    const int32_t top = CreateCircuitOf({nested});
    EXPECT_EQ(Zorv_StartUnit(top), 0);
    RunTicks(1);
    EXPECT_EQ(UnitOf(top)->zvu_Running, ZVU_STOPPED);
    EXPECT_EQ(UnitOf(top)->zvu_Flags, 0);
    EXPECT_EQ(probe->computed, ZORV_BLOCKS_PER_TICK);  // the tick is finished first
    for (float v : RecordOf<CounterUnit>(counter)->out[0].zvo_Values) EXPECT_EQ(v, 64.0f);
    RunTicks(1);
    EXPECT_EQ(probe->computed, ZORV_BLOCKS_PER_TICK);
    EXPECT_EQ(RecordOf<CounterUnit>(counter)->computed, ZORV_BLOCKS_PER_TICK);
}

// A start posted before the unit joined a circuit is refused when its tick comes.
TEST_F(StartedUnitsTest, AStartPostedBeforeJoiningACircuitIsRefused) {
    const int32_t unit = Create(kAllPortsType);
    EXPECT_EQ(Zorv_StartUnitAt(Zorv_GetTickCount() + 2, unit), 0);
    const int32_t circuit = CreateCircuitOf({unit});
    ClearComputeLog();
    RunTicks(4);
    EXPECT_EQ(ComputeLog(), std::vector<int32_t>{});
    EXPECT_EQ(UnitOf(unit)->zvu_Running, ZVU_STOPPED);
    EXPECT_EQ(PortValue(unit, kStartIn), 0.0f);  // no start defaults either
    EXPECT_EQ(UnitOf(unit)->zvu_Circuit, UnitOf(circuit));

    EXPECT_EQ(Zorv_StartUnit(circuit), 0);
    EXPECT_EQ(LogOfOneTick(), Repeated({unit}));
}

// Freeing a circuit frees the members whose tokens are gone and leaves the
// others stopped and independent, with their connections.
TEST_F(StartedUnitsTest, DeletingACircuitReleasesItsMembers) {
    const int32_t bystander = Create(kCounterType);
    const int32_t kept = Create(kCounterType);
    const int32_t reader = Create(kCopyType);
    const int32_t dropped = Zorv_CreateUnit(kInitTermType, 0, 0);
    ASSERT_GT(dropped, 0);
    EXPECT_EQ(Zorv_ConnectUnits(kept, kOut, 0, reader, kIn, 0), 0);
    const int32_t circuit = CreateCircuitOf({kept, dropped});
    EXPECT_EQ(Zorv_StartUnit(circuit), 0);
    RunTicks(1);

    // A deleted member keeps computing inside its circuit.
    EXPECT_EQ(Zorv_Delete(dropped), 0);
    ReleaseDeleted(bystander);
    EXPECT_EQ(gTermCalls, 0);
    EXPECT_EQ(LogOfOneTick(), Repeated({kept, 0}));  // a deleted unit's token reads 0

    const int32_t objects = ZorvF_GetObjectCount();
    EXPECT_EQ(Zorv_Delete(circuit), 0);
    ReleaseDeleted(bystander);
    EXPECT_EQ(ZorvF_GetObjectCount(), objects - 2);
    EXPECT_EQ(gTermCalls, 1);
    ZorvUnit* member = UnitOf(kept);
    EXPECT_EQ(member->zvu_Circuit, nullptr);
    EXPECT_EQ(member->zvu_Running, ZVU_STOPPED);
    EXPECT_EQ(InputOf(reader, kIn)->zvi_Source, RecordOf<CounterUnit>(kept)->out);
    EXPECT_EQ(LogOfOneTick(), std::vector<int32_t>{});

    const int32_t computed = RecordOf<CounterUnit>(kept)->computed;
    EXPECT_EQ(Zorv_StartUnit(kept), 0);
    EXPECT_EQ(LogOfOneTick(), Repeated({kept}));
    EXPECT_EQ(RecordOf<CounterUnit>(kept)->computed, computed + ZORV_BLOCKS_PER_TICK);
    EXPECT_EQ(Zorv_StopUnit(kept), 0);
    RunTicks(1);
    EXPECT_GT(CreateCircuitOf({kept}), 0);  // independent again
}
