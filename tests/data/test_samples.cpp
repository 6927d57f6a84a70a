// Samples: creation and its size checks, block copies in and out with their
// range and capacity checks, the array variants, and the failure paths of
// creation (each must free the data block and leave the host mutex free).
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/front.h"
#include "core/memory.h"
#include "core/things.h"
#include "data/data.h"
#include "host/host.h"
#include "tests/support/engine.h"
#include "zorv.h"

using zorv_test::EngineTest;
using zorv_test::ExpectHostMutexFree;

namespace {
ZorvSample* SampleOf(int32_t token) {
    return reinterpret_cast<ZorvSample*>(ZorvF_FindThingOfType(token, ZORV_THING_SAMPLE));
}

const int16_t* ValuesOf(int32_t token) { return reinterpret_cast<const int16_t*>(SampleOf(token)->zvs_Data); }

std::vector<int16_t> ReadAll(int32_t token) {
    const ZorvSample* sample = SampleOf(token);
    std::vector<int16_t> values(static_cast<size_t>(sample->zvs_NumFrames) * sample->zvs_ChannelsPerFrame, 0x5555);
    EXPECT_EQ(Zorv_ReadSample(token, 0, values.data(), sample->zvs_NumFrames), 0);
    return values;
}

// Live allocations and things, to prove that a failure kept nothing.
struct Counts {
    int32_t allocations;
    int32_t things;
    bool operator==(const Counts&) const = default;
};

Counts Now() { return {gZorvFront.zvf_AllocCount, ZorvF_GetObjectCount()}; }

void PrintTo(const Counts& c, std::ostream* os) {
    *os << "{allocations " << c.allocations << ", things " << c.things << "}";
}

class SampleTest : public EngineTest {};
}  // namespace

TEST_F(SampleTest, CreateRefusesBadSizesAndChannelCounts) {
    struct Case {
        int32_t frames;
        int32_t channels;
    } cases[] = {{100, 3}, {0, 1}, {100, 0}, {-1, 1}, {10, -1}, {INT32_MIN, 2}};
    const Counts before = Now();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frames " << c.frames << " channels " << c.channels);
        EXPECT_EQ(Zorv_CreateSample(c.frames, c.channels), ZORV_ERR_OUT_OF_RANGE);
        EXPECT_EQ(Now(), before);
        ExpectHostMutexFree();
    }
}

// A block size is never computed in 32 bits: 0x40000001 stereo frames is
// 0x100000004 bytes, which would wrap to a 4-byte block.
TEST_F(SampleTest, CreateRefusesBlocksTheAllocatorCannotTake) {
    struct Case {
        int32_t frames;
        int32_t channels;
    } cases[] = {{0x40000000, 2}, {0x40000001, 2}, {0x40000000, 1}, {0x7FFFFFFF, 1}, {0x7FFFFFFF, 2}};
    const Counts before = Now();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "frames 0x" << c.frames << " channels " << c.channels);
        EXPECT_EQ(Zorv_CreateSample(c.frames, c.channels), ZORV_ERR_MEMORY);
        EXPECT_EQ(Now(), before);
        ExpectHostMutexFree();
    }
}

TEST_F(SampleTest, NewSampleIsZeroFilledAndDescribesItself) {
    const Counts before = Now();
    const int32_t token = Zorv_CreateSample(100, 2);
    ASSERT_GT(token, 0);
    EXPECT_EQ(Now().things, before.things + 1);
    EXPECT_EQ(Now().allocations, before.allocations + 2);  // record and data block
    const ZorvSample* sample = SampleOf(token);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->zvs_Thing.zvt_Type, ZORV_THING_SAMPLE);
    EXPECT_EQ(sample->zvs_NumFrames, 100);
    EXPECT_EQ(sample->zvs_BytesPerSample, 2);
    EXPECT_EQ(sample->zvs_ChannelsPerFrame, 2);
    EXPECT_EQ(ReadAll(token), std::vector<int16_t>(200, 0));

    const int32_t mono = Zorv_CreateSample(1, 1);
    ASSERT_GT(mono, 0);
    EXPECT_EQ(SampleOf(mono)->zvs_ChannelsPerFrame, 1);
    EXPECT_EQ(ReadAll(mono), std::vector<int16_t>(1, 0));
}

