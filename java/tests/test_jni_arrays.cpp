// The eight array entry points against a stand-in JNI environment that
// counts how the elements are obtained and released: a refused length or
// size obtains nothing; obtained elements are released exactly once, with
// mode 0, whatever the engine answered; elements the environment cannot
// provide never reach the engine.
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "java/zorv_jni_arrays.h"
#include "tests/support/engine.h"
#include "tests/support/fake_jni.h"
#include "zorv.h"

namespace {

// Every array argument in the case table fits this length: 8 shorts, 4 envelope frames of two
// doubles, or 8 bytes of text. A length of 8 passes the transfer check, while 7 and 9 sit just to
// either side of it.
constexpr jsize kArrayLength = 8;
constexpr jsize kTickSamples = 2 * ZORV_FRAMES_PER_TICK;  // room for one tick of floats

// One Java array of kArrayLength elements of any of the four types, in a
// buffer with room for a tick of floats.
struct FakeJvm : zorv_test::FakeJni {
    // Aligned for double because the same bytes are viewed as shorts, ints, doubles, floats or
    // bytes, depending on the entry point. The zero fill matters too: the text check below expects
    // the byte after the copied characters still to be zero.
    alignas(double) uint8_t buffer[kTickSamples * sizeof(float)] = {};
    FakeJvm() {
        // The pointer leads into this very object, so a copied FakeJvm would still point at the
        // original's buffer. The callers therefore pass it by reference.
        elements = buffer;
        // Only a default: the render test overwrites it, since 8 values are too few for even one
        // tick.
        length = kArrayLength;
    }
};

// The things the entry points work on.
struct Things {
    int32_t sample;    // 8 mono frames
    int32_t envelope;  // 4 frames: 8 doubles
    int32_t table;     // 8 values
    int32_t unit;
};

// An entry point called with the fake's array: `count` is the length, size
// or circuit count argument, `good` picks a live thing or a dead token.
struct EntryCase {
    const char* name;
    std::function<jint(FakeJvm&, const Things&, jint count, bool good)> call;
    // Each count must be one that the JNI layer turns down by itself, before it asks for the
    // elements.
    std::vector<jint> refusedCounts;  // answered without obtaining the array
    jint refusal;
    jint goodCount;
    // A predicate, not a value, because CreateCircuit answers with a token that is not known
    // beforehand; the other cases expect a fixed number.
    std::function<bool(jint)> goodResult;
    jint badThingResult;  // what the engine says of a dead token
};

constexpr jint kDead = 0x12345;

// The lambdas capture nothing and receive the things as an argument, so the table does not depend
// on when the fixture creates them.
std::vector<EntryCase> Cases() {
    auto isZero = [](jint r) { return r == 0; };
    return {
        {"ReadSample",
         [](FakeJvm& f, const Things& t, jint n, bool good) {
             // Only n varies here; the start, the 8 frames and the offset 0 stay valid, so a
             // refusal can come only from the length not matching the array.
             return Java_com_quillorn_pelk_Synth_ReadSample(&f.env, nullptr, good ? t.sample : kDead, 0, 8,
                                                            reinterpret_cast<jshortArray>(f.Array()), 0, n);
         },
         {7, 9, 0, -8}, ZORV_ERR_INTERNAL, 8, isZero, ZORV_ERR_INVALID_TOKEN},
        {"WriteSample",
         [](FakeJvm& f, const Things& t, jint n, bool good) {
             return Java_com_quillorn_pelk_Synth_WriteSample(&f.env, nullptr, good ? t.sample : kDead, 0, 8,
                                                             reinterpret_cast<jshortArray>(f.Array()), 0, n);
         },
         {7, 9}, ZORV_ERR_INTERNAL, 8, isZero, ZORV_ERR_INVALID_TOKEN},
        {"ReadEnvelope",
         [](FakeJvm& f, const Things& t, jint n, bool good) {
             // Four frames of two doubles each fill the 8 elements, so the length is 8 although
             // the frame count is 4.
             return Java_com_quillorn_pelk_Synth_ReadEnvelope(&f.env, nullptr, good ? t.envelope : kDead, 0, 4,
                                                              reinterpret_cast<jdoubleArray>(f.Array()), 0, n);
         },
         {7, 9}, ZORV_ERR_INTERNAL, 8, isZero, ZORV_ERR_INVALID_TOKEN},
        {"WriteEnvelope",
         [](FakeJvm& f, const Things& t, jint n, bool good) {
             return Java_com_quillorn_pelk_Synth_WriteEnvelope(&f.env, nullptr, good ? t.envelope : kDead, 0, 4,
                                                               reinterpret_cast<jdoubleArray>(f.Array()), 0, n);
         },
         {7, 9}, ZORV_ERR_INTERNAL, 8, isZero, ZORV_ERR_INVALID_TOKEN},
        {"WriteTable",
         [](FakeJvm& f, const Things& t, jint n, bool good) {
             return Java_com_quillorn_pelk_Synth_WriteTable(&f.env, nullptr, good ? t.table : kDead, 0, 8,
                                                            reinterpret_cast<jshortArray>(f.Array()), 0, n);
         },
         {7, 9}, ZORV_ERR_INTERNAL, 8, isZero, ZORV_ERR_INVALID_TOKEN},
        {"WriteTableDoubles",
         [](FakeJvm& f, const Things& t, jint n, bool good) {
             return Java_com_quillorn_pelk_Synth_WriteTableDoubles(&f.env, nullptr, good ? t.table : kDead, 0, 8,
                                                                   reinterpret_cast<jdoubleArray>(f.Array()), 0, n);
         },
         {7, 9}, ZORV_ERR_INTERNAL, 8, isZero, ZORV_ERR_INVALID_TOKEN},
        {"CreateCircuit",
         [](FakeJvm& f, const Things& t, jint n, bool good) {
             // The token must be in the array before the call. With a count of 1 only this element
             // is used, and the seven zeros after it are not taken for tokens. The refused counts
             // are -1, which is negative, and 9, which exceeds the 8 elements.
             reinterpret_cast<jint*>(f.elements)[0] = good ? t.unit : kDead;
             return Java_com_quillorn_pelk_Synth_CreateCircuit(&f.env, nullptr,
                                                               reinterpret_cast<jintArray>(f.Array()), n, 0);
         },
         {-1, 9}, ZORV_ERR_OUT_OF_RANGE, 1, [](jint r) { return r > 0; }, ZORV_ERR_INVALID_TOKEN},
        {"ErrorCodeToText",
         [](FakeJvm& f, const Things&, jint n, bool good) {
             // There is no token to be dead here, so `good` merely switches between two codes.
             // Both answers are 7, the most that an array of 8 bytes allows, as the copy stops at
             // length - 1.
             return Java_com_quillorn_pelk_Synth_ErrorCodeToText(&f.env, nullptr,
                                                                 good ? ZORV_ERR_INVALID_TOKEN : 1,
                                                                 reinterpret_cast<jbyteArray>(f.Array()), n);
         },
         {9, 100}, ZORV_ERR_OUT_OF_RANGE, 8, [](jint r) { return r == 7; }, 7},
    };
}

// gtest builds a new fixture for each test, so a unit that one test puts into a circuit is not
// missing from the next.
class JniArrays : public zorv_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The render entry points work only in non-real-time mode, and the tick count then moves
        // only when a test computes ticks.
        StartNonRealTime();
        // These sizes match the counts in the case table: a full transfer covers 8 frames, 4
        // envelope frames or 8 table values.
        things.sample = Zorv_CreateSample(8, 1);
        things.envelope = Zorv_CreateEnvelope(4);
        things.table = Zorv_CreateTable(8);
        things.unit = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
        // A failed creation ends the setup here, and gtest then skips the test body, so no test
        // runs with an error code in place of a token.
        ASSERT_GT(things.sample, 0);
        ASSERT_GT(things.envelope, 0);
        ASSERT_GT(things.table, 0);
        ASSERT_GT(things.unit, 0);
    }
    Things things{};
};

