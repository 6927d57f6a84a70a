// Creating units: the order of the creation errors, the preparation of every
// port kind, creation and start defaults, and a kind whose init fails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "back/back.h"
#include "tests/units/test_kinds.h"

using namespace zorv_test;

namespace {

int32_t LiveSlots() {
    int32_t count = 0;
    for (ZorvThing* thing : gZorvFront.zvf_Things) count += thing != nullptr ? 1 : 0;
    return count;
}

float HalfLifeAt44100(float seconds) {
    return static_cast<float>(1.0 - std::pow(0.5, 1.0 / (static_cast<double>(seconds) * 44100.0)));
}
float RampAt44100(float seconds) { return static_cast<float>(1.0 / (static_cast<double>(seconds) * 44100.0)); }
float FilterAt44100(float hz) {
    const double piSingle = static_cast<double>(static_cast<float>(M_PI));
    return static_cast<float>(2.0 * std::sin(static_cast<double>(hz) * piSingle * (1.0 / 44100.0)));
}

struct PortValueCase {
    const char* name;
    int32_t port;
    int32_t part;
    float expected;
};

void ExpectPortValues(int32_t token, std::initializer_list<PortValueCase> cases) {
    for (const PortValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PortValue(token, c.port, c.part), c.expected);
    }
}

}  // namespace

TEST(UnitCreation, RefusedBeforeInitialisation) {
    ASSERT_EQ(gZorvFront.zvf_InitCount, 0);
    EXPECT_EQ(Zorv_CreateUnit(kAllPortsType, 0, 0), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_CreateUnit(0, 1, 0), ZORV_ERR_NOT_INITIALIZED);
}

TEST_F(UnitKindsTest, CreationErrorsComeInOrderAndCreateNothing) {
    struct Case {
        int32_t typeId;
        int32_t rate;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 0, ZORV_ERR_INVALID_UNIT_TYPE},                   // circuits are not in the registry
        {0, 1, ZORV_ERR_INVALID_UNIT_TYPE},                   // the class is looked up before the rate
        {0x7E57DEAD, 1, ZORV_ERR_INVALID_UNIT_TYPE},
        {kAllPortsType, 1, ZORV_ERR_INVALID_RATE},
        {kAllPortsType, -1, ZORV_ERR_INVALID_RATE},
        {kInitTermType, 2, ZORV_ERR_INVALID_RATE},            // init is not reached
    };
    const int32_t objects = ZorvF_GetObjectCount();
    const int32_t slots = LiveSlots();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.typeId << " rate " << std::dec << c.rate);
        EXPECT_EQ(Zorv_CreateUnit(c.typeId, c.rate, 0), c.expected);
        EXPECT_EQ(ZorvF_GetObjectCount(), objects);
        EXPECT_EQ(LiveSlots(), slots);
    }
    EXPECT_EQ(gTermCalls, 0);
    EXPECT_EQ(ZVU_FindClass(0), nullptr);

    const int32_t token = Zorv_CreateUnit(kAllPortsType, 0, 0);
    EXPECT_GT(token, 0);
    EXPECT_EQ(ZorvF_GetObjectCount(), objects + 1);
}

