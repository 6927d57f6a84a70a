// The tick engine: 64 frames per tick in 8 blocks of 8, the line input, the
// stereo mix and its 16-bit frames, the run lists, stop requests, the sample
// trace and the load guard.
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "back/back.h"
#include "core/bridge.h"
#include "core/commands.h"
#include "core/front.h"
#include "core/memory.h"
#include "core/things.h"
#include "tests/support/engine.h"
#include "tests/support/fresh_process.h"
#include "units/unit.h"
#include "zorv.h"

namespace {

using zorv_test::CaptureStdout;
using zorv_test::CreateProbe;
using zorv_test::PostCommand;
using zorv_test::ProbeUnit;
using zorv_test::RunOneTick;

constexpr int kSamplesPerTick = 2 * ZORV_TICK_FRAMES;

// A unit kind that watches the tick from inside: at every block it records
// where the four block pointers stand, copies the input block it sees and
// adds its own per-block values into the mix. The record is zero-filled by
// the engine's allocator, so it holds only plain data.
constexpr int kSpyMaxBlocks = 16;
struct SpyUnit {
    ZorvUnit unit;
    int32_t blocks;
    ptrdiff_t mixLeftAt[kSpyMaxBlocks];
    ptrdiff_t mixRightAt[kSpyMaxBlocks];
    ptrdiff_t inputLeftAt[kSpyMaxBlocks];
    ptrdiff_t inputRightAt[kSpyMaxBlocks];
    float seenLeft[kSpyMaxBlocks * ZORV_BLOCK];
    float seenRight[kSpyMaxBlocks * ZORV_BLOCK];
    float addLeft[ZORV_BLOCKS_PER_TICK];   // added in block b of every tick
    float addRight[ZORV_BLOCKS_PER_TICK];
};

void ComputeSpy(ZorvUnit* unit) {
    auto* spy = reinterpret_cast<SpyUnit*>(unit);
    const int b = spy->blocks;
    if (b < kSpyMaxBlocks) {
        spy->mixLeftAt[b] = gZorvCompute.mixLeftBlock - gZorvBack.mixLeft;
        spy->mixRightAt[b] = gZorvCompute.mixRightBlock - gZorvBack.mixRight;
        spy->inputLeftAt[b] = gZorvCompute.inputLeftBlock - gZorvBack.inputLeft;
        spy->inputRightAt[b] = gZorvCompute.inputRightBlock - gZorvBack.inputRight;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            spy->seenLeft[b * ZORV_BLOCK + i] = gZorvCompute.inputLeftBlock[i];
            spy->seenRight[b * ZORV_BLOCK + i] = gZorvCompute.inputRightBlock[i];
        }
    }
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        gZorvCompute.mixLeftBlock[i] += spy->addLeft[b % ZORV_BLOCKS_PER_TICK];
        gZorvCompute.mixRightBlock[i] += spy->addRight[b % ZORV_BLOCKS_PER_TICK];
    }
    spy->blocks = b + 1;
}

ZorvUnitClass gSpyClass = {nullptr, 0x5E7A, sizeof(SpyUnit), 0, nullptr, nullptr, nullptr, &ComputeSpy};

SpyUnit* CreateSpy() {
    const int32_t token = ZorvF_CreateThing(sizeof(SpyUnit), ZORV_THING_UNIT);
    EXPECT_GT(token, 0);
    auto* spy = reinterpret_cast<SpyUnit*>(ZorvF_FindThing(token));
    spy->unit.zvu_Class = &gSpyClass;
    spy->unit.zvu_Compute = &ComputeSpy;
    spy->unit.zvu_Priority = 1;
    return spy;
}

// The load the tick engine reads before each block, set by the tests.
double gTestLoad = 0.0;
double TestLoad() { return gTestLoad; }

// A load that is high only in chosen blocks of a tick (bit b of the mask:
// block b reads 0.95).
uint32_t gHighLoadBlocks = 0;
int gLoadReads = 0;
double BlockPatternLoad() {
    const int block = gLoadReads++ % ZORV_BLOCKS_PER_TICK;
    return ((gHighLoadBlocks >> block) & 1u) != 0 ? 0.95 : 0.0;
}