// Expects a FakeJvm that has served exactly one call, because its counters add up over calls.
void ExpectReleasedOnce(const FakeJvm& jvm) {
    EXPECT_EQ(jvm.gets, 1);
    EXPECT_FALSE(jvm.copyFlagAsked) << "no is-copy flag is passed";
    EXPECT_EQ(jvm.releases, 1);
    EXPECT_EQ(jvm.releasedElements, jvm.elements) << "the elements obtained are released";
    // In JNI, mode 0 both copies changes back and frees the buffer; JNI_COMMIT would not free it
    // and JNI_ABORT would drop what a read had written.
    EXPECT_EQ(jvm.releaseMode, 0) << "copied back and freed";
    EXPECT_FALSE(jvm.foreignArray);
}

}  // namespace

TEST_F(JniArrays, ARefusedLengthObtainsNothing) {
    for (const EntryCase& c : Cases()) {
        for (jint count : c.refusedCounts) {
            SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(count) + " for an array of 8");
            FakeJvm jvm;
            // The thing is live, so the expected code cannot be blamed on a bad token.
            EXPECT_EQ(c.call(jvm, things, count, true), c.refusal);
            EXPECT_EQ(jvm.gets, 0);
            EXPECT_EQ(jvm.releases, 0);
        }
    }
}