TEST_F(StartedUnitsTest, CreationPreparesEveryPortKind) {
    const int32_t token = Create(kAllPortsType);
    auto* unit = RecordOf<AllPortsUnit>(token);
    ASSERT_NE(unit, nullptr);

    EXPECT_EQ(unit->unit.zvu_Class, &gTestClassAllPorts);
    EXPECT_EQ(unit->unit.zvu_Compute, &ComputeAllPorts);
    EXPECT_EQ(unit->unit.zvu_Circuit, nullptr);
    EXPECT_EQ(unit->unit.zvu_IsCircuit, 0);
    EXPECT_EQ(unit->unit.zvu_Running, ZVU_STOPPED);
    EXPECT_EQ(unit->unit.zvu_Flags, 0);
    EXPECT_EQ(Zorv_GetPriority(token), 1);

    for (const ZorvInputPart& in : unit->in) {
        EXPECT_EQ(in.zvi_Block, in.zvi_Values);
        EXPECT_EQ(in.zvi_Source, nullptr);
        EXPECT_EQ(in.zvi_Link.next, &in.zvi_Link);
        for (float v : in.zvi_Values) EXPECT_EQ(v, 0.5f);  // the default fills the whole block
    }
    for (const ZorvOutputPart& out : unit->out) EXPECT_TRUE(ZorvL_IsEmpty(&out.zvo_Inputs));
    EXPECT_EQ(unit->monoQueue.zvqp_ChannelsPerFrame, 1);
    EXPECT_EQ(unit->stereoQueue.zvqp_ChannelsPerFrame, 2);
    EXPECT_TRUE(ZorvL_IsEmpty(&unit->monoQueue.zvqp_Segments));
    EXPECT_EQ(unit->monoQueue.zvqp_Position, nullptr);
    EXPECT_EQ(unit->monoQueue.zvqp_Current, nullptr);
    EXPECT_EQ(unit->monoQueue.zvqp_FrameCount, 0);
    EXPECT_EQ(unit->table.zvtp_Table, nullptr);
    EXPECT_EQ(unit->table.zvtp_Scale, 0.0f);
    EXPECT_TRUE(ZorvL_IsEmpty(&unit->busIn[0].zvb_Writers));
    for (float v : unit->busIn[0].zvb_Sum) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(unit->busOut[0].zvw_Bus, nullptr);
    EXPECT_EQ(unit->busOut[0].zvw_Target, gZorvCompute.scratchBlock);
    EXPECT_EQ(unit->busOut[0].zvw_Link.next, &unit->busOut[0].zvw_Link);

    // Only defaults applied at creation are in place; the others read 0.
    ExpectPortValues(token, {
        {"In part 0", kIn, 0, 0.5f},
        {"In part 2", kIn, 2, 0.5f},
        {"Amplitude", kAmplitude, 0, kFullScale},
        {"start-only input", kStartIn, 0, 0.0f},
        {"never-applied input", kRawIn, 0, 0.0f},
        {"Frequency", kFrequency, 0, 440.0f},
        {"HalfLife 0.1 s", kHalfLife, 0, HalfLifeAt44100(0.1f)},
        {"filter 440 Hz", kFilter, 0, FilterAt44100(440.0f)},
        {"RampTime 1 s", kRamp, 0, RampAt44100(1.0f)},
        {"Phase", kPhase, 0, -0.5f},
        {"start-only output part 0", kOut, 0, 0.0f},
        {"start-only output part 1", kOut, 1, 0.0f},
    });

    // Every part starts with its port's declared signal type.
    struct TypeCase {
        int32_t port;
        int32_t part;
        int32_t type;
    };
    const TypeCase types[] = {
        {kIn, 0, ZV_SIGNAL_SIGNED},          {kIn, 2, ZV_SIGNAL_SIGNED},
        {kAmplitude, 0, ZV_SIGNAL_UNSIGNED}, {kRawIn, 0, ZV_SIGNAL_RAW},
        {kFrequency, 0, ZV_SIGNAL_FREQUENCY}, {kHalfLife, 0, ZV_SIGNAL_HALF_LIFE},
        {kFilter, 0, ZV_SIGNAL_FILTER_FREQUENCY}, {kRamp, 0, ZV_SIGNAL_RAMP_TIME},
        {kPhase, 0, ZV_SIGNAL_SIGNED},       {kMonoQueue, 0, ZV_SIGNAL_UNSIGNED},
        {kStereoQueue, 0, ZV_SIGNAL_SIGNED},
    };
    for (const TypeCase& c : types) {
        SCOPED_TRACE(testing::Message() << "port 0x" << std::hex << c.port << " part " << c.part);
        EXPECT_EQ(Zorv_GetPortSignalType(token, c.port, c.part), c.type);
    }
}