class TickTest : public zorv_test::EngineTest {
protected:
    void TearDown() override {
        ZorvS_SetLoadSource(nullptr);
        EngineTest::TearDown();
    }

    // Starts a unit the way the exported start call does: a command for the
    // current tick, executed at the start of the next tick computed.
    static void Start(ZorvUnit* unit) {
        ASSERT_EQ(PostCommand(ZORV_CMD_START_UNIT, Zorv_GetTickCount(), unit), 0);
    }

    static bool OnRunList(ZorvUnit* unit, int priority) {
        ZorvNode* list = &gZorvCompute.runLists[priority];
        for (ZorvNode* n = list->next; n != list; n = n->next) {
            if (n == ZVU_Link(unit)) return true;
        }
        return false;
    }
};

std::vector<int16_t> Constant(int16_t value, int count) { return std::vector<int16_t>(count, value); }

// ---- Counts, silence and the mix --------------------------------------------

TEST_F(TickTest, SilentTicksAdvanceFrameAndTickCounts) {
    const int32_t frames = Zorv_GetFrameCount();
    const int32_t ticks = Zorv_GetTickCount();

    EXPECT_EQ(RunOneTick(), Constant(0, kSamplesPerTick));
    EXPECT_EQ(Zorv_GetFrameCount(), frames + 64);
    EXPECT_EQ(Zorv_GetTickCount(), ticks + 1);

    // Two ticks at a time: both halves of the buffer are written.
    std::vector<int16_t> two(2 * kSamplesPerTick, int16_t{0x5555});
    EXPECT_EQ(ZorvS_RunTicks(nullptr, two.data()), 0);
    EXPECT_EQ(two, Constant(0, 2 * kSamplesPerTick));
    EXPECT_EQ(Zorv_GetFrameCount(), frames + 3 * 64);
    EXPECT_EQ(Zorv_GetTickCount(), ticks + 3);
}

TEST_F(TickTest, MixValueBecomesEveryOutputSample) {
    struct Case {
        float value;
        int16_t sample;
    };
    const Case cases[] = {{1.0f, 32767}, {-1.0f, -32768}, {0.5f, 16384}, {-0.25f, -8192}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ProbeUnit* probe = CreateProbe();
        probe->mixValue = c.value;
        Start(&probe->unit);
        EXPECT_EQ(RunOneTick(), Constant(c.sample, kSamplesPerTick));
        ASSERT_EQ(PostCommand(ZORV_CMD_STOP_UNIT, Zorv_GetTickCount(), &probe->unit), 0);
        EXPECT_EQ(RunOneTick(), Constant(0, kSamplesPerTick)) << "a stopped unit adds nothing";
    }
}

TEST_F(TickTest, UnitsSumIntoTheMix) {
    ProbeUnit* a = CreateProbe();
    ProbeUnit* b = CreateProbe();
    a->mixValue = 0.25f;
    b->mixValue = 0.5f;
    Start(&a->unit);
    Start(&b->unit);
    EXPECT_EQ(RunOneTick(), Constant(24576, kSamplesPerTick));
    // The mix is cleared at every tick, not carried over.
    EXPECT_EQ(RunOneTick(), Constant(24576, kSamplesPerTick));
}

TEST_F(TickTest, BlockPointersStepThroughTheTickAndFramesAreInterleaved) {
    SpyUnit* spy = CreateSpy();
    for (int b = 0; b < ZORV_BLOCKS_PER_TICK; ++b) {
        spy->addLeft[b] = static_cast<float>(b + 1) / 16.0f;
        spy->addRight[b] = -static_cast<float>(b + 1) / 32.0f;
    }
    Start(&spy->unit);
    const std::vector<int16_t> out = RunOneTick();

    ASSERT_EQ(spy->blocks, ZORV_BLOCKS_PER_TICK);
    for (int b = 0; b < ZORV_BLOCKS_PER_TICK; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(spy->mixLeftAt[b], b * ZORV_BLOCK);
        EXPECT_EQ(spy->mixRightAt[b], b * ZORV_BLOCK);
        EXPECT_EQ(spy->inputLeftAt[b], b * ZORV_BLOCK);
        EXPECT_EQ(spy->inputRightAt[b], b * ZORV_BLOCK);
    }
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        const int b = i / ZORV_BLOCK;
        EXPECT_EQ(out[2 * i], 2048 * (b + 1)) << "left of frame " << i;
        EXPECT_EQ(out[2 * i + 1], -1024 * (b + 1)) << "right of frame " << i;
    }

    // The next tick starts again at the start of the buffers.
    RunOneTick();
    ASSERT_EQ(spy->blocks, 2 * ZORV_BLOCKS_PER_TICK);
    EXPECT_EQ(spy->mixLeftAt[8], 0);
    EXPECT_EQ(spy->inputRightAt[8], 0);
    EXPECT_EQ(spy->mixRightAt[15], 56);
}

