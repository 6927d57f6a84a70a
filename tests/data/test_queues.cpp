// Data queues: the argument checks of queueing and clearing and what a failed
// call leaves behind, then the reader as a mono sample player sees it (frame
// order, looping, the stop signal, clearing, the frame count, references on
// the data) and the reading of data whose frames are not the reader's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <vector>

#include "back/back.h"
#include "core/bridge.h"
#include "core/front.h"
#include "core/things.h"
#include "tests/support/engine.h"
#include "tests/support/units.h"
#include "units/unit.h"
#include "zorv.h"

namespace {
using namespace zorv_test;

constexpr uint32_t kQueue = ZORV_PORT_DATA_QUEUE;
constexpr int32_t kMissingUnit = (1 << 16) | 1000;  // a slot nothing was ever created in

// What a failed call must leave as it was.
struct Snapshot {
    int32_t freeSegments;
    int32_t freeCommands;
    int32_t allocations;
    int32_t fifoWrites;
    std::vector<int32_t> refsTaken;
    bool operator==(const Snapshot&) const = default;
};

void PrintTo(const Snapshot& s, std::ostream* os) {
    *os << "{segments " << s.freeSegments << ", commands " << s.freeCommands << ", allocations " << s.allocations
        << ", fifo " << s.fifoWrites << ", refs";
    for (int32_t r : s.refsTaken) *os << " " << r;
    *os << "}";
}

class QueueTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartNonRealTime();
    }

    static ZorvThing* Thing(int32_t token) {
        ZorvThing* thing = ZorvF_FindThing(token);
        EXPECT_NE(thing, nullptr) << "no live thing for token " << token;
        return thing;
    }

    // A player with amplitude 1, so that each output frame is a sample / 32768.
    static int32_t Player(uint32_t typeId) {
        const int32_t unit = Create(typeId);
        if (typeId != ZORV_UNIT_RECORDER_SAMPLE_MONO) ApplyNow(unit, ZORV_PORT_AMPLITUDE, 0, 1.0f);
        return unit;
    }

    static int32_t Sample(const std::vector<int16_t>& values, int32_t channels = 1) {
        const auto frames = static_cast<int32_t>(values.size()) / channels;
        const int32_t sample = Zorv_CreateSample(frames, channels);
        EXPECT_GT(sample, 0);
        EXPECT_EQ(Zorv_WriteSample(sample, 0, values.data(), frames), 0);
        return sample;
    }

    // n frames, sample k (from 1) being base + k.
    static int32_t Numbered(int32_t frames, int16_t base) {
        std::vector<int16_t> values(frames);
        for (int32_t k = 0; k < frames; ++k) values[k] = static_cast<int16_t>(base + k + 1);
        return Sample(values);
    }

    static int32_t Envelope(const std::vector<double>& pairs) {
        const auto frames = static_cast<int32_t>(pairs.size() / 2);
        const int32_t envelope = Zorv_CreateEnvelope(frames);
        EXPECT_GT(envelope, 0);
        EXPECT_EQ(Zorv_WriteEnvelope(envelope, 0, pairs.data(), frames), 0);
        return envelope;
    }

    static void Queue(int32_t unit, int32_t data, int32_t first, int32_t frames, int32_t flags = 0) {
        ASSERT_EQ(Zorv_QueueData(unit, kQueue, data, first, frames, flags), 0);
    }

    // Executes the commands posted so far with one tick of the engine, in
    // which the unit under test is not running; its blocks are then computed
    // one at a time by the test.
    static void RunCommands() { ZorvS_Tick(nullptr, nullptr); }

    // One block of the unit, as whole samples (output * 32768).
    static std::vector<int> PlayBlock(int32_t unit, int32_t part = 0) {
        ComputeBlock(unit);
        const Block block = OutputBlock(unit, ZORV_PORT_OUTPUT, part);
        std::vector<int> samples;
        for (float v : block) samples.push_back(static_cast<int>(static_cast<double>(v) * 32768.0));
        return samples;
    }

    // The commands posted so far, then `ticks` ticks of the unit.
    static std::vector<int> PlayTicks(int32_t unit, int ticks) {
        std::vector<int> frames;
        for (int t = 0; t < ticks; ++t) {
            RunCommands();
            for (int b = 0; b < ZORV_BLOCKS_PER_TICK; ++b) {
                const std::vector<int> block = PlayBlock(unit);
                frames.insert(frames.end(), block.begin(), block.end());
            }
        }
        return frames;
    }

    // Has the front take in everything the back handed back so far. The
    // front never takes the newest record on the return list, so a tick
    // first returns one more (the node of a harmless command on the unit).
    static void Collect(int32_t unit) {
        ASSERT_EQ(Zorv_SetPort(unit, ZORV_PORT_AMPLITUDE, 0, 1.0), 0);
        RunCommands();
        ASSERT_EQ(ZorvF_DrainReturnList(), 0);
    }

    static int32_t FrameCount(int32_t unit) { return ZorvF_GetPortFrames(unit, kQueue, 0); }

    Snapshot Take(const std::vector<int32_t>& tokens) const {
        Snapshot s{ZorvL_Count(&gZorvFront.zvf_FreeSegments), ZorvL_Count(&gZorvFront.zvf_FreeCommands),
                   gZorvFront.zvf_AllocCount, gZorvFront.zvf_Fifo.writeIndex, {}};
        for (int32_t token : tokens) {
            ZorvThing* thing = ZorvF_FindThing(token);
            s.refsTaken.push_back(thing != nullptr ? ZorvF_RefsTaken(thing) : -1);
        }
        return s;
    }
};