// Start defaults are written at a start from the stopped state, converted
// with the declared type, into the part's own values even when it reads a
// source.
TEST_F(StartedUnitsTest, StartWritesStartDefaults) {
    const int32_t token = Create(kAllPortsType);
    const int32_t source = Create(kCopyType);
    EXPECT_EQ(Zorv_SetPort(source, kIn, 0, 0.75), 0);
    EXPECT_EQ(Zorv_StartUnit(source), 0);
    EXPECT_EQ(Zorv_SetPort(token, kIn, 1, -0.25), 0);  // creation-only: survives the start
    EXPECT_EQ(Zorv_SetPort(token, kRamp, 0, 2.0), 0);  // creation and start: reset by it
    EXPECT_EQ(Zorv_SetPortSignalType(token, kStartIn, 0, ZV_SIGNAL_RAMP_TIME), 0);
    RunTicks(1);
    ASSERT_EQ(PortValue(token, kRamp), RampAt44100(2.0f));
    ASSERT_EQ(Zorv_ConnectUnits(source, kOut, 0, token, kStartIn, 0), 0);

    EXPECT_EQ(Zorv_StartUnit(token), 0);
    RunTicks(1);
    ExpectPortValues(token, {
        {"connected start input reads its source", kStartIn, 0, 0.75f},
        {"output part 0", kOut, 0, 0.125f},
        {"output part 1", kOut, 1, 0.125f},
        {"RampTime", kRamp, 0, RampAt44100(1.0f)},
        {"In part 1 keeps its set value", kIn, 1, -0.25f},
        {"In part 0", kIn, 0, 0.5f},
    });
    for (float v : RecordOf<AllPortsUnit>(token)->out[1].zvo_Values) EXPECT_EQ(v, 0.125f);

    // The default waits in the part's own values, converted as unsigned (the
    // declared type), not as the ramp time now current.
    for (float v : InputOf(token, kStartIn)->zvi_Values) EXPECT_EQ(v, 0.25f);
    EXPECT_EQ(Zorv_DisconnectUnits(token, kStartIn, 0), 0);
    EXPECT_EQ(PortValue(token, kStartIn), 0.25f);
}

TEST_F(UnitKindsTest, DefaultsBeforeTheFirstStartSeeFrameRateZero) {
    ASSERT_EQ(gZorvFront.zvf_FrameRate, 0.0);
    const int32_t token = Create(kAllPortsType);
    // 2/0 is infinite, so every time is below it; the frame period is still 0,
    // so a filter frequency gives the coefficient 0 (a filter that passes
    // nothing through its lowpass until its frequency is set again).
    EXPECT_EQ(PortValue(token, kHalfLife), 1.0f);
    EXPECT_EQ(PortValue(token, kRamp), 1.0f);
    EXPECT_EQ(PortValue(token, kFilter), 0.0f);
    EXPECT_EQ(PortValue(token, kFrequency), 440.0f);
    EXPECT_EQ(PortValue(token, kIn), 0.5f);
}

TEST_F(UnitKindsTest, FailingInitReleasesTheUnit) {
    const int32_t bystander = Create(kCounterType);
    const int32_t objects = ZorvF_GetObjectCount();
    const int32_t slots = LiveSlots();
    EXPECT_EQ(Zorv_CreateUnit(kInitTermType, 0, -1), kInitFailure);
    EXPECT_EQ(gTermCalls, 1);  // term runs even though init failed
    EXPECT_EQ(ZorvF_GetObjectCount(), objects);
    EXPECT_EQ(LiveSlots(), slots);

    // A successful init receives the param; term waits for the final release.
    const int32_t token = Zorv_CreateUnit(kInitTermType, 0, 37);
    ASSERT_GT(token, 0);
    EXPECT_EQ(RecordOf<InitTermUnit>(token)->param, 37);
    EXPECT_EQ(gTermCalls, 1);
    EXPECT_EQ(ZorvF_GetObjectCount(), objects + 1);
    EXPECT_EQ(Zorv_Delete(token), 0);
    ReleaseDeleted(bystander);
    EXPECT_EQ(gTermCalls, 2);
    EXPECT_EQ(ZorvF_GetObjectCount(), objects);
}
