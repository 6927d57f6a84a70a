// A call that cannot post to the back changes nothing. 1024 posts since the
// last tick fill the FIFO; while the real-time stream stalls (made up here:
// ticks "run" elsewhere and the wait for room gives up) every call that
// posts fails with -80 and leaves tokens, references, pools and allocations
// as they were, so the same call succeeds once the stall is over and the
// final stop finds nothing left. (tests/realtime has the stall of a real
// server.) Started in non-real-time mode, without the stall, the posting
// call drains the full FIFO itself and succeeds.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "core/front.h"
#include "core/ringlist.h"
#include "core/things.h"
#include "host/host.h"
#include "tests/support/engine.h"
#include "zorv.h"

namespace {

// The things each call works on.
struct Patch {
    int32_t player;    // a mono sample player: a unit with a data queue
    int32_t sample;
    int32_t envelope;
    int32_t table;
    int32_t circuit;   // holds the member below
    int32_t member;
};

// Everything a failed call must leave as it was.
struct State {
    int32_t allocations;
    int32_t things;
    int32_t fifoWrite;
    int32_t freeCommands;
    int32_t freeSegments;
    std::vector<int32_t> refsTaken;  // of every thing of the patch, in order
    bool operator==(const State&) const = default;
};

void PrintTo(const State& s, std::ostream* os) {
    *os << "{allocations " << s.allocations << ", things " << s.things << ", fifo " << s.fifoWrite << ", commands "
        << s.freeCommands << ", segments " << s.freeSegments << ", refs";
    for (int32_t r : s.refsTaken) *os << " " << r;
    *os << "}";
}

std::vector<int32_t> Tokens(const Patch& p) {
    return {p.player, p.sample, p.envelope, p.table, p.circuit, p.member};
}

State Take(const Patch& p) {
    State s{gZorvFront.zvf_AllocCount, gZorvFront.zvf_ThingCount, gZorvFront.zvf_Fifo.writeIndex,
            ZorvL_Count(&gZorvFront.zvf_FreeCommands), ZorvL_Count(&gZorvFront.zvf_FreeSegments), {}};
    for (int32_t token : Tokens(p)) {
        ZorvThing* thing = ZorvF_FindThing(token);
        s.refsTaken.push_back(thing == nullptr ? -1 : ZorvF_RefsTaken(thing));
    }
    return s;
}

Patch Build() {
    Patch p{};
    p.player = Zorv_CreateUnit(ZORV_UNIT_PLAYER_SAMPLE_MONO, 0, 0);
    p.sample = Zorv_CreateSample(16, 1);
    p.envelope = Zorv_CreateEnvelope(4);
    p.table = Zorv_CreateTable(8);
    p.member = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
    p.circuit = Zorv_CreateCircuit(&p.member, 1, 0);
    for (int32_t token : Tokens(p)) EXPECT_GT(token, 0);
    EXPECT_EQ(Zorv_UseTable(Zorv_CreateUnit(ZORV_UNIT_WAVE_TABLE, 0, 0), ZORV_PORT_TABLE, 0, p.table), 0);
    return p;
}

// 1024 posts since the last tick; they take every node the pool had.
void FillFifo(const Patch& p) {
    for (int i = 0; i < ZORV_FIFO_SIZE; ++i) {
        ASSERT_EQ(Zorv_SetPort(p.player, ZORV_PORT_AMPLITUDE, 0, 0.5), 0) << "post " << i;
    }
}

struct Call {
    const char* name;
    std::function<int32_t(const Patch&)> call;
};

const int32_t kLater = 1 << 30;  // a tick far ahead, so that nothing runs

std::vector<Call> Calls() {
    return {
        {"delete a unit", [](const Patch& p) { return Zorv_Delete(p.player); }},
        {"delete a sample", [](const Patch& p) { return Zorv_Delete(p.sample); }},
        {"delete an envelope", [](const Patch& p) { return Zorv_Delete(p.envelope); }},
        {"delete an attached table", [](const Patch& p) { return Zorv_Delete(p.table); }},
        {"delete a circuit", [](const Patch& p) { return Zorv_Delete(p.circuit); }},
        {"delete a circuit member", [](const Patch& p) { return Zorv_Delete(p.member); }},
        {"set port", [](const Patch& p) { return Zorv_SetPort(p.player, ZORV_PORT_AMPLITUDE, 0, 0.25); }},
        {"set port at", [](const Patch& p) { return Zorv_SetPortAt(kLater, p.player, ZORV_PORT_AMPLITUDE, 0, 0.25); }},
        {"start", [](const Patch& p) { return Zorv_StartUnit(p.player); }},
        {"start at", [](const Patch& p) { return Zorv_StartUnitAt(kLater, p.player); }},
        {"start a circuit", [](const Patch& p) { return Zorv_StartUnit(p.circuit); }},
        {"stop", [](const Patch& p) { return Zorv_StopUnit(p.player); }},
        {"stop at", [](const Patch& p) { return Zorv_StopUnitAt(kLater, p.player); }},
        {"queue", [](const Patch& p) { return Zorv_QueueData(p.player, ZORV_PORT_DATA_QUEUE, p.sample, 0, 16, 0); }},
        {"queue at",
         [](const Patch& p) {
             return Zorv_QueueDataAt(kLater, p.player, ZORV_PORT_DATA_QUEUE, p.sample, 2, 5, ZORV_QUEUE_LOOP);
         }},
        {"clear", [](const Patch& p) { return Zorv_ClearDataQueue(p.player, ZORV_PORT_DATA_QUEUE); }},
        {"clear at", [](const Patch& p) { return Zorv_ClearDataQueueAt(kLater, p.player, ZORV_PORT_DATA_QUEUE); }},
    };
}

TEST(FailedPost, ChangesNothingAndTheSameCallSucceedsAfterTheStall) {
    for (const Call& c : Calls()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Zorv_StartEngine(ZORV_START_NON_REAL_TIME, 44100.0), 0);
        const Patch patch = Build();
        FillFifo(patch);
        const State full = Take(patch);
        {
            zorv_test::StalledStream stall;
            EXPECT_EQ(c.call(patch), ZORV_ERR_HOST_MUTEX);
            EXPECT_EQ(Take(patch), full);
            EXPECT_EQ(c.call(patch), ZORV_ERR_HOST_MUTEX) << "a second failure also changes nothing";
            EXPECT_EQ(Take(patch), full);
        }
        EXPECT_EQ(c.call(patch), 0) << "drains the FIFO itself";
        ASSERT_EQ(Zorv_SleepForTicks(1), 0);
        EXPECT_EQ(Zorv_StopEngine(), 0) << "allocations left";
        EXPECT_EQ(gZorvFront.zvf_ThingCount, 0);
    }
}