TEST_F(SampleTest, StereoFramesAreInterleavedLeftFirst) {
    const int32_t token = Zorv_CreateSample(5, 2);
    ASSERT_GT(token, 0);
    const int16_t frames[] = {1, 2, 3, 4};
    ASSERT_EQ(Zorv_WriteSample(token, 0, frames, 2), 0);
    int16_t frame[2] = {0, 0};
    ASSERT_EQ(Zorv_ReadSample(token, 0, frame, 1), 0);
    EXPECT_EQ(frame[0], 1);
    EXPECT_EQ(frame[1], 2);
    ASSERT_EQ(Zorv_ReadSample(token, 1, frame, 1), 0);
    EXPECT_EQ(frame[0], 3);
    EXPECT_EQ(frame[1], 4);

    // A first frame counts whole frames of both channels.
    const int16_t last[] = {-32768, 32767};
    ASSERT_EQ(Zorv_WriteSample(token, 4, last, 1), 0);
    EXPECT_EQ(ReadAll(token), (std::vector<int16_t>{1, 2, 3, 4, 0, 0, 0, 0, -32768, 32767}));
}

// first, frames and first + frames are compared unsigned with the size, and
// the sum must not wrap: a check of the sum alone in 32 bits would let
// (-1, 1) and (INT32_MIN, INT32_MIN) through as 0.
TEST_F(SampleTest, CopiesOutsideTheSampleAreRefusedAndChangeNothing) {
    struct Case {
        int32_t first;
        int32_t frames;
        int32_t expected;
    } cases[] = {
        {10, 0, 0},  {0, 10, 0},  {5, 5, 0},  {9, 1, 0},
        {5, 10, ZORV_ERR_OUT_OF_RANGE},  {6, 5, ZORV_ERR_OUT_OF_RANGE},   {11, 0, ZORV_ERR_OUT_OF_RANGE},
        {0, 11, ZORV_ERR_OUT_OF_RANGE},  {-1, 1, ZORV_ERR_OUT_OF_RANGE},  {1, -1, ZORV_ERR_OUT_OF_RANGE},
        {-1, 0, ZORV_ERR_OUT_OF_RANGE},  {INT32_MIN, INT32_MIN, ZORV_ERR_OUT_OF_RANGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << " frames " << c.frames);
        const int32_t token = Zorv_CreateSample(10, 1);
        ASSERT_GT(token, 0);
        std::vector<int16_t> source(10);
        for (int i = 0; i < 10; ++i) source[i] = static_cast<int16_t>(100 + i);

        EXPECT_EQ(Zorv_WriteSample(token, c.first, source.data(), c.frames), c.expected);
        ExpectHostMutexFree();
        std::vector<int16_t> expected(10, 0);
        if (c.expected == 0) {
            for (int i = 0; i < c.frames; ++i) expected[c.first + i] = source[i];
        }
        EXPECT_EQ(ReadAll(token), expected);

        std::vector<int16_t> destination(10, 0x5555);
        EXPECT_EQ(Zorv_ReadSample(token, c.first, destination.data(), c.frames), c.expected);
        ExpectHostMutexFree();
        for (int i = 0; i < 10; ++i) {
            const bool copied = c.expected == 0 && i < c.frames;
            EXPECT_EQ(destination[i], copied ? expected[c.first + i] : 0x5555) << "value " << i;
        }
        ASSERT_EQ(Zorv_Delete(token), 0);
    }
}

TEST_F(SampleTest, CopiesNeedALiveSampleToken) {
    const int32_t sample = Zorv_CreateSample(4, 1);
    const int32_t envelope = Zorv_CreateEnvelope(4);
    const int32_t deleted = Zorv_CreateSample(4, 1);
    ASSERT_GT(sample, 0);
    ASSERT_GT(envelope, 0);
    ASSERT_GT(deleted, 0);
    ASSERT_EQ(Zorv_Delete(deleted), 0);
    int16_t values[4] = {1, 2, 3, 4};
    for (int32_t token : {0, -1, envelope, deleted, sample + 1, sample ^ (1 << 16)}) {
        SCOPED_TRACE(testing::Message() << "token " << token);
        EXPECT_EQ(Zorv_WriteSample(token, 0, values, 1), ZORV_ERR_INVALID_TOKEN);
        EXPECT_EQ(Zorv_ReadSample(token, 0, values, 1), ZORV_ERR_INVALID_TOKEN);
        EXPECT_EQ(Zorv_WriteSampleJava(token, 0, 1, values, 0, 4), ZORV_ERR_INVALID_TOKEN);
        ExpectHostMutexFree();
    }
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(ReadAll(sample), std::vector<int16_t>(4, 0));
}

