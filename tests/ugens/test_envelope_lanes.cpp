// The envelope player in vector lanes against its one-unit compute on the
// scalar path, bit for bit: every output frame, progress, increment, level,
// start and target, the queue's position and counts and the stop requests
// after every block. Segments of many lengths (none, under two frames, a
// few, hundreds), durations that are not numbers, values beyond single
// precision and not numbers; segments looped, stopping at their end,
// queued and cleared between ticks; rates varied frame by frame or
// repeated (0, negative, 2 and more, infinite, not a number), a rate read
// from a later player and from the unit's own output, an amplitude from an
// earlier player; units stopped by their data and started again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "back/back.h"
#include "core/things.h"
#include "data/data.h"
#include "tests/support/same_bits.h"
#include "tests/support/units.h"
#include "ugens/players.h"
#include "ugens/simd.h"
#include "zorv.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kPlayers = 37;
constexpr int kBlocks = 640;
constexpr int kEnvelopeFrames = 64;

// Bits, every value that is not a number as one.
const auto Bits = zorv_test::BitsNanAsOne;

struct Patch {
    int32_t envelope;
    std::vector<int32_t> players;
};

// Durations in seconds at 44100 frames per second: jumps (0, negative, not
// a number, under two frames), a few frames, tens and hundreds of frames.
double DrawDuration(std::mt19937& random) {
    static const double kEdges[] = {0.0, -1.0, std::nan(""), 1e-5, 4.5e-5, 1e-4, 2.3e-4, 1e300};
    if (random() % 4 == 0) return kEdges[random() % std::size(kEdges)];
    return 0.0005 + 0.02 * static_cast<double>(random() >> 8) * 0x1p-24;
}

double DrawValue(std::mt19937& random) {
    static const double kEdges[] = {0.0, -0.0, 1.0, -1.0, 1e40, std::nan(""), 3e-39};
    if (random() % 12 == 0) return kEdges[random() % std::size(kEdges)];
    return 2.0 * static_cast<double>(random() >> 8) * 0x1p-24 - 1.0;
}

float DrawRate(std::mt19937& random) {
    static const float kEdges[] = {0.0f, -0.0f, -1.0f, 2.0f, 2.5f, 3.0f, 40.0f, kInf, -kInf, kNaN, 0.5f, 1e-30f};
    if (random() % 6 == 0) return kEdges[random() % std::size(kEdges)];
    return random() % 2 == 0 ? 1.0f : 0.25f + 1.5f * static_cast<float>(random() >> 8) * 0x1p-24f;
}

// Segments that stop their unit only where `mayStop`: the first ones let
// every player run into the first batches.
void QueueSome(int32_t player, int32_t envelope, std::mt19937& random, bool mayStop = true) {
    zorv_test::QueueSomeOf(player, envelope, kEnvelopeFrames, random, 4, mayStop);
}

Patch Build(std::mt19937& random) {
    Patch patch{};
    std::vector<double> frames(2 * kEnvelopeFrames);
    for (int f = 0; f < kEnvelopeFrames; ++f) {
        frames[2 * f] = DrawDuration(random);
        frames[2 * f + 1] = DrawValue(random);
    }
    patch.envelope = Zorv_CreateEnvelope(kEnvelopeFrames);
    EXPECT_EQ(Zorv_WriteEnvelope(patch.envelope, 0, frames.data(), kEnvelopeFrames), 0);
    for (int k = 0; k < kPlayers; ++k) {
        const int32_t player = zorv_test::Create(ZORV_UNIT_PLAYER_ENVELOPE);
        patch.players.push_back(player);
        // A few players stay idle, holding their level.
        if (k % 11 != 4) QueueSome(player, patch.envelope, random, false);
        if (k % 3 == 0) QueueSome(player, patch.envelope, random);
        EXPECT_EQ(Zorv_StartUnit(player), 0);
    }
    const std::vector<int32_t>& p = patch.players;
    zorv_test::Connect(p[10], ZORV_PORT_OUTPUT, p[3], ZORV_PORT_RATE);       // a later member's output
    zorv_test::Connect(p[2], ZORV_PORT_OUTPUT, p[12], ZORV_PORT_AMPLITUDE);  // an earlier one's
    zorv_test::Connect(p[20], ZORV_PORT_OUTPUT, p[20], ZORV_PORT_RATE);      // its own
    return patch;
}