// The failed delete leaves the token naming its thing; deleting it later
// gives the thing to the back like any delete, and the record is freed.
TEST(FailedPost, AFailedDeleteKeepsTheTokenAndAReleaseCanFollow) {
    ASSERT_EQ(Zorv_StartEngine(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    const Patch patch = Build();
    FillFifo(patch);
    const int32_t things = gZorvFront.zvf_ThingCount;
    {
        zorv_test::StalledStream stall;
        ASSERT_EQ(Zorv_Delete(patch.sample), ZORV_ERR_HOST_MUTEX);
    }
    ZorvThing* sample = ZorvF_FindThing(patch.sample);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->zvt_Token, patch.sample);
    EXPECT_EQ(Zorv_WriteSample(patch.sample, 0, std::vector<int16_t>(16, 7).data(), 16), 0) << "still usable";

    ASSERT_EQ(Zorv_SleepForTicks(1), 0);
    ASSERT_EQ(Zorv_Delete(patch.sample), 0);
    EXPECT_EQ(ZorvF_FindThing(patch.sample), nullptr);
    // A command returned after the released record lets the front take it.
    ASSERT_EQ(Zorv_SetPort(patch.player, ZORV_PORT_AMPLITUDE, 0, 0.25), 0);
    ASSERT_EQ(Zorv_SleepForTicks(1), 0);
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);  // collects the returned records
    EXPECT_EQ(gZorvFront.zvf_ThingCount, things - 1);
    EXPECT_EQ(Zorv_StopEngine(), 0);
}

}  // namespace

