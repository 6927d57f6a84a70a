// Connections: outputs to inputs and bus outputs to bus inputs, their errors,
// disconnection of every kind, bus sums, and what freeing a unit breaks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "back/back.h"
#include "tests/units/test_kinds.h"

using namespace zorv_test;

namespace {

// Checks that a connection, a replacement, a disconnection or the freeing of a unit leaves both
// ends agreeing: the reader's source and block pointers on one side, the list of inputs or writers
// on the other. Small helpers turn a unit token and port id into the port part behind it, so tests
// can compare those pointers directly as well as the return codes. Tests about sound then run
// ticks and look at recorded histories or at the shared scratch block, which receives what bus
// outputs without a bus add. Ticks in a history count from the unit's own start, so the number of
// ticks run before each step decides which index to check.
constexpr int32_t kBadToken = 0x7FFF03FF;

// A running copy unit whose input holds `value` from the next tick on.
int32_t RunningCopy(double value) {
    // EXPECT is used here because gtest's ASSERT macros need a function returning void; after a
    // failure the token is still returned and the test goes on.
    const int32_t token = Create(kCopyType);
    // Set before the start, so the first recorded tick already carries the value.
    EXPECT_EQ(Zorv_SetPort(token, kIn, 0, value), 0);
    EXPECT_EQ(Zorv_StartUnit(token), 0);
    return token;
}

// Counts the inputs linked to one output part; other parts of the same port keep lists of their
// own and are not included.
int32_t InputsOf(int32_t token, int32_t portId, int32_t part = 0) {
    return ZorvL_Count(&ZVU_OutputPart(UnitOf(token), PortOf(token, portId), part)->zvo_Inputs);
}

ZorvOutputPart* OutputOf(int32_t token, int32_t portId, int32_t part = 0) {
    return ZVU_OutputPart(UnitOf(token), PortOf(token, portId), part);
}

// Both bus helpers look at part 0 only, the one part these tests connect.
ZorvBusInputPart* BusInputOf(int32_t token) { return ZVU_BusInputPart(UnitOf(token), PortOf(token, kBusIn), 0); }
ZorvBusOutputPart* BusOutputOf(int32_t token) {
    return ZVU_BusOutputPart(UnitOf(token), PortOf(token, kBusOut), 0);
}

// The frames of one tick of a unit's recorded history (ticks counted from its start).
std::vector<float> TickOf(const std::vector<float>& history, int tick) {
    // There is no bounds check: the history must already hold tick + 1 whole ticks. Tick 1, for
    // example, covers the frames from ZORV_TICK_FRAMES up to, but not including, 2 *
    // ZORV_TICK_FRAMES.
    const auto first = history.begin() + tick * ZORV_TICK_FRAMES;
    return {first, first + ZORV_TICK_FRAMES};
}

// Compares exactly, which suits the binary fractions used here, such as 0.25 and 0.75, since float
// holds them without rounding. ASSERT stops at the first wrong frame but leaves only this helper,
// so the calling test continues. An empty vector passes, having no frames to compare.
void ExpectConstant(const std::vector<float>& frames, float value) {
    for (size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(frames[i], value) << "frame " << i;
}

// The scratch block keeps accumulating across blocks and ticks, so tests reset it before measuring
// what a tick adds.
void SetScratch(float value) {
    for (float& v : gZorvCompute.scratchBlock) v = value;
}

}  // namespace

TEST_F(StartedUnitsTest, ReconnectingAnInputMovesItToTheNewSource) {
    const int32_t first = RunningCopy(0.25);
    const int32_t second = RunningCopy(0.5);
    const int32_t reader = RunningCopy(-0.125);
    RunTicks(1);

    // The tick already run has filled the source's output with 0.25, so the reader's port shows it
    // right after connecting, without another tick.
    EXPECT_EQ(Zorv_ConnectUnits(first, kOut, 0, reader, kIn, 0), 0);
    EXPECT_EQ(PortValue(reader, kIn), 0.25f);
    EXPECT_EQ(InputsOf(first, kOut), 1);

    // The warning still means success: the old link is dropped and the new one made, so the input
    // never has two sources.
    EXPECT_EQ(Zorv_ConnectUnits(second, kOut, 0, reader, kIn, 0), ZORV_WARN_PORT_ALREADY_CONNECTED);
    EXPECT_EQ(PortValue(reader, kIn), 0.5f);
    EXPECT_EQ(InputsOf(first, kOut), 0);
    EXPECT_EQ(InputsOf(second, kOut), 1);
    EXPECT_EQ(InputOf(reader, kIn)->zvi_Source, OutputOf(second, kOut));

    // The same pair again: disconnected and connected once more.
    EXPECT_EQ(Zorv_ConnectUnits(second, kOut, 0, reader, kIn, 0), ZORV_WARN_PORT_ALREADY_CONNECTED);
    EXPECT_EQ(InputsOf(second, kOut), 1);
    // A connected input reads straight from its source's output values through this pointer.
    EXPECT_EQ(InputOf(reader, kIn)->zvi_Block, OutputOf(second, kOut)->zvo_Values);
    RunTicks(1);
    // Tick 0 ran before any connection, so index 1 is the first tick computed with the new source.
    ExpectConstant(TickOf(HistoryOf<CopyUnit>(reader), 1), 0.5f);
    // The first source lost its only input when the reader moved, so nothing is left to
    // disconnect.
    EXPECT_EQ(Zorv_DisconnectUnits(first, kOut, 0), ZORV_ERR_NOT_CONNECTED);
}

TEST_F(StartedUnitsTest, FailedConnectionsChangeNothing) {
    const int32_t source = RunningCopy(0.25);
    const int32_t reader = Create(kCopyType);
    const int32_t all = Create(kAllPortsType);
    struct Case {
        const char* name;
        int32_t from, fromPort, fromPart, to, toPort, toPart;
        int32_t expected;
    };
    // The last two rows each hold two errors, which pins the order of the checks: source part 1
    // together with a bad destination token must report the part, so the source side is examined
    // before the destination token.
    const Case cases[] = {
        {"input as source", reader, kIn, 0, reader, kIn, 0, ZORV_ERR_INVALID_PORT_TYPE},
        {"variable as source", all, kPhase, 0, reader, kIn, 0, ZORV_ERR_INVALID_PORT_TYPE},
        {"output as destination", source, kOut, 0, reader, kOut, 0, ZORV_ERR_INVALID_PORT_TYPE},
        {"queue as destination", source, kOut, 0, all, kMonoQueue, 0, ZORV_ERR_INVALID_PORT_TYPE},
        {"output to bus input", source, kOut, 0, all, kBusIn, 0, ZORV_ERR_INCOMPATIBLE_PORTS},
        {"bus output to input", all, kBusOut, 0, reader, kIn, 0, ZORV_ERR_INCOMPATIBLE_PORTS},
        {"source part 1", source, kOut, 1, reader, kIn, 0, ZORV_ERR_INVALID_PARTNUM},
        {"source part -1", source, kOut, -1, reader, kIn, 0, ZORV_ERR_INVALID_PARTNUM},
        {"source part 2 of 2", all, kOut, 2, reader, kIn, 0, ZORV_ERR_INVALID_PARTNUM},
        {"destination part 1", source, kOut, 0, reader, kIn, 1, ZORV_ERR_INVALID_PARTNUM},
        {"destination part -1", source, kOut, 0, reader, kIn, -1, ZORV_ERR_INVALID_PARTNUM},
        {"bad source token", kBadToken, kOut, 0, reader, kIn, 0, ZORV_ERR_INVALID_TOKEN},
        {"bad destination token", source, kOut, 0, kBadToken, kIn, 0, ZORV_ERR_INVALID_TOKEN},
        {"missing source port", source, kMissingPort, 0, reader, kIn, 0, ZORV_ERR_NOT_FOUND},
        {"missing destination port", source, kOut, 0, reader, kMissingPort, 0, ZORV_ERR_NOT_FOUND},
        {"source part before destination token", source, kOut, 1, kBadToken, kIn, 0, ZORV_ERR_INVALID_PARTNUM},
        {"source kind before destination token", reader, kIn, 0, kBadToken, kIn, 0, ZORV_ERR_INVALID_PORT_TYPE},
    };
    // All rows share the same three units, and the full state is checked after each one, so a row
    // that changed something is named by its trace.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Zorv_ConnectUnits(c.from, c.fromPort, c.fromPart, c.to, c.toPort, c.toPart), c.expected);
        EXPECT_EQ(InputsOf(source, kOut), 0);
        EXPECT_EQ(InputOf(reader, kIn)->zvi_Source, nullptr);
        // An unconnected input points at its own values, and an unconnected bus output at the
        // scratch block; both must still be so after a refusal.
        EXPECT_EQ(InputOf(reader, kIn)->zvi_Block, InputOf(reader, kIn)->zvi_Values);
        EXPECT_TRUE(ZorvL_IsEmpty(&BusInputOf(all)->zvb_Writers));
        EXPECT_EQ(BusOutputOf(all)->zvw_Target, gZorvCompute.scratchBlock);
    }
}