// Between blocks: rates and amplitudes fed to most players (a third of
// them keep rate 1); every 16 blocks a tick with segments queued and
// cleared and the stopped players started again.
void Change(const Patch& patch, int block, std::mt19937& random) {
    for (size_t k = 0; k < patch.players.size(); ++k) {
        if (k == 3 || k == 20 || k % 3 == 1) continue;  // connected, or at rate 1
        zorv_test::Block rate{};
        const bool repeated = random() % 3 != 0;
        for (int i = 0; i < ZORV_BLOCK; ++i) rate[i] = repeated && i > 0 ? rate[0] : DrawRate(random);
        zorv_test::Feed(patch.players[k], ZORV_PORT_RATE, rate);
        if (random() % 8 == 0 && k != 12) {
            zorv_test::Feed(patch.players[k], ZORV_PORT_AMPLITUDE,
                            zorv_test::Constant(static_cast<float>(random() >> 8) * 0x1p-23f - 1.0f));
        }
    }
    if (block % 16 != 15) return;
    for (int n = 0; n < 6; ++n) QueueSome(patch.players[random() % kPlayers], patch.envelope, random);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(Zorv_StartUnit(patch.players[random() % kPlayers]), 0);
}

void Trace(std::vector<uint32_t>& trace, int32_t token, int32_t envelope) {
    auto* self = reinterpret_cast<PlayerEnvelopeUnit*>(zorv_test::UnitOf(token));
    for (float v : self->output.zvo_Values) trace.push_back(Bits(v));
    for (float v : {self->progress, self->increment, self->level, self->start, self->target}) {
        trace.push_back(Bits(v));
    }
    const uint8_t* data = reinterpret_cast<ZorvDataThing*>(ZorvF_FindThing(envelope))->zvs_Data;
    const ZorvQueuePort& q = self->queue;
    trace.push_back(q.zvqp_Position == nullptr ? 0xFFFFFFFFu : static_cast<uint32_t>(q.zvqp_Position - data));
    trace.push_back(static_cast<uint32_t>(q.zvqp_FramesLeft));
    trace.push_back(static_cast<uint32_t>(q.zvqp_FrameCount));
    trace.push_back(q.zvqp_Flags);
    trace.push_back(self->unit.zvu_Flags & ZVU_FLAG_STOP_REQUESTED);
}

constexpr size_t kPerUnit = ZORV_BLOCK + 10;

struct Render {
    std::vector<uint32_t> trace;
    std::vector<int> batches;
};

Render RenderPlayers(ZVU_SimdPath path) {
    Render render;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    std::mt19937 random(2029);
    const Patch patch = Build(random);
    ZorvS_Tick(nullptr, nullptr);  // the starts and queues take effect
    for (int block = 0; block < kBlocks; ++block) {
        Change(patch, block, random);
        if (block % 16 == 15) {
            ZorvS_Tick(nullptr, nullptr);
        } else {
            ZorvS_RunUnitList(&gZorvCompute.runLists[1]);
        }
        if (block == 0) render.batches = zorv_test::BatchSizes(patch.players);
        for (int32_t player : patch.players) Trace(render.trace, player, patch.envelope);
    }
    EXPECT_EQ(Zorv_Terminate(), 0);
    return render;
}

std::string FirstDifference(const std::vector<uint32_t>& want, const std::vector<uint32_t>& got) {
    constexpr size_t kPerBlock = kPlayers * kPerUnit;
    if (want.size() != got.size()) return "lengths differ";
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] == got[i]) continue;
        const size_t at = i % kPerBlock;
        return "block " + std::to_string(i / kPerBlock) + ", player " + std::to_string(at / kPerUnit) + " value " +
               std::to_string(at % kPerUnit) +
               " (8 progress, 9 increment, 10 level, 11 start, 12 target, 13 position, 14 left, 15 count, 16 flags, "
               "17 stop): " +
               std::to_string(got[i]) + ", not " + std::to_string(want[i]);
    }
    return "";
}

