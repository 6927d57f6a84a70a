// The exported queries of units and things: parts of a port, frames stepped
// by a data-queue port, and the object count, with their error codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/engine.h"
#include "zorv.h"

using namespace zorv_test;

namespace {

constexpr int32_t kBadToken = 0x7FFF03FF;  // slot 1023 of generation 32767: never live here

class QueriesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartNonRealTime();
    }
    static void RunTicks(int32_t ticks) { ASSERT_EQ(Zorv_SleepForTicks(ticks), 0); }
};

}  // namespace

TEST(QueriesBeforeInitialisation, ReportNotInitialisedAndNoObjects) {
    EXPECT_EQ(Zorv_GetNumParts(1, ZORV_PORT_OUTPUT), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_GetPortFrames(1, ZORV_PORT_DATA_QUEUE, 0), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_GetObjectCount(), 0);
}

TEST_F(QueriesTest, NumberOfPartsComesFromTheKindsPortTable) {
    struct Case {
        int32_t kind;
        int32_t port;
        int32_t expected;
    };
    const Case cases[] = {
        {ZORV_UNIT_MIX_CROSS_FADE_2D, ZORV_PORT_INPUT, 4},
        {ZORV_UNIT_MIX_CROSS_FADE_2D, ZORV_PORT_FADE, 2},
        {ZORV_UNIT_MIX_PAN, ZORV_PORT_OUTPUT, 2},
        {ZORV_UNIT_LINE_OUT, ZORV_PORT_INPUT, 2},
        {ZORV_UNIT_WAVE_SINE, ZORV_PORT_PHASE, 1},
        {ZORV_UNIT_PLAYER_SAMPLE_STEREO, ZORV_PORT_DATA_QUEUE, 1},  // one port, two channels a frame
        {ZORV_UNIT_BUS_READER, ZORV_PORT_BUS_IN, 1},
        {ZORV_UNIT_WAVE_TABLE, ZORV_PORT_TABLE, 1},
        {ZORV_UNIT_WAVE_SINE, ZORV_PORT_DATA_QUEUE, ZORV_ERR_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind 0x" << std::hex << c.kind << " port 0x" << c.port);
        const int32_t unit = Zorv_CreateUnit(c.kind, 0, 0);
        ASSERT_GT(unit, 0);
        EXPECT_EQ(Zorv_GetNumParts(unit, c.port), c.expected);
    }
    EXPECT_EQ(Zorv_GetNumParts(kBadToken, ZORV_PORT_OUTPUT), ZORV_ERR_INVALID_TOKEN);
    const int32_t envelope = Zorv_CreateEnvelope(1);
    EXPECT_EQ(Zorv_GetNumParts(envelope, ZORV_PORT_OUTPUT), ZORV_ERR_INVALID_TOKEN) << "not a unit";
}

TEST_F(QueriesTest, PortFramesCountTheFramesPlayedAndNameEachError) {
    const int32_t player = Zorv_CreateUnit(ZORV_UNIT_PLAYER_SAMPLE_MONO, 0, 0);
    const int32_t sample = Zorv_CreateSample(10, 1);
    ASSERT_GT(player, 0);
    ASSERT_GT(sample, 0);
    EXPECT_EQ(Zorv_GetPortFrames(player, ZORV_PORT_DATA_QUEUE, 0), 0);
    ASSERT_EQ(Zorv_StartUnit(player), 0);
    ASSERT_EQ(Zorv_QueueData(player, ZORV_PORT_DATA_QUEUE, sample, 0, 10, 0), 0);
    ASSERT_EQ(Zorv_QueueData(player, ZORV_PORT_DATA_QUEUE, sample, 2, 5, 0), 0);
    RunTicks(3);
    // Steps within segments: 9 through the first, 4 through the second.
    EXPECT_EQ(Zorv_GetPortFrames(player, ZORV_PORT_DATA_QUEUE, 0), 13);

    // Unlike the Java entry point, which gives -1 for all of them, each
    // failure has its own code.
    struct Case {
        int32_t unit;
        int32_t port;
        int32_t part;
        int32_t expected;
    };
    const Case errors[] = {
        {player, ZORV_PORT_OUTPUT, 0, ZORV_ERR_INVALID_PORT_TYPE},
        {player, ZORV_PORT_RATE, 0, ZORV_ERR_NOT_FOUND},
        {player, ZORV_PORT_DATA_QUEUE, 1, ZORV_ERR_INVALID_PARTNUM},
        {player, ZORV_PORT_DATA_QUEUE, -1, ZORV_ERR_INVALID_PARTNUM},
        {kBadToken, ZORV_PORT_DATA_QUEUE, 0, ZORV_ERR_INVALID_TOKEN},
        {sample, ZORV_PORT_DATA_QUEUE, 0, ZORV_ERR_INVALID_TOKEN},
    };
    for (const Case& c : errors) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " port 0x" << std::hex << c.port << std::dec << " part "
                                        << c.part);
        EXPECT_EQ(Zorv_GetPortFrames(c.unit, c.port, c.part), c.expected);
        EXPECT_EQ(ZorvF_GetPortFrames(c.unit, c.port, c.part), -1);
    }
}

TEST_F(QueriesTest, ObjectCountFollowsCreationAndFreeing) {
    const int32_t bystander = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
    const int32_t before = Zorv_GetObjectCount();
    const int32_t unit = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
    const int32_t table = Zorv_CreateTable(4);
    EXPECT_EQ(Zorv_GetObjectCount(), before + 2);
    EXPECT_EQ(Zorv_CreateUnit(0x12345678, 0, 0), ZORV_ERR_INVALID_UNIT_TYPE);
    EXPECT_EQ(Zorv_GetObjectCount(), before + 2) << "a refused creation counts nothing";
    ASSERT_EQ(Zorv_Delete(unit), 0);
    ASSERT_EQ(Zorv_Delete(table), 0);
    EXPECT_EQ(Zorv_GetObjectCount(), before + 2) << "deleted, not yet freed";
    // The back lets go at the next tick; the front takes a returned record
    // once a later one follows it (the no-op stop's), and frees both.
    ASSERT_EQ(Zorv_StopUnit(bystander), 0);
    RunTicks(2);
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
    EXPECT_EQ(Zorv_GetObjectCount(), before);
}
