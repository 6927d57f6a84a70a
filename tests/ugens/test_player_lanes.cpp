// The variable-rate sample player in vector lanes against its one-unit
// compute on the scalar path, bit for bit: every output frame, the fraction,
// both samples and the queue's position and counts after every block, and
// the stop requests. Rates at and beyond the ends (0, negative, twice the
// frame rate and more, infinite, not a number) varied frame by frame or
// repeated; segments looped, stopping at their end, of one frame, queued and
// cleared between ticks; a rate read from a later player, from the unit's
// own output, an amplitude from an earlier player; a recorder writing into
// the sample the players read, listed among them; units stopped and started.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "back/back.h"
#include "core/things.h"
#include "data/data.h"
#include "tests/support/units.h"
#include "ugens/players.h"
#include "ugens/simd.h"
#include "zorv.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kPlayers = 37;
constexpr int kBlocks = 400;
constexpr int kSampleFrames = 300;

using zorv_test::Bits;

struct Patch {
    int32_t sample;
    int32_t recorder;
    std::vector<int32_t> players;
};

float DrawRate(std::mt19937& random) {
    static const float kEdges[] = {0.0f,     -0.0f, -44100.0f, 44100.0f, 88200.0f, 88199.99f, 1e30f,
                                   -kInf,    kInf,  kNaN,      22050.0f, 14700.0f, 132300.0f, 3e-39f};
    if (random() % 4 == 0) return kEdges[random() % std::size(kEdges)];
    return 44100.0f * (0.25f + 1.75f * static_cast<float>(random() >> 8) * 0x1p-24f);
}

// Segments that stop their unit only where `mayStop`: the first ones let
// every player run into the first batches.
void QueueSome(int32_t player, int32_t sample, std::mt19937& random, bool mayStop = true) {
    zorv_test::QueueSomeOf(player, sample, kSampleFrames, random, 5, mayStop);
}

Patch Build(std::mt19937& random) {
    Patch patch{};
    std::vector<int16_t> values(kSampleFrames);
    for (int16_t& v : values) v = static_cast<int16_t>(static_cast<int32_t>(random() % 65536) - 32768);
    patch.sample = Zorv_CreateSample(kSampleFrames, 1);
    EXPECT_EQ(Zorv_WriteSample(patch.sample, 0, values.data(), kSampleFrames), 0);
    for (int k = 0; k < kPlayers; ++k) {
        if (k == 19) {
            // Among the players: a recorder writing the data they read.
            patch.recorder = zorv_test::Create(ZORV_UNIT_RECORDER_SAMPLE_MONO);
            EXPECT_EQ(Zorv_QueueData(patch.recorder, ZORV_PORT_DATA_QUEUE, patch.sample, 100, 150, ZORV_QUEUE_LOOP),
                      0);
            EXPECT_EQ(Zorv_StartUnit(patch.recorder), 0);
        }
        const int32_t player = zorv_test::Create(ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE);
        patch.players.push_back(player);
        QueueSome(player, patch.sample, random, false);
        if (k % 3 == 0) QueueSome(player, patch.sample, random);
        EXPECT_EQ(Zorv_StartUnit(player), 0);
    }
    const std::vector<int32_t>& p = patch.players;
    zorv_test::Connect(p[10], ZORV_PORT_OUTPUT, p[3], ZORV_PORT_RATE);        // a later member's output
    zorv_test::Connect(p[2], ZORV_PORT_OUTPUT, p[12], ZORV_PORT_AMPLITUDE);   // an earlier one's
    zorv_test::Connect(p[20], ZORV_PORT_OUTPUT, p[20], ZORV_PORT_RATE);       // its own
    zorv_test::Connect(p[5], ZORV_PORT_OUTPUT, patch.recorder, ZORV_PORT_INPUT);
    return patch;
}

// Between blocks: rates and amplitudes fed; every 16 blocks a tick with
// segments queued and cleared, now and then a unit stopped or started.
void Change(const Patch& patch, int block, std::mt19937& random) {
    for (size_t k = 0; k < patch.players.size(); ++k) {
        if (k == 3 || k == 20) continue;  // connected
        zorv_test::Block rate{};
        const bool repeated = random() % 3 == 0;
        for (int i = 0; i < ZORV_BLOCK; ++i) rate[i] = repeated && i > 0 ? rate[0] : DrawRate(random);
        zorv_test::Feed(patch.players[k], ZORV_PORT_RATE, rate);
        if (random() % 8 == 0 && k != 12) {
            zorv_test::Feed(patch.players[k], ZORV_PORT_AMPLITUDE,
                            zorv_test::Constant(static_cast<float>(random() >> 8) * 0x1p-23f - 1.0f));
        }
    }
    if (block % 16 != 15) return;
    for (int n = 0; n < 6; ++n) QueueSome(patch.players[random() % kPlayers], patch.sample, random);
    if (block == 95) {
        EXPECT_EQ(Zorv_StopUnit(patch.players[7]), 0);
    }
    if (block == 191) {
        EXPECT_EQ(Zorv_StartUnit(patch.players[7]), 0);
    }
}