// How often the trace shows a segment begun (the queue moved) within a
// block, and a player resting (its envelope put back after a value that is
// not finite): the patch must reach both, or the lanes' fallbacks go
// untested.
struct Reached {
    int moved = 0;
    int rested = 0;
};
Reached Count(const std::vector<uint32_t>& trace) {
    Reached reached;
    const size_t perBlock = kPlayers * kPerUnit;
    for (size_t b = 1; b * perBlock < trace.size(); ++b) {
        for (size_t u = 0; u < kPlayers; ++u) {
            const size_t now = b * perBlock + u * kPerUnit;
            const size_t before = now - perBlock;
            if (trace[now + 13] != trace[before + 13]) ++reached.moved;
            if (trace[now + 8] == 0 && trace[now + 11] == 0 && trace[now + 12] == 0 && trace[now + 10] == 0 &&
                trace[before + 12] != 0 && trace[before + 12] != 0x80000000u) {
                ++reached.rested;
            }
        }
    }
    return reached;
}

class EnvelopeLanes : public zorv_test::PathTest {};

// The players must have formed full batches of 16 (two vectors of eight
// units, or four of four).
TEST_P(EnvelopeLanes, EnvelopePlayersMatchTheScalarPath) {
    constexpr int pair = 16;
    const Render want = RenderPlayers(ZVU_SIMD_SCALAR);
    const Render got = RenderPlayers(GetParam());
    EXPECT_EQ(FirstDifference(want.trace, got.trace), "");
    ASSERT_FALSE(got.batches.empty());
    EXPECT_EQ(got.batches[0], pair) << ::testing::PrintToString(got.batches);
    const Reached reached = Count(want.trace);
    EXPECT_GT(reached.moved, 200);
    EXPECT_GT(reached.rested, 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, EnvelopeLanes, ::testing::Values(ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const auto& info) { return std::string(ZVU_SimdPathName(info.param)); });

// Players whose rates and amplitudes are their own values, looping a pluck,
// while those values change between ticks: the batches keep their columns
// from block to block and must take every change from its tick on, in any
// lane, as set just before the tick or posted ahead for it.
struct OwnValueChange {
    int tick;
    bool ahead;
    int player;  // 35 players: on AVX-512 a pair (0..15), a pair (16..31) and 3 alone
    int32_t port;
    double value;
};
const OwnValueChange kOwnValueChanges[] = {
    {3, false, 0, ZORV_PORT_AMPLITUDE, 0.25},  // first lane
    {3, true, 7, ZORV_PORT_RATE, 2.0},         // last lane of an AVX2 vector
    {5, false, 15, ZORV_PORT_RATE, 0.0},       // last lane of a pair: frozen
    {5, true, 16, ZORV_PORT_AMPLITUDE, -0.5},  // first lane of the next pair
    {8, true, 33, ZORV_PORT_AMPLITUDE, 0.1},   // one alone
    {11, false, 9, ZORV_PORT_RATE, 1.75},
    {11, false, 9, ZORV_PORT_AMPLITUDE, 0.0},
    {14, true, 15, ZORV_PORT_RATE, 1.0},  // thawed
    {14, true, 24, ZORV_PORT_RATE, 0.5},
};

void OwnValuePlayers(zorv_test::Patch& p) {
    const std::vector<double> pluck = {0.002, 1.0, 0.01, 0.3, 0.004, 0.0};
    const int32_t envelope = Zorv_CreateEnvelope(3);
    EXPECT_EQ(Zorv_WriteEnvelope(envelope, 0, pluck.data(), 3), 0);
    for (int k = 0; k < 35; ++k) {
        const int32_t player = p.Unit(ZORV_UNIT_PLAYER_ENVELOPE);
        zorv_test::Patch::Set(player, ZORV_PORT_AMPLITUDE, 0.9 - 0.02 * k);
        zorv_test::Patch::Set(player, ZORV_PORT_RATE, 0.5 + 0.05 * k);
        EXPECT_EQ(Zorv_QueueData(player, ZORV_PORT_DATA_QUEUE, envelope, 0, 3, ZORV_QUEUE_LOOP), 0);
        const int32_t out = p.Unit(ZORV_UNIT_LINE_OUT);
        zorv_test::Patch::Connect(player, out, ZORV_PORT_INPUT, 0, k % 2);
    }
    p.StartAll();
    const int32_t now = Zorv_GetTickCount();
    for (const OwnValueChange& c : kOwnValueChanges) {
        if (c.ahead) {
            EXPECT_EQ(Zorv_SetPortAt(now + c.tick, p.units[2 * c.player], c.port, 0, c.value), 0);
        }
    }
}

void OwnValuesChange(const zorv_test::Patch& p, int tick) {
    for (const OwnValueChange& c : kOwnValueChanges) {
        if (!c.ahead && c.tick == tick) zorv_test::Patch::Set(p.units[2 * c.player], c.port, c.value);
    }
}

TEST_P(EnvelopeLanes, PlayersKeepingTheirOwnValuesMatchTheScalarPath) {
    constexpr int kTicks = 24;
    const zorv_test::Trace want = zorv_test::RenderOnPath(ZVU_SIMD_SCALAR, OwnValuePlayers, OwnValuesChange, kTicks);
    const zorv_test::Trace got = zorv_test::RenderOnPath(GetParam(), OwnValuePlayers, OwnValuesChange, kTicks);
    EXPECT_GT(want.peak, 1000);
    EXPECT_TRUE(zorv_test::SameTrace(got, want));
}

// Players reaching a segment's end exactly at a block's boundary (71.5
// frames at rate 1: a tick, then a block whose last step takes progress
// past 1; every fourth player at rate 0.5, still within it), whose rate is
// fed as -1, not a number or -infinity through the next block: progress is
// past 1 at that block's first frame only and falls or is lost from there,
// so the end is found at that frame or not at all.
std::vector<uint32_t> RenderTurningBack(ZVU_SimdPath path, float turnedRate) {
    std::vector<uint32_t> trace;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    const std::vector<double> segments = {71.5 / 44100.0, 1.0, 0.001, 0.25, 0.001, -0.5};
    const int32_t envelope = Zorv_CreateEnvelope(3);
    EXPECT_EQ(Zorv_WriteEnvelope(envelope, 0, segments.data(), 3), 0);
    std::vector<int32_t> players;
    for (int k = 0; k < 16; ++k) {
        players.push_back(zorv_test::Create(ZORV_UNIT_PLAYER_ENVELOPE));
        EXPECT_EQ(Zorv_QueueData(players.back(), ZORV_PORT_DATA_QUEUE, envelope, 0, 3, 0), 0);
        EXPECT_EQ(Zorv_StartUnit(players.back()), 0);
    }
    ZorvS_Tick(nullptr, nullptr);  // the starts and queues take effect: 64 frames
    for (int block = 0; block < 4; ++block) {
        for (size_t k = 0; k < players.size(); ++k) {
            const float rate = block == 1 ? turnedRate : k % 4 == 3 ? 0.5f : 1.0f;
            zorv_test::Feed(players[k], ZORV_PORT_RATE, zorv_test::Constant(rate));
        }
        ZorvS_RunUnitList(&gZorvCompute.runLists[1]);
        for (int32_t player : players) Trace(trace, player, envelope);
    }
    EXPECT_EQ(Zorv_Terminate(), 0);
    return trace;
}

TEST_P(EnvelopeLanes, PlayersTurningBackAtASegmentsEndMatchTheScalarPath) {
    for (const float rate : {-1.0f, kNaN, -kInf}) {
        EXPECT_TRUE(RenderTurningBack(ZVU_SIMD_SCALAR, rate) == RenderTurningBack(GetParam(), rate)) << "rate " << rate;
    }
}

}  // namespace