// None of these units is started: links are made and moved at once, without any tick.
TEST_F(StartedUnitsTest, BusOutputsConnectToBusInputsAndPartsConnectSeparately) {
    const int32_t a = Create(kAllPortsType);
    const int32_t b = Create(kAllPortsType);
    EXPECT_EQ(Zorv_ConnectUnits(a, kBusOut, 0, b, kBusIn, 0), 0);
    EXPECT_EQ(BusOutputOf(a)->zvw_Bus, BusInputOf(b));
    // The writer's target is the bus input's sum itself, so writing to the target adds directly to
    // the bus.
    EXPECT_EQ(BusOutputOf(a)->zvw_Target, BusInputOf(b)->zvb_Sum);
    EXPECT_EQ(ZorvL_Count(&BusInputOf(b)->zvb_Writers), 1);

    // Moving the bus output to its own unit's bus input replaces the bus.
    EXPECT_EQ(Zorv_ConnectUnits(a, kBusOut, 0, a, kBusIn, 0), ZORV_WARN_PORT_ALREADY_CONNECTED);
    EXPECT_TRUE(ZorvL_IsEmpty(&BusInputOf(b)->zvb_Writers));
    EXPECT_EQ(BusOutputOf(a)->zvw_Target, BusInputOf(a)->zvb_Sum);

    // Two parts of one output feed two parts of one input of the same unit.
    EXPECT_EQ(Zorv_ConnectUnits(a, kOut, 0, a, kIn, 2), 0);
    // The parts are crossed on purpose, output 0 to input 2 and output 1 to input 0, so a mix-up
    // of part numbers would show.
    EXPECT_EQ(Zorv_ConnectUnits(a, kOut, 1, a, kIn, 0), 0);
    EXPECT_EQ(InputOf(a, kIn, 2)->zvi_Source, OutputOf(a, kOut, 0));
    EXPECT_EQ(InputOf(a, kIn, 0)->zvi_Source, OutputOf(a, kOut, 1));
    EXPECT_EQ(InputOf(a, kIn, 1)->zvi_Source, nullptr);
    // Disconnecting output part 0 releases input part 2 alone; the link from output part 1 stays.
    EXPECT_EQ(Zorv_DisconnectUnits(a, kOut, 0), 0);
    EXPECT_EQ(InputOf(a, kIn, 2)->zvi_Source, nullptr);
    EXPECT_EQ(InputOf(a, kIn, 0)->zvi_Source, OutputOf(a, kOut, 1));
}