void Trace(std::vector<uint32_t>& trace, int32_t token, int32_t sample) {
    auto* self = reinterpret_cast<PlayerSampleVarRateUnit*>(zorv_test::UnitOf(token));
    for (float v : self->output.zvo_Values) trace.push_back(Bits(v));
    trace.push_back(Bits(self->fraction));
    trace.push_back(Bits(self->previous));
    trace.push_back(Bits(self->next));
    const uint8_t* data = reinterpret_cast<ZorvDataThing*>(ZorvF_FindThing(sample))->zvs_Data;
    const ZorvQueuePort& q = self->queue;
    trace.push_back(q.zvqp_Position == nullptr ? 0xFFFFFFFFu : static_cast<uint32_t>(q.zvqp_Position - data));
    trace.push_back(static_cast<uint32_t>(q.zvqp_FramesLeft));
    trace.push_back(static_cast<uint32_t>(q.zvqp_FrameCount));
    trace.push_back(q.zvqp_Flags);
    trace.push_back(self->unit.zvu_Flags & ZVU_FLAG_STOP_REQUESTED);
}

std::vector<uint32_t> RenderPlayers(ZVU_SimdPath path, std::vector<int>* batches = nullptr) {
    std::vector<uint32_t> trace;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    std::mt19937 random(2028);
    const Patch patch = Build(random);
    ZorvS_Tick(nullptr, nullptr);  // the starts and queues take effect
    for (int block = 0; block < kBlocks; ++block) {
        Change(patch, block, random);
        if (block % 16 == 15) {
            ZorvS_Tick(nullptr, nullptr);
        } else {
            ZorvS_RunUnitList(&gZorvCompute.runLists[1]);
        }
        if (block == 0 && batches != nullptr) *batches = zorv_test::BatchSizes(patch.players);
        for (int32_t player : patch.players) Trace(trace, player, patch.sample);
        std::vector<int16_t> recorded(kSampleFrames);
        EXPECT_EQ(Zorv_ReadSample(patch.sample, 0, recorded.data(), kSampleFrames), 0);
        for (int16_t v : recorded) trace.push_back(static_cast<uint16_t>(v));
    }
    EXPECT_EQ(Zorv_Terminate(), 0);
    return trace;
}

std::string FirstDifference(const std::vector<uint32_t>& want, const std::vector<uint32_t>& got) {
    constexpr size_t kPerUnit = ZORV_BLOCK + 8;
    constexpr size_t kPerBlock = kPlayers * kPerUnit + kSampleFrames;
    if (want.size() != got.size()) return "lengths differ";
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] == got[i]) continue;
        const size_t at = i % kPerBlock;
        if (at >= kPlayers * kPerUnit) {
            return "block " + std::to_string(i / kPerBlock) + ": recorded frame " +
                   std::to_string(at - kPlayers * kPerUnit);
        }
        return "block " + std::to_string(i / kPerBlock) + ", player " + std::to_string(at / kPerUnit) + " value " +
               std::to_string(at % kPerUnit) + " (8 fraction, 9 A, 10 B, 11 position, 12 left, 13 count, 14 flags, "
               "15 stop): " + std::to_string(got[i]) + ", not " + std::to_string(want[i]);
    }
    return "";
}

class VarRateLanes : public zorv_test::PathTest {};

// The players must have formed full vectors of lanes (pairs of them where
// the plan finds enough units ready at once).
TEST_P(VarRateLanes, VariableRatePlayersMatchTheScalarPath) {
    const int width = GetParam() == ZVU_SIMD_AVX512 ? 8 : 4;
    const std::vector<uint32_t> want = RenderPlayers(ZVU_SIMD_SCALAR);
    std::vector<int> batches;
    const std::vector<uint32_t> got = RenderPlayers(GetParam(), &batches);
    EXPECT_EQ(FirstDifference(want, got), "");
    ASSERT_FALSE(batches.empty());
    EXPECT_GE(batches[0], width) << ::testing::PrintToString(batches);
    EXPECT_EQ(batches[0] % width, 0) << ::testing::PrintToString(batches);
}

INSTANTIATE_TEST_SUITE_P(Paths, VarRateLanes, ::testing::Values(ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const auto& info) { return std::string(ZVU_SimdPathName(info.param)); });

}  // namespace
