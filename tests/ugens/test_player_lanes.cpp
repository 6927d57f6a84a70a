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

#include <algorithm>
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

// ---- Every sample player and recorder in batches, by a table of cases ----------------
//
// Units of one kind on one sample, each with a queue of its own, on the
// scalar path and on each vector path, kept bit for bit: the ticks' mixes
// and frames and every output part (same_bits), the recorded sample and
// every queue's position and counts after every tick. The cases: looped
// segments that end within a block, one-frame segments, queues that end
// (and stop their units), rates from 0 to three times the frame rate, and
// players and recorders listed among one another on one sample.
namespace samples {

constexpr int kUnits = 24;
constexpr int kTicks = 40;
constexpr int32_t kFrames = 203;  // no block's multiple, so segments end within blocks

enum class Queueing : uint8_t {
    LoopedWhole,   // the whole sample, looped
    LoopedShort,   // 13 frames looped: the end within most blocks
    SingleFrames,  // segments of one frame, looped
    Ending,        // stretches that end, some asking for a stop
    Requeued,      // random stretches queued and cleared between ticks
};

struct SampleCase {
    const char* name;
    uint32_t typeId;
    Queueing queueing;
    bool mixed = false;  // 11 players, a recorder, 11 players, a recorder on one sample
};

const SampleCase kCases[] = {
    {"MonoPlayersLooped", ZORV_UNIT_PLAYER_SAMPLE_MONO, Queueing::LoopedWhole},
    {"MonoPlayersShortLoops", ZORV_UNIT_PLAYER_SAMPLE_MONO, Queueing::LoopedShort},
    {"MonoPlayersSingleFrames", ZORV_UNIT_PLAYER_SAMPLE_MONO, Queueing::SingleFrames},
    {"MonoPlayersEnding", ZORV_UNIT_PLAYER_SAMPLE_MONO, Queueing::Ending},
    {"MonoPlayersRequeued", ZORV_UNIT_PLAYER_SAMPLE_MONO, Queueing::Requeued},
    {"StereoPlayersLooped", ZORV_UNIT_PLAYER_SAMPLE_STEREO, Queueing::LoopedWhole},
    {"StereoPlayersShortLoops", ZORV_UNIT_PLAYER_SAMPLE_STEREO, Queueing::LoopedShort},
    {"StereoPlayersEnding", ZORV_UNIT_PLAYER_SAMPLE_STEREO, Queueing::Ending},
    {"StereoPlayersRequeued", ZORV_UNIT_PLAYER_SAMPLE_STEREO, Queueing::Requeued},
    {"MonoRecordersLooped", ZORV_UNIT_RECORDER_SAMPLE_MONO, Queueing::LoopedWhole},
    {"MonoRecordersShortLoops", ZORV_UNIT_RECORDER_SAMPLE_MONO, Queueing::LoopedShort},
    {"MonoRecordersEnding", ZORV_UNIT_RECORDER_SAMPLE_MONO, Queueing::Ending},
    {"MonoRecordersRequeued", ZORV_UNIT_RECORDER_SAMPLE_MONO, Queueing::Requeued},
    {"StereoRecordersLooped", ZORV_UNIT_RECORDER_SAMPLE_STEREO, Queueing::LoopedWhole},
    {"StereoRecordersSingleFrames", ZORV_UNIT_RECORDER_SAMPLE_STEREO, Queueing::SingleFrames},
    {"StereoRecordersRequeued", ZORV_UNIT_RECORDER_SAMPLE_STEREO, Queueing::Requeued},
    {"VarRateLooped", ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE, Queueing::LoopedWhole},
    {"VarRateShortLoops", ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE, Queueing::LoopedShort},
    {"VarRateEnding", ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE, Queueing::Ending},
    {"MonoPlayersAndRecorders", ZORV_UNIT_PLAYER_SAMPLE_MONO, Queueing::LoopedShort, true},
    {"StereoPlayersAndRecorders", ZORV_UNIT_PLAYER_SAMPLE_STEREO, Queueing::Requeued, true},
    {"VarRatePlayersAndRecorders", ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE, Queueing::LoopedWhole, true},
};

bool IsStereo(uint32_t typeId) {
    return typeId == ZORV_UNIT_PLAYER_SAMPLE_STEREO || typeId == ZORV_UNIT_RECORDER_SAMPLE_STEREO;
}
bool IsRecorder(uint32_t typeId) {
    return typeId == ZORV_UNIT_RECORDER_SAMPLE_MONO || typeId == ZORV_UNIT_RECORDER_SAMPLE_STEREO;
}
uint32_t RecorderFor(uint32_t typeId) {
    return IsStereo(typeId) ? ZORV_UNIT_RECORDER_SAMPLE_STEREO : ZORV_UNIT_RECORDER_SAMPLE_MONO;
}

void QueueFor(Queueing queueing, int32_t unit, int32_t sample, int k, std::mt19937& random) {
    switch (queueing) {
    case Queueing::LoopedWhole:
        EXPECT_EQ(Zorv_QueueData(unit, ZORV_PORT_DATA_QUEUE, sample, 0, kFrames, ZORV_QUEUE_LOOP), 0);
        return;
    case Queueing::LoopedShort:
        EXPECT_EQ(Zorv_QueueData(unit, ZORV_PORT_DATA_QUEUE, sample, (7 * k) % 150, 13, ZORV_QUEUE_LOOP), 0);
        return;
    case Queueing::SingleFrames:
        EXPECT_EQ(Zorv_QueueData(unit, ZORV_PORT_DATA_QUEUE, sample, (5 * k) % kFrames, 1, ZORV_QUEUE_LOOP), 0);
        return;
    case Queueing::Ending: {
        const int32_t flags = k % 3 == 0 ? ZORV_QUEUE_AUTO_STOP : 0;
        EXPECT_EQ(Zorv_QueueData(unit, ZORV_PORT_DATA_QUEUE, sample, k, 40 + (9 * k) % 120, flags), 0);
        return;
    }
    case Queueing::Requeued: zorv_test::QueueSomeOf(unit, sample, kFrames, random, 4, false); return;
    }
}

// The recorders' input: a sine beyond full scale, so that recording clips.
int32_t Source(zorv_test::Patch& patch, double frequency) {
    const int32_t sine = patch.Unit(ZORV_UNIT_WAVE_SINE);
    zorv_test::Patch::Set(sine, ZORV_PORT_FREQUENCY, frequency);
    zorv_test::Patch::Set(sine, ZORV_PORT_AMPLITUDE, 1.25);
    return sine;
}

struct Render {
    zorv_test::Trace trace;
    std::vector<uint32_t> data;  // the sample and every queue's fields, after every tick
    std::vector<int> batches;    // the batch sizes of the case's kind at the second tick
};

const ZorvQueuePort& QueueOf(int32_t token) {
    const ZorvPortDesc* port = zorv_test::PortOf(token, ZORV_PORT_DATA_QUEUE);
    return *reinterpret_cast<const ZorvQueuePort*>(reinterpret_cast<const uint8_t*>(zorv_test::UnitOf(token)) +
                                                   port->zvp_Offset);
}

Render RenderCase(const SampleCase& c, ZVU_SimdPath path) {
    Render render;
    int32_t sample = 0;
    std::vector<int32_t> queued;  // the players and recorders
    std::vector<int32_t> ofKind;
    std::mt19937 random(77);
    const int channels = IsStereo(c.typeId) ? 2 : 1;
    const auto build = [&](zorv_test::Patch& patch) {
        std::vector<int16_t> values(static_cast<size_t>(kFrames) * channels);
        for (int16_t& v : values) v = static_cast<int16_t>(static_cast<int32_t>(random() % 65536) - 32768);
        sample = Zorv_CreateSample(kFrames, channels);
        EXPECT_EQ(Zorv_WriteSample(sample, 0, values.data(), kFrames), 0);
        const int32_t left = Source(patch, 331.0);
        const int32_t right = Source(patch, 1234.5);
        const int32_t notANumber = patch.Unit(ZORV_UNIT_MATH_SUBTRACT);  // infinity less infinity
        zorv_test::Patch::Set(notANumber, ZORV_PORT_INPUT_A, kInf);
        zorv_test::Patch::Set(notANumber, ZORV_PORT_INPUT_B, kInf);
        const int32_t huge = patch.Unit(ZORV_UNIT_MATH_MULTIPLY);  // the sine times 10^30
        zorv_test::Patch::Set(huge, ZORV_PORT_INPUT_A, 1e30);
        zorv_test::Patch::Connect(left, huge, ZORV_PORT_INPUT_B);
        for (int k = 0; k < kUnits; ++k) {
            const bool recorder = IsRecorder(c.typeId) || (c.mixed && k % 12 == 11);
            const int32_t unit = patch.Unit(recorder && !IsRecorder(c.typeId) ? RecorderFor(c.typeId) : c.typeId);
            queued.push_back(unit);
            if (!recorder || IsRecorder(c.typeId)) ofKind.push_back(unit);
            if (recorder && k % 3 == 1) {
                // Not a number (taken as 0), and values to clip and to round (ties).
                static const float kEdges[] = {1.0f, -1.0f, 0.5f, -0.0f, 1.5f / 32768.0f, 2.5f / 32768.0f,
                                               -0.99998474f};
                zorv_test::Patch::Connect(notANumber, unit, ZORV_PORT_INPUT, 0, 0);
                if (channels == 2) zorv_test::Patch::Set(unit, ZORV_PORT_INPUT, kEdges[k % std::size(kEdges)], 1);
            } else if (recorder && k % 3 == 2) {
                zorv_test::Patch::Set(unit, ZORV_PORT_INPUT, 0.25 + 0.0625 * (k % 7), 0);
                if (channels == 2) zorv_test::Patch::Connect(huge, unit, ZORV_PORT_INPUT, 0, 1);
            } else if (recorder) {
                zorv_test::Patch::Connect(left, unit, ZORV_PORT_INPUT, 0, 0);
                if (channels == 2) zorv_test::Patch::Connect(right, unit, ZORV_PORT_INPUT, 0, 1);
            } else {
                zorv_test::Patch::Set(unit, ZORV_PORT_AMPLITUDE, -1.0 + 0.0625 * k);
                // Amplitudes read from the unit's own outputs (each part) and an earlier unit's.
                if (k == 5 || k == 6) zorv_test::Patch::Connect(unit, unit, ZORV_PORT_AMPLITUDE, (k - 5) * (channels - 1), 0);
                if (k == 9) zorv_test::Patch::Connect(queued[1], unit, ZORV_PORT_AMPLITUDE, 0, 0);
                // Rates 0 .. 3 times the frame rate (limited to 2 samples a frame).
                if (c.typeId == ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE) {
                    zorv_test::Patch::Set(unit, ZORV_PORT_RATE, 44100.0 * (k % 13) * 0.25);
                }
            }
            QueueFor(c.queueing, unit, sample, k, random);
        }
        patch.StartAll();
    };
    const auto atTick = [&](const zorv_test::Patch&, int tick) {
        if (tick > 0) {
            std::vector<int16_t> recorded(static_cast<size_t>(kFrames) * channels);
            EXPECT_EQ(Zorv_ReadSample(sample, 0, recorded.data(), kFrames), 0);
            for (int16_t v : recorded) render.data.push_back(static_cast<uint16_t>(v));
            for (int32_t unit : queued) {
                const ZorvQueuePort& q = QueueOf(unit);
                render.data.push_back(static_cast<uint32_t>(q.zvqp_FramesLeft));
                render.data.push_back(static_cast<uint32_t>(q.zvqp_FrameCount));
                render.data.push_back(q.zvqp_Position == nullptr ? 0u : 1u);
            }
        }
        if (tick == 2) render.batches = zorv_test::BatchSizes(ofKind);
        if (c.queueing == Queueing::Requeued && tick % 3 == 2) {
            for (int n = 0; n < 5; ++n) {
                QueueFor(c.queueing, queued[random() % queued.size()], sample, n, random);
            }
        }
    };
    render.trace = zorv_test::RenderOnPath(path, build, atTick, kTicks);
    return render;
}

class SampleLanes : public zorv_test::PathTest {};

TEST_P(SampleLanes, EveryCaseMatchesTheScalarPathInBatches) {
    for (const SampleCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Render want = RenderCase(c, ZVU_SIMD_SCALAR);
        const Render got = RenderCase(c, GetParam());
        EXPECT_TRUE(zorv_test::SameTrace(got.trace, want.trace));
        EXPECT_EQ(got.data, want.data);
        // Batches formed: of 8 or 16 (the variable-rate player: of its lane width).
        ASSERT_FALSE(got.batches.empty()) << "no batch";
        EXPECT_GE(got.batches[0], 4);
        EXPECT_TRUE(want.batches.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SampleLanes, ::testing::Values(ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const auto& info) { return std::string(ZVU_SimdPathName(info.param)); });

// Recorders and players of every sample kind on two samples (one mono, one
// stereo), listed in many orders: all recorders first, all last, in runs of
// one of each kind in turn, shuffled. Recorders of one kind write overlapping short loops with
// inputs that differ, so whichever writes last shows; players read what the
// recorders before them wrote. Queues are cleared and queued again between
// ticks. Each order against the scalar path computing in list order.
uint32_t KindAt(int slot) {
    static const uint32_t kKinds[] = {ZORV_UNIT_RECORDER_SAMPLE_MONO,   ZORV_UNIT_PLAYER_SAMPLE_MONO,
                                      ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE, ZORV_UNIT_RECORDER_SAMPLE_STEREO,
                                      ZORV_UNIT_PLAYER_SAMPLE_STEREO};
    return kKinds[slot];
}

std::vector<uint32_t> OrderOf(int order) {
    constexpr int kEach = 9;
    std::vector<uint32_t> kinds;
    for (int slot = 0; slot < 5; ++slot) {
        for (int k = 0; k < kEach; ++k) kinds.push_back(KindAt(slot));
    }
    if (order == 1) std::reverse(kinds.begin(), kinds.end());
    if (order == 2) {  // one of each kind in turn
        std::vector<uint32_t> turns;
        for (int k = 0; k < kEach; ++k) {
            for (int slot = 0; slot < 5; ++slot) turns.push_back(KindAt(slot));
        }
        kinds = turns;
    }
    if (order >= 3) {
        std::mt19937 shuffle(static_cast<uint32_t>(order));
        std::shuffle(kinds.begin(), kinds.end(), shuffle);
    }
    return kinds;
}

Render RenderOrder(int order, ZVU_SimdPath path) {
    Render render;
    int32_t mono = 0;
    int32_t stereo = 0;
    std::vector<int32_t> units;
    std::vector<uint32_t> kinds = OrderOf(order);
    std::mt19937 random(static_cast<uint32_t>(1000 + order));
    const auto sampleOf = [&](uint32_t kind) { return IsStereo(kind) ? stereo : mono; };
    const auto build = [&](zorv_test::Patch& patch) {
        for (int channels = 1; channels <= 2; ++channels) {
            std::vector<int16_t> values(static_cast<size_t>(kFrames) * channels);
            for (int16_t& v : values) v = static_cast<int16_t>(static_cast<int32_t>(random() % 65536) - 32768);
            const int32_t sample = Zorv_CreateSample(kFrames, channels);
            EXPECT_EQ(Zorv_WriteSample(sample, 0, values.data(), kFrames), 0);
            (channels == 1 ? mono : stereo) = sample;
        }
        for (size_t k = 0; k < kinds.size(); ++k) {
            const uint32_t kind = kinds[k];
            const int32_t unit = patch.Unit(kind);
            units.push_back(unit);
            if (IsRecorder(kind)) {
                const int32_t source = Source(patch, 100.0 + 37.0 * static_cast<double>(k));
                for (int part = 0; part < (IsStereo(kind) ? 2 : 1); ++part) {
                    zorv_test::Patch::Connect(source, unit, ZORV_PORT_INPUT, 0, part);
                }
            } else if (kind == ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE) {
                zorv_test::Patch::Set(unit, ZORV_PORT_RATE, 44100.0 * static_cast<double>(k % 9) * 0.25);
            }
            // Short loops that overlap one another's.
            EXPECT_EQ(Zorv_QueueData(unit, ZORV_PORT_DATA_QUEUE, sampleOf(kind), static_cast<int32_t>(3 * k % 40),
                                     static_cast<int32_t>(9 + k % 11), ZORV_QUEUE_LOOP),
                      0);
        }
        patch.StartAll();
    };
    const auto atTick = [&](const zorv_test::Patch&, int tick) {
        if (tick > 0) {
            for (int channels = 1; channels <= 2; ++channels) {
                std::vector<int16_t> recorded(static_cast<size_t>(kFrames) * channels);
                EXPECT_EQ(Zorv_ReadSample(channels == 1 ? mono : stereo, 0, recorded.data(), kFrames), 0);
                for (int16_t v : recorded) render.data.push_back(static_cast<uint16_t>(v));
            }
            for (int32_t unit : units) {
                const ZorvQueuePort& q = QueueOf(unit);
                render.data.push_back(static_cast<uint32_t>(q.zvqp_FramesLeft));
                render.data.push_back(static_cast<uint32_t>(q.zvqp_FrameCount));
            }
        }
        if (tick == 2) {
            std::vector<int32_t> recorders;
            for (size_t k = 0; k < units.size(); ++k) {
                if (kinds[k] == ZORV_UNIT_RECORDER_SAMPLE_MONO) recorders.push_back(units[k]);
            }
            render.batches = zorv_test::BatchSizes(recorders);
        }
        if (tick % 4 == 3) {
            for (int n = 0; n < 6; ++n) {
                const size_t k = random() % units.size();
                zorv_test::QueueSomeOf(units[k], sampleOf(kinds[k]), kFrames, random, 3, false);
            }
        }
    };
    render.trace = zorv_test::RenderOnPath(path, build, atTick, kTicks);
    return render;
}

TEST_P(SampleLanes, RecordersAndPlayersOnOneSampleInEveryOrder) {
    bool batched = false;
    for (int order = 0; order < 12; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        const Render want = RenderOrder(order, ZVU_SIMD_SCALAR);
        const Render got = RenderOrder(order, GetParam());
        EXPECT_TRUE(zorv_test::SameTrace(got.trace, want.trace));
        EXPECT_EQ(got.data, want.data);
        for (int size : got.batches) batched |= size >= 8;
    }
    // The orders with runs of one kind batch the recorders.
    EXPECT_TRUE(batched);
}

}  // namespace samples

}  // namespace