std::vector<int> Repeat(int value, int count) { return std::vector<int>(count, value); }

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// ---- Queueing and clearing: checks and failures --------------------------------------

TEST_F(QueueTest, QueueDataChecksUnitPortDataAndRangeInThatOrder) {
    const int32_t mono = Player(ZORV_UNIT_PLAYER_SAMPLE_MONO);
    const int32_t stereo = Player(ZORV_UNIT_PLAYER_SAMPLE_STEREO);
    const int32_t envelopePlayer = Player(ZORV_UNIT_PLAYER_ENVELOPE);
    const int32_t mono100 = Numbered(100, 0);
    const int32_t stereo10 = Sample(std::vector<int16_t>(20, 7), 2);
    const int32_t env10 = Envelope(std::vector<double>(20, 0.0));
    const int32_t table = Zorv_CreateTable(8);
    ASSERT_GT(table, 0);
    const std::vector<int32_t> watched = {mono, stereo, envelopePlayer, mono100, stereo10, env10};

    struct Case {
        const char* what;
        int32_t unit;
        uint32_t port;
        int32_t data;
        int32_t first, frames;
        int32_t expected;
    };
    const Case cases[] = {
        {"unit token names a sample", mono100, kQueue, mono100, 0, 1, ZORV_ERR_INVALID_TOKEN},
        {"no such unit, data out of range", kMissingUnit, kQueue, mono100, 100, 1, ZORV_ERR_INVALID_TOKEN},
        {"unknown port, data not data", mono, ZORV_PORT_FREQUENCY, table, 0, 0, ZORV_ERR_NOT_FOUND},
        {"not a queue port, channels differ", mono, ZORV_PORT_AMPLITUDE, stereo10, 0, 1,
         ZORV_ERR_INVALID_PORT_TYPE},
        {"output port", mono, ZORV_PORT_OUTPUT, mono100, 0, 1, ZORV_ERR_INVALID_PORT_TYPE},
        {"mono sample on a stereo port, out of range", stereo, kQueue, mono100, 100, 1,
         ZORV_ERR_CHANNELS_MISMATCH},
        {"stereo sample on a mono port", mono, kQueue, stereo10, 0, 1, ZORV_ERR_CHANNELS_MISMATCH},
        {"stereo sample on the envelope port", envelopePlayer, kQueue, stereo10, 0, 1, ZORV_ERR_CHANNELS_MISMATCH},
        {"a table as data, out of range", mono, kQueue, table, 100, 0, ZORV_ERR_INVALID_TOKEN},
        {"a unit as data", mono, kQueue, stereo, 0, 1, ZORV_ERR_INVALID_TOKEN},
        {"no data token", mono, kQueue, 0, 0, 1, ZORV_ERR_INVALID_TOKEN},
        {"first 100 of 100", mono, kQueue, mono100, 100, 1, ZORV_ERR_OUT_OF_RANGE},
        {"first 99, 1 frame", mono, kQueue, mono100, 99, 1, 0},
        {"no frames", mono, kQueue, mono100, 0, 0, ZORV_ERR_OUT_OF_RANGE},
        {"first 50, 51 frames", mono, kQueue, mono100, 50, 51, ZORV_ERR_OUT_OF_RANGE},
        {"first 50, 50 frames", mono, kQueue, mono100, 50, 50, 0},
        {"all 100", mono, kQueue, mono100, 0, 100, 0},
        {"101 frames", mono, kQueue, mono100, 0, 101, ZORV_ERR_OUT_OF_RANGE},
        {"negative first", mono, kQueue, mono100, -1, 1, ZORV_ERR_OUT_OF_RANGE},
        {"negative frames", mono, kQueue, mono100, 1, -1, ZORV_ERR_OUT_OF_RANGE},
        {"envelope: first 10 of 10", envelopePlayer, kQueue, env10, 10, 1, ZORV_ERR_OUT_OF_RANGE},
        {"envelope: first 9, 1 frame", envelopePlayer, kQueue, env10, 9, 1, 0},
        {"envelope on a stereo port", stereo, kQueue, env10, 0, 10, 0},
        {"stereo sample on a stereo port", stereo, kQueue, stereo10, 0, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Snapshot before = Take(watched);
        ASSERT_EQ(Zorv_QueueData(c.unit, c.port, c.data, c.first, c.frames, 0), c.expected);
        const Snapshot after = Take(watched);
        if (c.expected != 0) {
            EXPECT_EQ(after, before);
            continue;
        }
        // Accepted: one message posted, one reference more on the unit and on the data.
        EXPECT_EQ(after.fifoWrites, before.fifoWrites + 1);
        for (size_t i = 0; i < watched.size(); ++i) {
            const bool referenced = watched[i] == c.unit || watched[i] == c.data;
            EXPECT_EQ(after.refsTaken[i], before.refsTaken[i] + (referenced ? 1 : 0)) << "token " << i;
        }
    }
    RunCommands();  // the accepted segments wait on their queues until the units are released
}

TEST_F(QueueTest, ClearDataQueueChecksUnitAndPort) {
    const int32_t mono = Player(ZORV_UNIT_PLAYER_SAMPLE_MONO);
    const int32_t sample = Numbered(4, 0);
    struct Case {
        const char* what;
        int32_t unit;
        uint32_t port;
        int32_t expected;
    };
    const Case cases[] = {
        {"a sample as unit", sample, kQueue, ZORV_ERR_INVALID_TOKEN},
        {"no such unit", kMissingUnit, kQueue, ZORV_ERR_INVALID_TOKEN},
        {"unknown port", mono, ZORV_PORT_RATE, ZORV_ERR_NOT_FOUND},
        {"not a queue port", mono, ZORV_PORT_AMPLITUDE, ZORV_ERR_INVALID_PORT_TYPE},
        {"the queue port", mono, kQueue, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Snapshot before = Take({mono});
        ASSERT_EQ(Zorv_ClearDataQueueAt(Zorv_GetTickCount() + 2, c.unit, c.port), c.expected);
        const Snapshot after = Take({mono});
        if (c.expected != 0) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(after.fifoWrites, before.fifoWrites + 1);
            EXPECT_EQ(after.refsTaken[0], before.refsTaken[0] + 1);
        }
    }
    EXPECT_EQ(Zorv_ClearDataQueue(mono, kQueue), 0);
    for (int t = 0; t < 3; ++t) RunCommands();
}

// While the real-time stream stalls (made up: the wait for room gives up) a
// post to the full FIFO fails before anything is taken for it.
TEST_F(QueueTest, FailedPostsGiveNodesBackAndDropTheirReferences) {
    const int32_t mono = Player(ZORV_UNIT_PLAYER_SAMPLE_MONO);
    const int32_t sample = Numbered(10, 0);
    std::optional<zorv_test::StalledStream> stall(std::in_place);
    int posted = 0;
    int32_t result = 0;
    for (; posted <= ZORV_FIFO_SIZE; ++posted) {
        result = Zorv_SetPort(mono, ZORV_PORT_AMPLITUDE, 0, 1.0);
        if (result != 0) break;
    }
    ASSERT_EQ(result, ZORV_ERR_HOST_MUTEX);
    ASSERT_EQ(posted, ZORV_FIFO_SIZE);

    // The room is looked for before any node is taken, so even the first
    // failure allocates nothing.
    const Snapshot pooled = Take({mono, sample});
    EXPECT_EQ(Zorv_QueueData(mono, kQueue, sample, 0, 10, 0), ZORV_ERR_HOST_MUTEX);
    EXPECT_EQ(Take({mono, sample}), pooled);

    struct Attempt {
        const char* what;
        int32_t (*call)(int32_t unit, int32_t sample);
    };
    const Attempt attempts[] = {
        {"queue", [](int32_t u, int32_t s) { return Zorv_QueueData(u, kQueue, s, 2, 3, ZORV_QUEUE_LOOP); }},
        {"queue at a later tick", [](int32_t u, int32_t s) { return Zorv_QueueDataAt(99, u, kQueue, s, 0, 1, 0); }},
        {"clear", [](int32_t u, int32_t) { return Zorv_ClearDataQueue(u, kQueue); }},
        {"clear at a later tick", [](int32_t u, int32_t) { return Zorv_ClearDataQueueAt(99, u, kQueue); }},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.what);
        EXPECT_EQ(attempt.call(mono, sample), ZORV_ERR_HOST_MUTEX);
        EXPECT_EQ(Take({mono, sample}), pooled);
    }
    EXPECT_EQ(ZorvF_RefsTaken(Thing(sample)), 1);

    // Once ticks have drained the FIFO the same call goes through.
    stall.reset();
    ASSERT_EQ(Zorv_SleepForTicks(2), 0);
    EXPECT_EQ(Zorv_QueueData(mono, kQueue, sample, 0, 10, 0), 0);
    EXPECT_EQ(ZorvF_RefsTaken(Thing(sample)), 2);
    RunCommands();
}