TEST_F(JniArrays, ObtainedElementsAreReleasedOnceWithModeZeroOnEveryPath) {
    for (const EntryCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        {
            FakeJvm jvm;
            // The good CreateCircuit call takes the fixture's unit, so it can succeed just once
            // per test; the second call below uses the dead token instead.
            const jint result = c.call(jvm, things, c.goodCount, true);
            EXPECT_TRUE(c.goodResult(result)) << "result " << result;
            ExpectReleasedOnce(jvm);
        }
        {
            FakeJvm jvm;
            EXPECT_EQ(c.call(jvm, things, c.goodCount, false), c.badThingResult) << "the engine's error";
            ExpectReleasedOnce(jvm);
        }
    }
}

TEST_F(JniArrays, ElementsTheJvmCannotProvideNeverReachTheEngine) {
    for (const EntryCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        FakeJvm jvm;
        jvm.provide = false;
        // All arguments are valid, so this code comes from the null check in WithElements, which
        // also skips the release.
        EXPECT_EQ(c.call(jvm, things, c.goodCount, true), ZORV_ERR_MEMORY);
        EXPECT_EQ(jvm.gets, 1);
        EXPECT_EQ(jvm.releases, 0) << "nothing was obtained";
    }
    // The circuit was never created: its unit is still free to join one.
    const int32_t units[] = {things.unit};
    EXPECT_GT(Zorv_CreateCircuit(units, 1, 0), 0);
}