TEST_F(StartedUnitsTest, DisconnectingWhatIsNotConnected) {
    const int32_t all = Create(kAllPortsType);
    struct Case {
        int32_t unit;
        int32_t port;
        int32_t part;
        int32_t expected;
    };
    // Valid parts without a link give ZORV_ERR_NOT_CONNECTED, while part 3 of the input and part
    // -1 of the output are out of range. Variables, queues and tables are refused by type, since
    // they cannot be connected at all.
    const Case cases[] = {
        {all, kIn, 0, ZORV_ERR_NOT_CONNECTED},         {all, kIn, 2, ZORV_ERR_NOT_CONNECTED},
        {all, kOut, 1, ZORV_ERR_NOT_CONNECTED},        {all, kBusIn, 0, ZORV_ERR_NOT_CONNECTED},
        {all, kBusOut, 0, ZORV_ERR_NOT_CONNECTED},     {all, kPhase, 0, ZORV_ERR_INVALID_PORT_TYPE},
        {all, kMonoQueue, 0, ZORV_ERR_INVALID_PORT_TYPE}, {all, kTable, 0, ZORV_ERR_INVALID_PORT_TYPE},
        {all, kMissingPort, 0, ZORV_ERR_NOT_FOUND},    {all, kIn, 3, ZORV_ERR_INVALID_PARTNUM},
        {all, kOut, -1, ZORV_ERR_INVALID_PARTNUM},     {kBadToken, kIn, 0, ZORV_ERR_INVALID_TOKEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " port 0x" << std::hex << c.port << std::dec
                                        << " part " << c.part);
        EXPECT_EQ(Zorv_DisconnectUnits(c.unit, c.port, c.part), c.expected);
    }
}