// ---- The reader, through a mono sample player -----------------------------------------

TEST_F(QueueTest, SegmentsPlayBackToBackAndReleaseTheirData) {
    const int32_t player = Player(ZORV_UNIT_PLAYER_SAMPLE_MONO);
    const int32_t a = Numbered(3, 100);  // 101 102 103
    const int32_t b = Numbered(2, 200);  // 201 202
    Queue(player, a, 0, 3);
    Queue(player, b, 0, 2);
    RunCommands();
    const int32_t pooled = ZorvL_Count(&gZorvFront.zvf_FreeSegments);
    EXPECT_EQ(ZorvF_RefsReleased(Thing(a)), 0);

    EXPECT_EQ(PlayBlock(player), (std::vector<int>{101, 102, 103, 201, 202, 202, 202, 202}));
    EXPECT_EQ(PlayBlock(player), Repeat(0, 8));
    EXPECT_EQ(ZorvF_RefsReleased(Thing(a)), 1);
    EXPECT_EQ(ZorvF_RefsReleased(Thing(b)), 1);
    EXPECT_EQ(FrameCount(player), 2 + 1);
    Collect(player);
    EXPECT_EQ(ZorvL_Count(&gZorvFront.zvf_FreeSegments), pooled + 2) << "begun segments go back to the pool";

    // The first segment's data is let go as the next one begins, the last
    // one's when the queue falls idle.
    const int32_t other = Player(ZORV_UNIT_PLAYER_SAMPLE_MONO);
    const int32_t c = Numbered(3, 300);
    const int32_t d = Numbered(6, 400);
    Queue(other, c, 0, 3);
    Queue(other, d, 0, 6);
    RunCommands();
    EXPECT_EQ(PlayBlock(other), (std::vector<int>{301, 302, 303, 401, 402, 403, 404, 405}));
    EXPECT_EQ(ZorvF_RefsReleased(Thing(c)), 1);
    EXPECT_EQ(ZorvF_RefsReleased(Thing(d)), 0);
    EXPECT_EQ(PlayBlock(other), Repeat(406, 8));
    EXPECT_EQ(ZorvF_RefsReleased(Thing(d)), 1);
    EXPECT_EQ(PlayBlock(other), Repeat(0, 8));
}