// ---- Input ------------------------------------------------------------------

TEST_F(TickTest, InputSamplesAreScaledBySingleOverFullScale) {
    // Zero until the first tick with input: a fact of the freshly loaded
    // library, since the input buffers are never cleared.
    ZORV_IN_FRESH_PROCESS();
    RunOneTick();
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        ASSERT_EQ(gZorvBack.inputLeft[i], 0.0f);
        ASSERT_EQ(gZorvBack.inputRight[i], 0.0f);
    }

    const float scale = std::bit_cast<float>(uint32_t{0x38000100});
    std::vector<int16_t> in(kSamplesPerTick);
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        in[2 * i] = static_cast<int16_t>(i * 511 - 16000);
        in[2 * i + 1] = static_cast<int16_t>(12345 - i * 777);
    }
    in[0] = 32767;
    in[1] = -32768;
    in[2] = -32768;
    in[3] = 32767;
    RunOneTick(in.data());

    EXPECT_EQ(gZorvBack.inputLeft[0], 1.0f);
    EXPECT_EQ(static_cast<double>(gZorvBack.inputRight[0]), -1.000030517578125);
    EXPECT_EQ(static_cast<double>(gZorvBack.inputLeft[1]), -1.000030517578125);
    EXPECT_EQ(gZorvBack.inputRight[1], 1.0f);
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        EXPECT_EQ(gZorvBack.inputLeft[i], static_cast<float>(in[2 * i]) * scale) << "left " << i;
        EXPECT_EQ(gZorvBack.inputRight[i], static_cast<float>(in[2 * i + 1]) * scale) << "right " << i;
    }

    // A tick without input keeps the last input.
    const std::vector<float> left(gZorvBack.inputLeft, gZorvBack.inputLeft + ZORV_TICK_FRAMES);
    const std::vector<float> right(gZorvBack.inputRight, gZorvBack.inputRight + ZORV_TICK_FRAMES);
    RunOneTick();
    EXPECT_EQ(std::vector<float>(gZorvBack.inputLeft, gZorvBack.inputLeft + ZORV_TICK_FRAMES), left);
    EXPECT_EQ(std::vector<float>(gZorvBack.inputRight, gZorvBack.inputRight + ZORV_TICK_FRAMES), right);
}

TEST_F(TickTest, RunTicksFeedsEachTickItsOwnHalfOfTheBuffers) {
    SpyUnit* spy = CreateSpy();
    for (int b = 0; b < ZORV_BLOCKS_PER_TICK; ++b) spy->addLeft[b] = 0.5f;
    Start(&spy->unit);

    std::vector<int16_t> in(2 * kSamplesPerTick);
    for (int f = 0; f < 2 * ZORV_TICK_FRAMES; ++f) {
        in[2 * f] = static_cast<int16_t>(100 * f);
        in[2 * f + 1] = static_cast<int16_t>(-50 * f);
    }
    std::vector<int16_t> out(2 * kSamplesPerTick, int16_t{0x5555});
    const int32_t ticks = Zorv_GetTickCount();
    EXPECT_EQ(ZorvS_RunTicks(in.data(), out.data()), 0);
    EXPECT_EQ(Zorv_GetTickCount(), ticks + 2);

    // The spy copied the input of both ticks, frame by frame.
    ASSERT_EQ(spy->blocks, 2 * ZORV_BLOCKS_PER_TICK);
    const float scale = 1.0f / 32767.0f;
    for (int f = 0; f < 2 * ZORV_TICK_FRAMES; ++f) {
        EXPECT_EQ(spy->seenLeft[f], static_cast<float>(100 * f) * scale) << "frame " << f;
        EXPECT_EQ(spy->seenRight[f], static_cast<float>(-50 * f) * scale) << "frame " << f;
    }
    for (int f = 0; f < 2 * ZORV_TICK_FRAMES; ++f) {
        EXPECT_EQ(out[2 * f], 16384) << "frame " << f;
        EXPECT_EQ(out[2 * f + 1], 0) << "frame " << f;
    }

    // Without buffers both ticks still run their units.
    EXPECT_EQ(ZorvS_RunTicks(nullptr, nullptr), 0);
    EXPECT_EQ(Zorv_GetTickCount(), ticks + 4);
    EXPECT_EQ(spy->blocks, 4 * ZORV_BLOCKS_PER_TICK);
}