TEST_F(SampleTest, APlainCallWithoutABufferCopiesOnlyNothing) {
    const int32_t token = Zorv_CreateSample(4, 1);
    ASSERT_GT(token, 0);
    EXPECT_EQ(Zorv_WriteSample(token, 0, nullptr, 0), 0);
    EXPECT_EQ(Zorv_ReadSample(token, 4, nullptr, 0), 0);
    EXPECT_EQ(Zorv_WriteSample(token, 0, nullptr, 1), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_ReadSample(token, 0, nullptr, 1), ZORV_ERR_OUT_OF_RANGE);
    ExpectHostMutexFree();
}

TEST(Sample, CallsBeforeInitialisation) {
    ASSERT_EQ(gZorvFront.zvf_InitCount, 0);
    int16_t values[4] = {};
    EXPECT_EQ(Zorv_CreateSample(10, 1), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_CreateSample(0, 3), ZORV_ERR_NOT_INITIALIZED);  // the initialised check comes first
    EXPECT_EQ(Zorv_WriteSample(65536, 0, values, 1), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_ReadSample(65536, 0, values, 1), ZORV_ERR_NOT_INITIALIZED);
    // The array variants check their array before anything else.
    EXPECT_EQ(Zorv_WriteSampleJava(65536, 0, 1, values, 3, 2), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_ReadSampleJava(65536, 0, 1, values, 3, 2), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_WriteSampleJava(65536, 0, 1, nullptr, 0, 2), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_ReadSampleJava(65536, 0, 1, nullptr, 0, 2), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_WriteSampleJava(65536, 0, 1, values, 2, 2), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_ReadSampleJava(65536, 0, 1, values, 0, 4), ZORV_ERR_NOT_INITIALIZED);
}

// An offset beyond the array, also one near 2^31 or a negative one, is
// refused before it becomes a pointer; a null array is refused too.
TEST_F(SampleTest, ArrayVariantsRefuseOffsetsOutsideTheArray) {
    const int32_t token = Zorv_CreateSample(4, 1);
    ASSERT_GT(token, 0);
    int16_t array[4] = {7, 7, 7, 7};
    for (int32_t offset : {5, 0x7FFFFFFF, INT32_MIN, INT32_MIN + 1, -1}) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        EXPECT_EQ(Zorv_WriteSampleJava(token, 0, 0, array, offset, 4), ZORV_ERR_OUT_OF_RANGE);
        EXPECT_EQ(Zorv_ReadSampleJava(token, 0, 0, array, offset, 4), ZORV_ERR_OUT_OF_RANGE);
        ExpectHostMutexFree();
    }
    EXPECT_EQ(Zorv_WriteSampleJava(token, 0, 0, nullptr, 0, 0), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_ReadSampleJava(token, 0, 0, nullptr, 0, 0), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_WriteSampleJava(token, 0, 0, array, 4, 4), 0);  // the end of the array: room for nothing
    EXPECT_EQ(Zorv_WriteSampleJava(token, 0, 1, array, 4, 4), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(ReadAll(token), std::vector<int16_t>(4, 0));
    EXPECT_EQ(array[0], 7);
}