TEST_F(QueueTest, LoopRepeatsUntilTheNextSegmentBeginsAfterItsLastFrame) {
    const int32_t player = Player(ZORV_UNIT_PLAYER_SAMPLE_MONO);
    const int32_t lead = Numbered(2, 900);  // 901 902: puts the loop out of step with the ticks
    const int32_t loop = Numbered(4, 0);    // 1 2 3 4
    const int32_t next = Numbered(3, 500);  // 501 502 503
    Queue(player, lead, 0, 2);
    Queue(player, loop, 0, 4, ZORV_QUEUE_LOOP);
    const std::vector<int> looping = PlayTicks(player, 3);
    ASSERT_EQ(looping.size(), 192u);
    EXPECT_EQ(looping[0], 901);
    EXPECT_EQ(looping[1], 902);
    for (size_t k = 2; k < looping.size(); ++k) ASSERT_EQ(looping[k], static_cast<int>((k - 2) % 4) + 1) << k;
    EXPECT_EQ(ZorvF_RefsReleased(Thing(loop)), 0) << "a loop keeps its data";

    // Arriving at frame 192 the next segment waits for the loop's frame 4.
    Queue(player, next, 0, 3);
    const std::vector<int> after = PlayTicks(player, 1);
    EXPECT_EQ(std::vector<int>(after.begin(), after.begin() + 8), (std::vector<int>{3, 4, 501, 502, 503, 503, 503, 503}));
    EXPECT_EQ(std::vector<int>(after.begin() + 8, after.end()), Repeat(0, 56));
    EXPECT_EQ(ZorvF_RefsReleased(Thing(loop)), 1);
    // Steps within segments: 1 in the lead, 3 in each of the 48 passes of the
    // loop, 2 in the last; beginning a segment and wrapping count nothing.
    EXPECT_EQ(FrameCount(player), 1 + 48 * 3 + 2);
}