TEST_F(StartedUnitsTest, DisconnectingAnOutputReleasesEveryInput) {
    const int32_t source = RunningCopy(0.75);
    const int32_t a = RunningCopy(0.25);
    const int32_t b = RunningCopy(-0.5);
    RunTicks(1);
    EXPECT_EQ(Zorv_ConnectUnits(source, kOut, 0, a, kIn, 0), 0);
    EXPECT_EQ(Zorv_ConnectUnits(source, kOut, 0, b, kIn, 0), 0);
    EXPECT_EQ(InputsOf(source, kOut), 2);
    RunTicks(1);

    EXPECT_EQ(Zorv_DisconnectUnits(source, kOut, 0), 0);
    EXPECT_EQ(InputsOf(source, kOut), 0);
    // The inputs kept the values set before connecting, so they return immediately and need no new
    // Zorv_SetPort.
    EXPECT_EQ(PortValue(a, kIn), 0.25f);
    EXPECT_EQ(PortValue(b, kIn), -0.5f);
    RunTicks(1);
    // Three ticks have run: index 0 before connecting, index 1 connected to the 0.75 source, index
    // 2 after the disconnection with each unit's own value back.
    ExpectConstant(TickOf(HistoryOf<CopyUnit>(a), 1), 0.75f);
    ExpectConstant(TickOf(HistoryOf<CopyUnit>(b), 1), 0.75f);
    ExpectConstant(TickOf(HistoryOf<CopyUnit>(a), 2), 0.25f);
    ExpectConstant(TickOf(HistoryOf<CopyUnit>(b), 2), -0.5f);
    // One call on the output removed both links, so neither end has anything left to disconnect.
    EXPECT_EQ(Zorv_DisconnectUnits(source, kOut, 0), ZORV_ERR_NOT_CONNECTED);
    EXPECT_EQ(Zorv_DisconnectUnits(a, kIn, 0), ZORV_ERR_NOT_CONNECTED);
}