TEST_F(SampleTest, ArrayVariantsCopyFromTheOffsetWithinWhatIsLeft) {
    const int32_t token = Zorv_CreateSample(4, 2);
    ASSERT_GT(token, 0);
    const int16_t source[6] = {-1, 10, 11, 12, 13, -1};
    // From offset 1 the array has 5 values left: two stereo frames fit, three do not.
    EXPECT_EQ(Zorv_WriteSampleJava(token, 1, 3, source, 1, 6), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(ReadAll(token), std::vector<int16_t>(8, 0));
    ASSERT_EQ(Zorv_WriteSampleJava(token, 1, 2, source, 1, 6), 0);
    EXPECT_EQ(ReadAll(token), (std::vector<int16_t>{0, 0, 10, 11, 12, 13, 0, 0}));

    int16_t destination[6] = {5, 5, 5, 5, 5, 5};
    EXPECT_EQ(Zorv_ReadSampleJava(token, 1, 2, destination, 3, 6), ZORV_ERR_OUT_OF_RANGE);  // 3 values left
    ASSERT_EQ(Zorv_ReadSampleJava(token, 1, 1, destination, 3, 6), 0);
    EXPECT_EQ((std::vector<int16_t>(destination, destination + 6)), (std::vector<int16_t>{5, 5, 5, 10, 11, 5}));
    ASSERT_EQ(Zorv_ReadSampleJava(token, 2, 1, destination, 0, 2), 0);  // exactly one frame left
    EXPECT_EQ(destination[0], 12);
    EXPECT_EQ(destination[1], 13);
    ExpectHostMutexFree();
}

// What is left of an array is counted in 64 bits: a length of 2^31 values
// leaves 2^32 bytes, which in 32 bits would be 0 and refuse every copy.
TEST_F(SampleTest, ArrayCapacityDoesNotWrap) {
    const int32_t token = Zorv_CreateSample(2, 1);
    ASSERT_GT(token, 0);
    const int16_t source[2] = {3, 4};
    ASSERT_EQ(Zorv_WriteSampleJava(token, 0, 2, source, 0, INT32_MIN), 0);
    EXPECT_EQ(ReadAll(token), (std::vector<int16_t>{3, 4}));
    int16_t destination[2] = {0, 0};
    ASSERT_EQ(Zorv_ReadSampleJava(token, 0, 2, destination, 0, INT32_MIN), 0);
    EXPECT_EQ(destination[1], 4);
}

TEST_F(SampleTest, CreationFailuresFreeTheBlockAndLeaveTheMutexFree) {
    const Counts before = Now();

    // Entering the mutex fails: this thread is already inside it.
    ASSERT_EQ(ZVHost_Lock(), 0);
    EXPECT_EQ(Zorv_CreateSample(1000, 2), ZORV_ERR_HOST_MUTEX);
    EXPECT_EQ(Zorv_CreateEnvelope(1000), ZORV_ERR_HOST_MUTEX);
    EXPECT_EQ(Zorv_CreateTable(1000), ZORV_ERR_HOST_MUTEX);
    ASSERT_EQ(ZVHost_Unlock(), 0);
    EXPECT_EQ(Now(), before);
    ExpectHostMutexFree();

    // The collection fails: a pending back error is the result, once.
    for (auto create : {+[] { return Zorv_CreateSample(1000, 2); }, +[] { return Zorv_CreateEnvelope(1000); },
                        +[] { return Zorv_CreateTable(1000); }}) {
        ZorvS_SetBackError(ZORV_ERR_F2B_FIFO);
        EXPECT_EQ(create(), ZORV_ERR_F2B_FIFO);
        EXPECT_EQ(Now(), before);
        ExpectHostMutexFree();
        EXPECT_EQ(Zorv_CheckEngineErrors(), 0);
    }

    // No token slot is left.
    while (ZorvF_GetObjectCount() < ZORV_MAX_THINGS) ASSERT_GT(Zorv_CreateTable(1), 0);
    const Counts full = Now();
    EXPECT_EQ(Zorv_CreateSample(1000, 2), ZORV_ERR_TOO_MANY_TOKENS);
    EXPECT_EQ(Zorv_CreateEnvelope(1000), ZORV_ERR_TOO_MANY_TOKENS);
    EXPECT_EQ(Zorv_CreateTable(1000), ZORV_ERR_TOO_MANY_TOKENS);
    EXPECT_EQ(Now(), full);
    ExpectHostMutexFree();
}

TEST_F(SampleTest, APendingBackErrorStopsACopy) {
    const int32_t token = Zorv_CreateSample(2, 1);
    ASSERT_GT(token, 0);
    const int16_t source[2] = {1, 2};
    ZorvS_SetBackError(ZORV_ERR_F2B_FIFO);
    EXPECT_EQ(Zorv_WriteSample(token, 0, source, 2), ZORV_ERR_F2B_FIFO);
    ExpectHostMutexFree();
    EXPECT_EQ(ReadAll(token), (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(Zorv_WriteSample(token, 0, source, 2), 0);
    EXPECT_EQ(ValuesOf(token)[1], 2);
}