namespace {
// The FIFO filled through the bridge itself, by releases of a thing held
// for them, so that no call frame collects from the back meanwhile.
void FillFifoWithoutCollecting(int32_t holder) {
    ASSERT_EQ(ZVHost_Lock(), 0);
    ZorvThing* thing = ZorvF_FindThing(holder);
    for (int i = 0; i < ZORV_FIFO_SIZE; ++i) {
        ZorvF_TakeReference(thing);
        ASSERT_EQ(ZorvF_PostToBack(ZORV_MSG_RELEASE, thing), 0);
    }
    ASSERT_EQ(ZVHost_Unlock(), 0);
}
}  // namespace

// A thing the back has let go of is freed by the next call frame through the
// back (its memory goes round once more, since a compute of the tick in
// progress may still hold a pointer to it). When that post fails, because
// the stream stalls with the FIFO full, the record must not be freed: it
// waits, and a later call posts it once there is room.
TEST(FailedPost, AThingWhoseRetirementCannotBePostedWaitsForALaterCall) {
    ASSERT_EQ(Zorv_StartEngine(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    const int32_t holder = Zorv_CreateSample(4, 1);
    const int32_t sample = Zorv_CreateSample(16, 1);
    const int32_t unit = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
    ASSERT_GT(holder, 0);
    ASSERT_GT(sample, 0);
    ASSERT_GT(unit, 0);
    ASSERT_EQ(Zorv_SetPort(unit, ZORV_PORT_AMPLITUDE, 0, 0.5), 0);  // the bridge's first dummy goes
    ASSERT_EQ(Zorv_SleepForTicks(1), 0);
    ASSERT_EQ(Zorv_CheckEngineErrors(), 0);
    ASSERT_EQ(Zorv_Delete(sample), 0);
    ASSERT_EQ(Zorv_SetPort(unit, ZORV_PORT_AMPLITUDE, 0, 0.5), 0);  // returned behind the sample
    ASSERT_EQ(Zorv_SleepForTicks(1), 0);  // the back releases the sample and hands it back
    FillFifoWithoutCollecting(holder);
    const int32_t allocations = gZorvFront.zvf_AllocCount;
    {
        zorv_test::StalledStream stall;
        EXPECT_EQ(Zorv_CheckEngineErrors(), 0);  // collects the sample; its retirement cannot be posted
        EXPECT_EQ(gZorvFront.zvf_AllocCount, allocations) << "the record the back may reach stays";
        EXPECT_EQ(ZorvL_Count(&gZorvFront.zvf_Retiring), 1);
        EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
        EXPECT_EQ(ZorvL_Count(&gZorvFront.zvf_Retiring), 1) << "still no room";
    }
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);  // drains the FIFO and posts the retirement
    EXPECT_EQ(ZorvL_Count(&gZorvFront.zvf_Retiring), 0);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, allocations) << "the back has not handed it back yet";
    ASSERT_EQ(Zorv_SetPort(unit, ZORV_PORT_AMPLITUDE, 0, 0.25), 0);
    ASSERT_EQ(Zorv_SleepForTicks(1), 0);
    EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
    EXPECT_LT(gZorvFront.zvf_AllocCount, allocations) << "freed once the back handed it back";
    EXPECT_EQ(Zorv_StopEngine(), 0);
}