// A bus reader reads what its writers added before it in the block; a writer
// that computes after it contributes to the next block's sum.
TEST_F(StartedUnitsTest, BusSumsFollowTheComputeOrder) {
    struct Case {
        const char* name;
        int32_t secondPriority;
        bool secondStartsAfterReader;
        float firstBlock;
    };
    // The reader keeps its default priority, which the cases treat as list 1. Higher lists compute
    // first, and within one list the start order decides. A second writer on list 0 therefore runs
    // after the reader even though it started earlier.
    const Case cases[] = {
        {"both writers on a higher list", 2, false, 0.75f},
        {"second writer on a lower list", 0, false, 0.25f},
        {"second writer later on the reader's list", 1, true, 0.25f},
        {"second writer earlier on the reader's list", 1, false, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t first = Create(kBusWriterType);
        const int32_t second = Create(kBusWriterType);
        const int32_t reader = Create(kBusReaderType);
        EXPECT_EQ(Zorv_SetPort(first, kIn, 0, 0.25), 0);
        EXPECT_EQ(Zorv_SetPort(second, kIn, 0, 0.5), 0);
        EXPECT_EQ(Zorv_SetPriority(first, 2), 0);
        EXPECT_EQ(Zorv_SetPriority(second, c.secondPriority), 0);
        EXPECT_EQ(Zorv_ConnectUnits(first, kBusOut, 0, reader, kBusIn, 0), 0);
        EXPECT_EQ(Zorv_ConnectUnits(second, kBusOut, 0, reader, kBusIn, 0), 0);
        // The start order matters only when the second writer shares the reader's list; the first
        // writer, at priority 2, precedes the reader in every case.
        const std::vector<int32_t> startOrder = c.secondStartsAfterReader
                                                    ? std::vector<int32_t>{first, reader, second}
                                                    : std::vector<int32_t>{first, second, reader};
        for (int32_t token : startOrder) EXPECT_EQ(Zorv_StartUnit(token), 0);
        RunTicks(2);

        const std::vector<float> sums = HistoryOf<BusReaderUnit>(reader);
        ASSERT_EQ(sums.size(), 2u * ZORV_TICK_FRAMES);
        for (size_t i = 0; i < sums.size(); ++i) {
            // With a late second writer, block 0 holds just 0.25. From block 1 on, the reader gets
            // the 0.5 added after its previous read plus the new 0.25, so 0.75; the sum does not
            // grow further because each contribution is read once.
            ASSERT_EQ(sums[i], i < ZORV_BLOCK ? c.firstBlock : 0.75f) << "frame " << i;
        }
        // Each case builds its own units, so these are deleted before the next one starts.
        for (int32_t token : {first, second, reader}) EXPECT_EQ(Zorv_Delete(token), 0);
    }
}

TEST_F(StartedUnitsTest, BusWritersWithoutABusAddIntoTheScratchBlock) {
    const int32_t bystander = Create(kCounterType);
    const int32_t first = Create(kBusWriterType);
    const int32_t second = Create(kBusWriterType);
    const int32_t reader = Create(kBusReaderType);
    EXPECT_EQ(Zorv_SetPort(first, kIn, 0, 0.25), 0);
    EXPECT_EQ(Zorv_SetPort(second, kIn, 0, 0.5), 0);
    EXPECT_EQ(Zorv_StartUnit(first), 0);
    RunTicks(1);
    // The two pointers build a vector copy of the block. Nothing clears the scratch block between
    // blocks, so one tick leaves 8 * 0.25 = 2.0 in every frame, provided it was zero at the start.
    ExpectConstant({gZorvCompute.scratchBlock, gZorvCompute.scratchBlock + ZORV_BLOCK}, 8 * 0.25f);  // 8 blocks of 0.25

    EXPECT_EQ(Zorv_ConnectUnits(first, kBusOut, 0, reader, kBusIn, 0), 0);
    EXPECT_EQ(Zorv_ConnectUnits(second, kBusOut, 0, reader, kBusIn, 0), 0);
    EXPECT_EQ(Zorv_StartUnit(second), 0);
    EXPECT_EQ(Zorv_StartUnit(reader), 0);
    // Clears the 2.0 left by the previous tick, so the zero expected below proves that connected
    // writers no longer touch the scratch block.
    SetScratch(0.0f);
    RunTicks(1);
    ExpectConstant({gZorvCompute.scratchBlock, gZorvCompute.scratchBlock + ZORV_BLOCK}, 0.0f);
    // The reader started last, after both writers at the same priority, so its very first block
    // already has 0.25 + 0.5.
    ExpectConstant(HistoryOf<BusReaderUnit>(reader), 0.75f);

    // Freeing the reader sends its writers back to the scratch block.
    const int32_t objects = ZorvF_GetObjectCount();
    EXPECT_EQ(Zorv_Delete(reader), 0);
    ReleaseDeleted(bystander);
    EXPECT_EQ(ZorvF_GetObjectCount(), objects - 1);
    for (int32_t writer : {first, second}) {
        EXPECT_EQ(BusOutputOf(writer)->zvw_Bus, nullptr);
        EXPECT_EQ(BusOutputOf(writer)->zvw_Target, gZorvCompute.scratchBlock);
        EXPECT_EQ(Zorv_DisconnectUnits(writer, kBusOut, 0), ZORV_ERR_NOT_CONNECTED);
    }
    // Reset again so that only the next tick is measured: two writers over 8 blocks give 8 * 0.75
    // = 6.0.
    SetScratch(0.0f);
    RunTicks(1);
    ExpectConstant({gZorvCompute.scratchBlock, gZorvCompute.scratchBlock + ZORV_BLOCK}, 8 * 0.75f);

    const int32_t newReader = Create(kBusReaderType);
    EXPECT_EQ(Zorv_ConnectUnits(first, kBusOut, 0, newReader, kBusIn, 0), 0);  // no bus to replace
}

TEST_F(StartedUnitsTest, FreeingASourceLeavesItsInputsReadingTheirOwnValues) {
    const int32_t bystander = Create(kCounterType);
    const int32_t source = RunningCopy(0.75);
    const int32_t a = RunningCopy(0.25);
    const int32_t b = RunningCopy(-0.5);
    const int32_t c = RunningCopy(0.0);
    RunTicks(1);
    for (int32_t reader : {a, b, c}) EXPECT_EQ(Zorv_ConnectUnits(source, kOut, 0, reader, kIn, 0), 0);
    const int32_t objects = ZorvF_GetObjectCount();

    // A freed reader leaves its source's list.
    EXPECT_EQ(Zorv_Delete(c), 0);
    ReleaseDeleted(bystander);
    // Three readers were connected; freeing one must unlink it from the source, or the list would
    // still refer to a freed unit.
    EXPECT_EQ(InputsOf(source, kOut), 2);

    EXPECT_EQ(Zorv_Delete(source), 0);
    ReleaseDeleted(bystander);
    // Counted from before both deletions: one reader and the source are gone.
    EXPECT_EQ(ZorvF_GetObjectCount(), objects - 2);
    EXPECT_EQ(InputOf(a, kIn)->zvi_Source, nullptr);
    EXPECT_EQ(InputOf(b, kIn)->zvi_Block, InputOf(b, kIn)->zvi_Values);
    EXPECT_EQ(PortValue(a, kIn), 0.25f);
    EXPECT_EQ(PortValue(b, kIn), -0.5f);
    EXPECT_EQ(Zorv_DisconnectUnits(a, kIn, 0), ZORV_ERR_NOT_CONNECTED);
    RunTicks(1);
    // The two RunTicks calls account for only two ticks of this history, so index 3 relies on
    // ReleaseDeleted advancing the units as well.
    ExpectConstant(TickOf(HistoryOf<CopyUnit>(a), 3), 0.25f);
    ExpectConstant(TickOf(HistoryOf<CopyUnit>(b), 3), -0.5f);
}