TEST_F(JniArrays, TheElementsCarryTheDataBothWays) {
    FakeJvm jvm;
    auto* shorts = reinterpret_cast<jshort*>(jvm.elements);
    // Fills the array with -3000, -2000, -1000, 0, 1000, 2000, 3000, 4000.
    for (int i = 0; i < kArrayLength; ++i) shorts[i] = static_cast<jshort>(1000 * i - 3000);
    // Writes four frames from frame 2 on, taken from element 3 on: elements 3 to 6 go to frames 2
    // to 5.
    ASSERT_EQ(Java_com_quillorn_pelk_Synth_WriteSample(&jvm.env, nullptr, things.sample, 2, 4,
                                                       reinterpret_cast<jshortArray>(jvm.Array()), 3, 8),
              0);
    int16_t stored[8] = {};
    // Reads back through the engine's own call, so a mistake in the JNI read could not hide one in
    // the write.
    ASSERT_EQ(Zorv_ReadSample(things.sample, 0, stored, 8), 0);
    // Frame 2 is zero because element 3 is; frames 6 and 7 are zero because the copy stopped
    // before the 4000.
    const int16_t expected[8] = {0, 0, 0, 1000, 2000, 3000, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(stored[i], expected[i]) << "frame " << i;

    FakeJvm text;
    // If the size 2 were the capacity, at most one character could be copied; the array's 8 bytes
    // give 7.
    ASSERT_EQ(Java_com_quillorn_pelk_Synth_ErrorCodeToText(&text.env, nullptr, ZORV_ERR_INVALID_TOKEN,
                                                           reinterpret_cast<jbyteArray>(text.Array()), 2),
              7) << "the array's length is the capacity, not the size";
    // Both strings are built with an explicit length of 8, so the untouched zero after the seven
    // characters is compared as well.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.elements), 8), std::string("Invalid\0", 8));
}

// The render entry points, output array only: a tick count the array cannot
// hold obtains nothing; negative counts and a missing output are the engine's
// to answer; obtained elements are released once with mode 0.
TEST_F(JniArrays, RenderChecksTheOutputLengthBeforeObtainingIt) {
    using Render = std::function<jint(FakeJvm&, jint ticks, bool withOutput)>;
    const std::pair<const char*, Render> renders[] = {
        {"RenderTicks",
         [](FakeJvm& f, jint ticks, bool withOutput) {
             // The input is null, which stands for silence, so the single get and release counted
             // below belong to the output.
             return Java_com_quillorn_pelk_Render_RenderTicks(
                 &f.env, nullptr, ticks, nullptr, withOutput ? reinterpret_cast<jshortArray>(f.Array()) : nullptr);
         }},
        {"RenderTicksFloat",
         [](FakeJvm& f, jint ticks, bool withOutput) {
             return Java_com_quillorn_pelk_Render_RenderTicksFloat(
                 &f.env, nullptr, ticks, nullptr, withOutput ? reinterpret_cast<jfloatArray>(f.Array()) : nullptr);
         }},
    };
    for (const auto& [name, render] : renders) {
        SCOPED_TRACE(name);
        // One tick needs 128 values, so 2 ticks need 256 and exceed the array. 0x7fffffff ticks
        // would overflow a 32-bit product, which is why the layer computes the need in 64 bits.
        // The last two rows skip the length check and get the same code from the engine.
        const struct {
            jint ticks;
            bool withOutput;
            jint result;
        } refused[] = {{2, true, ZORV_ERR_OUT_OF_RANGE}, {0x7fffffff, true, ZORV_ERR_OUT_OF_RANGE},
                       {-1, true, ZORV_ERR_OUT_OF_RANGE}, {1, false, ZORV_ERR_OUT_OF_RANGE}};
        for (const auto& r : refused) {
            FakeJvm jvm;
            // Exactly one tick's worth, the boundary: 1 tick fits and 2 do not.
            jvm.length = kTickSamples;
            EXPECT_EQ(render(jvm, r.ticks, r.withOutput), r.result) << r.ticks << " ticks";
            EXPECT_EQ(jvm.gets, 0);
        }
        // Taken anew for each entry point, as the first one has already moved the count on by a
        // tick.
        const int32_t before = Zorv_GetTickCount();
        FakeJvm jvm;
        jvm.length = kTickSamples;
        EXPECT_EQ(render(jvm, 1, true), 1);
        ExpectReleasedOnce(jvm);
        FakeJvm empty;
        empty.length = kTickSamples;
        empty.provide = false;
        // The length check passes here, so the call fails only when the elements are asked for.
        EXPECT_EQ(render(empty, 1, true), ZORV_ERR_MEMORY);
        EXPECT_EQ(empty.releases, 0);
        EXPECT_EQ(Zorv_GetTickCount(), before + 1) << "the engine computed only the tick with elements";
    }
}