// ---- Running units ------------------------------------------------------------

TEST_F(TickTest, StartedUnitComputesEightBlocksInEveryTick) {
    ProbeUnit* probe = CreateProbe();
    Start(&probe->unit);
    EXPECT_EQ(probe->computed, 0) << "the command waits for the next tick";
    EXPECT_EQ(probe->unit.zvu_Running, ZVU_STOPPED);

    // Executed at the start of the tick, before any block: all 8 blocks run.
    RunOneTick();
    EXPECT_EQ(probe->computed, 8);
    EXPECT_EQ(probe->unit.zvu_Running, ZVU_RUNNING);
    EXPECT_TRUE(OnRunList(&probe->unit, 1));

    RunOneTick();
    RunOneTick();
    EXPECT_EQ(probe->computed, 24);
}

TEST_F(TickTest, TickWithoutOutputStillRunsUnitsAndAdvancesCounts) {
    ProbeUnit* probe = CreateProbe();
    probe->mixValue = 0.5f;
    Start(&probe->unit);
    const int32_t frames = Zorv_GetFrameCount();
    const int32_t ticks = Zorv_GetTickCount();

    EXPECT_EQ(ZorvS_Tick(nullptr, nullptr), 0);
    EXPECT_EQ(probe->computed, 8);
    EXPECT_EQ(Zorv_GetTickCount(), ticks + 1);
    EXPECT_EQ(Zorv_GetFrameCount(), frames + 64);

    // The mix was still computed; only the conversion was left out.
    EXPECT_EQ(gZorvBack.mixLeft[63], 0.5f);
    EXPECT_EQ(gZorvBack.mixRight[0], 0.5f);
}

TEST_F(TickTest, RunListsRunByPriorityThenStartOrder) {
    std::vector<int> order;
    struct Member {
        int tag;
        uint8_t priority;
    };
    const Member members[] = {{1, 0}, {2, 2}, {3, 1}, {4, 2}, {5, 0}, {6, 1}};
    for (const Member& m : members) {
        ProbeUnit* probe = CreateProbe(m.tag, &order);
        probe->unit.zvu_Priority = m.priority;
        Start(&probe->unit);
    }
    RunOneTick();

    const std::vector<int> oneBlock = {2, 4, 3, 6, 1, 5};
    std::vector<int> expected;
    for (int b = 0; b < ZORV_BLOCKS_PER_TICK; ++b) expected.insert(expected.end(), oneBlock.begin(), oneBlock.end());
    EXPECT_EQ(order, expected);
}

TEST_F(TickTest, StopRequestTakesEffectAtTheEndOfTheTick) {
    std::vector<int> order;
    ProbeUnit* stopping = CreateProbe(1, &order);
    stopping->mixValue = 0.5f;
    stopping->stopAfter = 3;
    ProbeUnit* staying = CreateProbe(2, &order);
    Start(&stopping->unit);
    Start(&staying->unit);

    // Still computed in the blocks after its request, so the whole tick sounds.
    EXPECT_EQ(RunOneTick(), Constant(16384, kSamplesPerTick));
    EXPECT_EQ(stopping->computed, 8);
    EXPECT_EQ(stopping->unit.zvu_Running, ZVU_STOPPED);
    EXPECT_EQ(stopping->unit.zvu_Flags & ZVU_FLAG_STOP_REQUESTED, 0) << "the request is cleared";
    EXPECT_FALSE(OnRunList(&stopping->unit, 1));
    EXPECT_TRUE(OnRunList(&staying->unit, 1));

    order.clear();
    EXPECT_EQ(RunOneTick(), Constant(0, kSamplesPerTick));
    EXPECT_EQ(stopping->computed, 8);
    EXPECT_EQ(staying->computed, 16);
    EXPECT_EQ(order, std::vector<int>(8, 2));
}