TEST_F(QueueTest, AutoStopReportsOnceAfterTheLastFrameIsRepeated) {
    struct Case {
        const char* what;
        int32_t flags;
        std::vector<int> frames;  // two blocks
    };
    const Case cases[] = {
        {"stop", ZORV_QUEUE_AUTO_STOP, Join({{1, 2, 2, 2, 2, 2, 2, 2}, Repeat(0, 8)})},
        {"stop and loop", ZORV_QUEUE_AUTO_STOP | ZORV_QUEUE_LOOP,
         {1, 2, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t player = Player(ZORV_UNIT_PLAYER_SAMPLE_MONO);
        ZorvUnit* unit = UnitOf(player);
        Queue(player, Numbered(2, 0), 0, 2, c.flags);
        RunCommands();
        const std::vector<int> first = PlayBlock(player);
        EXPECT_NE(unit->zvu_Flags & ZVU_FLAG_STOP_REQUESTED, 0) << "the repeated frame asks for the stop";
        unit->zvu_Flags = 0;
        EXPECT_EQ(Join({first, PlayBlock(player)}), c.frames);
        for (int b = 0; b < 8; ++b) PlayBlock(player);
        EXPECT_EQ(unit->zvu_Flags & ZVU_FLAG_STOP_REQUESTED, 0) << "reported once only";
    }

    // Running, the unit is stopped at the end of the tick in which it asked.
    const int32_t player = Player(ZORV_UNIT_PLAYER_SAMPLE_MONO);
    Queue(player, Numbered(2, 0), 0, 2, ZORV_QUEUE_AUTO_STOP);
    ASSERT_EQ(Zorv_StartUnit(player), 0);
    RunCommands();
    EXPECT_EQ(UnitOf(player)->zvu_Running, ZVU_STOPPED);
    EXPECT_EQ(UnitOf(player)->zvu_Flags & ZVU_FLAG_STOP_REQUESTED, 0);
}

TEST_F(QueueTest, ClearSilencesAtItsTickAndReleasesWaitingData) {
    const int32_t player = Player(ZORV_UNIT_PLAYER_SAMPLE_MONO);
    const int32_t playing = Numbered(200, 0);
    const int32_t waiting = Numbered(10, 1000);
    Queue(player, playing, 0, 200);
    Queue(player, waiting, 0, 10);
    const std::vector<int> before = PlayTicks(player, 1);
    EXPECT_EQ(before.front(), 1);
    EXPECT_EQ(before.back(), 64);
    EXPECT_EQ(FrameCount(player), 63);
    Collect(player);
    const int32_t pooled = ZorvL_Count(&gZorvFront.zvf_FreeSegments);

    ASSERT_EQ(Zorv_ClearDataQueue(player, kQueue), 0);
    EXPECT_EQ(PlayTicks(player, 1), Repeat(0, 64));
    EXPECT_EQ(ZorvF_RefsReleased(Thing(playing)), 1);
    EXPECT_EQ(ZorvF_RefsReleased(Thing(waiting)), 1);
    EXPECT_EQ(FrameCount(player), 63) << "a clear keeps the count";
    Collect(player);
    EXPECT_EQ(ZorvL_Count(&gZorvFront.zvf_FreeSegments), pooled + 1) << "the waiting segment is handed back";

    // A full pass through 100 frames adds 99.
    Queue(player, Numbered(100, 2000), 0, 100);
    const std::vector<int> again = PlayTicks(player, 2);
    EXPECT_EQ(again[0], 2001);
    EXPECT_EQ(again[99], 2100);
    EXPECT_EQ(again[103], 2100);
    EXPECT_EQ(again[104], 0);
    EXPECT_EQ(FrameCount(player), 63 + 99);
}

TEST_F(QueueTest, DeletedSamplePlaysToItsEndBeforeItIsFreed) {
    const int32_t player = Player(ZORV_UNIT_PLAYER_SAMPLE_MONO);
    const int32_t sample = Numbered(20, 0);
    Queue(player, sample, 0, 20);
    ASSERT_EQ(Zorv_Delete(sample), 0);
    EXPECT_EQ(ZorvF_FindThing(sample), nullptr);
    EXPECT_EQ(ZorvF_GetObjectCount(), 2);
    RunCommands();

    std::vector<int> played;
    for (int b = 0; b < 2; ++b) {
        const std::vector<int> block = PlayBlock(player);
        played.insert(played.end(), block.begin(), block.end());
        Collect(player);
        EXPECT_EQ(ZorvF_GetObjectCount(), 2) << "still read after block " << b;
    }
    const std::vector<int> last = PlayBlock(player);  // frames 17..20, then idle
    played.insert(played.end(), last.begin(), last.end());
    Collect(player);
    EXPECT_EQ(ZorvF_GetObjectCount(), 1);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(played[k], k + 1) << k;
    EXPECT_EQ(std::vector<int>(played.begin() + 20, played.end()), Repeat(20, 4));
    EXPECT_EQ(PlayBlock(player), Repeat(0, 8));
    RunCommands();  // the freed record's memory comes back from the back
}

// ---- Data read in frames of another size ---------------------------------------------

// The bytes of doubles as the 16-bit values of a mono sample.
std::vector<int16_t> AsSampleValues(const std::vector<double>& doubles, size_t values) {
    std::vector<int16_t> out(values, 0);
    std::memcpy(out.data(), doubles.data(), std::min(values * 2, doubles.size() * 8));
    return out;
}

TEST_F(QueueTest, SampleOnTheEnvelopePortIsReadInWholeEnvelopeFramesInsideItsData) {
    const int32_t player = Player(ZORV_UNIT_PLAYER_ENVELOPE);
    // 20 mono frames are 40 bytes: two envelope frames (0 s to 0.5, 0 s to
    // -0.25) and 8 bytes that are not a whole frame.
    const int32_t sample = Sample(AsSampleValues({0.0, 0.5, 0.0, -0.25, 0.0}, 20));
    ASSERT_EQ(Zorv_QueueData(player, kQueue, sample, 0, 20, 0), 0) << "the port accepts one channel";
    RunCommands();
    ComputeBlock(player);
    const Block played = OutputBlock(player, ZORV_PORT_OUTPUT);
    const Block expected = {0.0f, 0.5f, -0.25f, -0.25f, -0.25f, -0.25f, -0.25f, -0.25f};
    EXPECT_EQ(played, expected);
    EXPECT_EQ(FrameCount(player), 1);
    EXPECT_EQ(ZorvF_RefsReleased(Thing(sample)), 1) << "the queue went idle after two frames";

    // A segment in which not one envelope frame fits is passed over, its
    // data released; one that fits after it is read.
    const int32_t tiny = Sample({0x1234});
    const int32_t tail = Sample(AsSampleValues({0.0, 0.75}, 9));  // 18 bytes
    Queue(player, tiny, 0, 1);
    Queue(player, sample, 15, 5);  // its last 10 bytes
    Queue(player, tail, 2, 7);     // 14 bytes
    Queue(player, tail, 0, 9);     // 18 bytes: one frame, (0 s to 0.75)
    RunCommands();
    ComputeBlock(player);
    const Block resumed = OutputBlock(player, ZORV_PORT_OUTPUT);
    EXPECT_EQ(resumed[0], -0.25f);
    EXPECT_EQ(resumed[1], 0.75f);
    EXPECT_EQ(ZorvF_RefsReleased(Thing(tiny)), 1);
    EXPECT_EQ(ZorvF_RefsReleased(Thing(sample)), 2);
    EXPECT_EQ(ZorvF_RefsReleased(Thing(tail)), 2);
    EXPECT_EQ(FrameCount(player), 1);
}

TEST_F(QueueTest, EnvelopeOnAStereoPortIsReadInFourByteFramesInsideItsData) {
    const int32_t player = Player(ZORV_UNIT_PLAYER_SAMPLE_STEREO);
    // The duration of envelope frame 1 carries four 16-bit values.
    const int16_t pieces[4] = {1000, -2000, 3000, 0x3FF0};
    double duration = 0.0;
    std::memcpy(&duration, pieces, sizeof duration);
    const int32_t envelope = Envelope({0.0, 0.0, duration, 0.0, 0.0, 0.0});
    ASSERT_EQ(Zorv_QueueData(player, kQueue, envelope, 1, 2, 0), 0) << "no channel check for envelopes";
    RunCommands();
    EXPECT_EQ(PlayBlock(player, 0), (std::vector<int>{1000, 3000, 3000, 3000, 3000, 3000, 3000, 3000}));
    EXPECT_EQ(OutputBlock(player, ZORV_PORT_OUTPUT, 1)[0] * 32768.0f, -2000.0f);
    EXPECT_EQ(OutputBlock(player, ZORV_PORT_OUTPUT, 1)[1] * 32768.0f, 16368.0f);
    EXPECT_EQ(FrameCount(player), 1);
    EXPECT_EQ(ZorvF_RefsReleased(Thing(envelope)), 1);
}

}  // namespace