// A circuit built by hand: a portless unit computing its members, each member
// held by one reference of the circuit.
ZorvCircuit* CreateCircuit() {
    const int32_t token = ZorvF_CreateThing(sizeof(ZorvCircuit), ZORV_THING_UNIT);
    EXPECT_GT(token, 0);
    auto* circuit = reinterpret_cast<ZorvCircuit*>(ZorvF_FindThing(token));
    circuit->zvu_Unit.zvu_IsCircuit = 1;
    circuit->zvu_Unit.zvu_Class = &gZorvCircuitClass;
    circuit->zvu_Unit.zvu_Compute = &ZVU_ComputeCircuit;
    circuit->zvu_Unit.zvu_Priority = 1;
    ZorvL_Init(&circuit->zvu_Members);
    return circuit;
}

void AddMember(ZorvCircuit* circuit, ZorvUnit* member) {
    ZorvL_InsertBefore(&circuit->zvu_Members, ZVU_Link(member));
    member->zvu_Circuit = &circuit->zvu_Unit;
    ZorvF_TakeReference(&member->zvu_Thing);
}

void RemoveMember(ZorvUnit* member) {
    ZorvL_Remove(ZVU_Link(member));
    member->zvu_Circuit = nullptr;
    ZorvF_DropReference(&member->zvu_Thing);
}

TEST_F(TickTest, StopRequestOfANestedMemberStopsTheOutermostCircuit) {
    ZorvCircuit* outer = CreateCircuit();
    ZorvCircuit* inner = CreateCircuit();
    ProbeUnit* member = CreateProbe();
    member->mixValue = 0.25f;
    AddMember(inner, &member->unit);
    AddMember(outer, &inner->zvu_Unit);
    Start(&outer->zvu_Unit);

    EXPECT_EQ(RunOneTick(), Constant(8192, kSamplesPerTick));
    EXPECT_EQ(member->computed, 8) << "the circuit computes its members";

    ZVU_RequestStop(&member->unit);
    EXPECT_EQ(outer->zvu_Unit.zvu_Flags & ZVU_FLAG_STOP_REQUESTED, ZVU_FLAG_STOP_REQUESTED);
    EXPECT_EQ(inner->zvu_Unit.zvu_Flags & ZVU_FLAG_STOP_REQUESTED, 0);
    EXPECT_EQ(member->unit.zvu_Flags & ZVU_FLAG_STOP_REQUESTED, 0);

    EXPECT_EQ(RunOneTick(), Constant(8192, kSamplesPerTick));
    EXPECT_EQ(member->computed, 16);
    EXPECT_EQ(outer->zvu_Unit.zvu_Running, ZVU_STOPPED);
    EXPECT_EQ(outer->zvu_Unit.zvu_Flags & ZVU_FLAG_STOP_REQUESTED, 0);
    EXPECT_TRUE(ZorvL_IsEmpty(&gZorvCompute.runLists[1]));

    EXPECT_EQ(RunOneTick(), Constant(0, kSamplesPerTick));
    EXPECT_EQ(member->computed, 16);

    // Take the circuits apart so every record goes back through its
    // references at termination.
    RemoveMember(&inner->zvu_Unit);
    RemoveMember(&member->unit);
}

// ---- Sample trace -------------------------------------------------------------

std::string Bar(int stars) { return std::string(stars, '*') + std::string(32 - stars, '.'); }

TEST(TickTraceSample, PrintsValueAndBarForEachSample) {
    struct Case {
        float x;
        const char* hex;  // the value's 8 columns
        int stars;
    };
    const Case cases[] = {
        {0.0f, "       0", 16},
        {0.5f, "    4000", 24},
        {0.75f, "    6000", 28},
        {0.99999f, "    7fff", 31},
        {1.0f / 32768.0f, "       1", 16},
        {-1.0f / 32768.0f, "ffffffff", 15},
        {-0.00001f, "       0", 16},  // truncated toward zero, not down
        {-0.5f, "ffffc000", 8},
        {-1.0f, "ffff8000", 0},
        {1.0f, "ffff8000", 0},        // 32768 wraps to -32768
        {1.5f, "ffffc000", 8},
        {2.0f, "       0", 16},
        {-1.5f, "    4000", 24},
        {std::numeric_limits<float>::quiet_NaN(), "       0", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const std::string text = CaptureStdout([&] { ZorvS_TraceSample(c.x); });
        EXPECT_EQ(text, std::string(" 0x") + c.hex + " : " + Bar(c.stars));
    }
}

std::string TraceLine(int counter, const char* leftHex, int leftStars, const char* rightHex, int rightStars) {
    char head[32];
    std::snprintf(head, sizeof head, "%8d: ", counter);
    return std::string(head) + " 0x" + leftHex + " : " + Bar(leftStars) + " 0x" + rightHex + " : " +
           Bar(rightStars) + "\n";
}

TEST_F(TickTest, SampleTracePrintsOneNumberedLinePerOutputFrame) {
    // The line counter counts every traced frame since the library was
    // loaded, so its values are known only in a fresh process.
    ZORV_IN_FRESH_PROCESS();
    ASSERT_EQ(Zorv_Start(ZORV_START_SAMPLE_TRACE, 44100.0), 0);
    ASSERT_NE(gZorvFront.zvf_StartFlags & ZORV_START_TRACE_FLAG, 0);
    SpyUnit* spy = CreateSpy();
    for (int b = 0; b < ZORV_BLOCKS_PER_TICK; ++b) {
        spy->addLeft[b] = 0.5f;
        spy->addRight[b] = 1.0f;
    }
    Start(&spy->unit);

    std::vector<int16_t> out;
    const std::string first = CaptureStdout([&] { out = RunOneTick(); });
    std::string expected;
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) expected += TraceLine(i, "    4000", 24, "ffff8000", 0);
    EXPECT_EQ(first, expected);
    // The trace shows the mix; the frames are still converted with clamping.
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        ASSERT_EQ(out[2 * i], 16384);
        ASSERT_EQ(out[2 * i + 1], 32767);
    }

    // Without output nothing is printed and the counter stays.
    const int32_t ticks = Zorv_GetTickCount();
    const std::string silent = CaptureStdout([] { ZorvS_Tick(nullptr, nullptr); });
    EXPECT_EQ(silent, "");
    EXPECT_EQ(Zorv_GetTickCount(), ticks + 1);
    EXPECT_EQ(spy->blocks, 2 * ZORV_BLOCKS_PER_TICK);

    const std::string second = CaptureStdout([] { RunOneTick(); });
    expected.clear();
    for (int i = 64; i < 128; ++i) expected += TraceLine(i, "    4000", 24, "ffff8000", 0);
    EXPECT_EQ(second, expected);

    // Neither termination nor a new initialisation resets the counter.
    ASSERT_EQ(Zorv_Terminate(), 0);
    ASSERT_EQ(Zorv_Initialize(), 0);
    ASSERT_EQ(Zorv_Start(ZORV_START_SAMPLE_TRACE, 44100.0), 0);
    const std::string afterRestart = CaptureStdout([] { RunOneTick(); });
    expected.clear();
    for (int i = 128; i < 192; ++i) expected += TraceLine(i, "       0", 16, "       0", 16);
    EXPECT_EQ(afterRestart, expected);
}

TEST_F(TickTest, NoTraceWithoutTheStartFlag) {
    ASSERT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    ProbeUnit* probe = CreateProbe();
    probe->mixValue = 0.5f;
    Start(&probe->unit);
    EXPECT_EQ(CaptureStdout([] { RunOneTick(); }), "");
}

// ---- Load guard ---------------------------------------------------------------

TEST_F(TickTest, LoadAtOrAboveTheLimitSkipsEveryBlock) {
    struct Case {
        double load;
        bool computed;
    };
    const Case cases[] = {{0.95, false}, {0.9, false}, {static_cast<double>(0.9f), false}, {0.89, true}, {0.0, true}};
    ProbeUnit* probe = CreateProbe();
    probe->mixValue = 1.0f;
    Start(&probe->unit);
    ZorvS_SetLoadSource(&TestLoad);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.load);
        gTestLoad = c.load;
        const int32_t computed = probe->computed;
        const int32_t frames = Zorv_GetFrameCount();
        const int32_t ticks = Zorv_GetTickCount();
        EXPECT_EQ(RunOneTick(), Constant(c.computed ? 32767 : 0, kSamplesPerTick));
        EXPECT_EQ(probe->computed, computed + (c.computed ? 8 : 0));
        EXPECT_EQ(Zorv_GetFrameCount(), frames + 64);
        EXPECT_EQ(Zorv_GetTickCount(), ticks + 1);
    }
    // Back to the audio library's load, which is 0 without a stream.
    ZorvS_SetLoadSource(nullptr);
    const int32_t computed = probe->computed;
    EXPECT_EQ(RunOneTick(), Constant(32767, kSamplesPerTick));
    EXPECT_EQ(probe->computed, computed + 8);
}

TEST_F(TickTest, LoadIsReadBeforeEachBlock) {
    ProbeUnit* probe = CreateProbe();
    probe->mixValue = 1.0f;
    Start(&probe->unit);
    gLoadReads = 0;
    gHighLoadBlocks = (1u << 2) | (1u << 5);
    ZorvS_SetLoadSource(&BlockPatternLoad);

    const std::vector<int16_t> out = RunOneTick();
    EXPECT_EQ(gLoadReads, ZORV_BLOCKS_PER_TICK);
    EXPECT_EQ(probe->computed, 6);
    for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
        const int b = i / ZORV_BLOCK;
        const int16_t sample = (b == 2 || b == 5) ? 0 : 32767;
        EXPECT_EQ(out[2 * i], sample) << "frame " << i;
        EXPECT_EQ(out[2 * i + 1], sample) << "frame " << i;
    }
}

// ---- The back never touches the heap ---------------------------------------------

TEST_F(TickTest, TicksNeverAllocateOrFree) {
    ProbeUnit* probes[6];
    for (int i = 0; i < 6; ++i) {
        probes[i] = CreateProbe(i);
        probes[i]->mixValue = 0.125f;
        probes[i]->unit.zvu_Priority = static_cast<uint8_t>(i % 3);
    }
    probes[4]->stopAfter = 13;
    const int32_t heapUses = ZorvS_BackHeapUses();

    auto tickKeepingAllocations = [](const int16_t* in) {
        const int32_t allocations = gZorvFront.zvf_AllocCount;
        std::vector<int16_t> out(2 * kSamplesPerTick);
        ZorvS_RunTicks(in, out.data());
        EXPECT_EQ(gZorvFront.zvf_AllocCount, allocations);
    };

    std::vector<int16_t> in(2 * kSamplesPerTick, int16_t{1000});
    for (ProbeUnit* p : probes) Start(&p->unit);
    tickKeepingAllocations(in.data());
    for (int round = 0; round < 20; ++round) {
        // Stops, restarts and later commands, all executed on the back.
        ProbeUnit* target = probes[round % 6];
        ASSERT_EQ(PostCommand(ZORV_CMD_STOP_UNIT, Zorv_GetTickCount(), &target->unit), 0);
        ASSERT_EQ(PostCommand(ZORV_CMD_START_UNIT, Zorv_GetTickCount() + 1, &target->unit), 0);
        ASSERT_EQ(PostCommand(9, Zorv_GetTickCount() + 300, &probes[5]->unit), 0);
        tickKeepingAllocations(round % 2 == 0 ? in.data() : nullptr);
    }

    // The last reference of a running unit is released on the back: the
    // record is handed to the front, not freed.
    ProbeUnit* doomed = probes[0];
    ASSERT_EQ(doomed->unit.zvu_Running, ZVU_RUNNING);
    ASSERT_EQ(ZorvF_DeleteThing(&doomed->unit.zvu_Thing), 0);
    tickKeepingAllocations(nullptr);
    EXPECT_EQ(ZorvR_ReturnKindOf(&doomed->unit.zvu_Thing.zvt_Link), ZORV_RETURN_THING);
    EXPECT_FALSE(OnRunList(&doomed->unit, 0));

    for (int round = 0; round < 200; ++round) tickKeepingAllocations(nullptr);
    EXPECT_GT(probes[1]->computed, 3000);
    EXPECT_EQ(ZorvS_BackHeapUses(), heapUses);
}

}  // namespace
