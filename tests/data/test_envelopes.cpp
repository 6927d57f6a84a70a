// Envelopes: creation with an unsigned frame count, copies of frames of two
// doubles, and the array variants whose offset counts frames while their
// length counts doubles.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/front.h"
#include "core/things.h"
#include "data/data.h"
#include "host/host.h"
#include "tests/support/engine.h"
#include "zorv.h"

using zorv_test::EngineTest;
using zorv_test::ExpectHostMutexFree;

namespace {
// Exercises envelopes through creation, plain frame copies and the array variants, mostly by
// writing, reading everything back and comparing. Refused calls are checked for their error code,
// for unchanged contents and, in many places, for a host mutex left free, so an early return that
// kept the lock would be noticed. The lookup helper yields null for a stale token or one of
// another type. The last test runs without an engine and fixes the order of the checks: array
// bounds first, then initialisation, then the rest.
ZorvEnvelope* EnvelopeOf(int32_t token) {
    return reinterpret_cast<ZorvEnvelope*>(ZorvF_FindThingOfType(token, ZORV_THING_ENVELOPE));
}

// Every double of the envelope, duration then value for each frame.
std::vector<double> ReadAll(int32_t token) {
    // The token must name a live envelope, as the lookup result is used without a null check.
    const int32_t frames = EnvelopeOf(token)->zvs_NumFrames;
    // The filler -7.0 exposes a read that reports success but leaves doubles untouched; zeros
    // would look like a new envelope.
    std::vector<double> values(2 * static_cast<size_t>(frames), -7.0);
    EXPECT_EQ(Zorv_ReadEnvelope(token, 0, values.data(), frames), 0);
    return values;
}

class EnvelopeTest : public EngineTest {};
}  // namespace

TEST_F(EnvelopeTest, CreateRefusesAnEmptyEnvelopeAndBlocksTooLarge) {
    const int32_t allocations = gZorvFront.zvf_AllocCount;
    EXPECT_EQ(Zorv_CreateEnvelope(0), ZORV_ERR_OUT_OF_RANGE);
    // The count is unsigned, so -1 asks for 2^32 - 1 frames. 0x10000000 and
    // 0x10000001 frames would wrap to 0 and 16 bytes in 32 bits.
    for (int32_t frames : {-1, INT32_MIN, 0x08000000, 0x10000000, 0x10000001, 0x7FFFFFFF}) {
        SCOPED_TRACE(testing::Message() << std::hex << "frames 0x" << frames);
        // The smallest count here, 0x08000000 frames of 16 bytes, already needs 2^31 bytes, one
        // more than INT32_MAX.
        EXPECT_EQ(Zorv_CreateEnvelope(frames), ZORV_ERR_MEMORY);
        EXPECT_EQ(gZorvFront.zvf_AllocCount, allocations);
        ExpectHostMutexFree();
    }
    EXPECT_EQ(ZorvF_GetObjectCount(), 0);
}

TEST_F(EnvelopeTest, NewEnvelopeIsZeroAndFramesRoundTripExactly) {
    const int32_t token = Zorv_CreateEnvelope(3);
    ASSERT_GT(token, 0);
    const ZorvEnvelope* envelope = EnvelopeOf(token);
    ASSERT_NE(envelope, nullptr);
    EXPECT_EQ(envelope->zvs_Thing.zvt_Type, ZORV_THING_ENVELOPE);
    EXPECT_EQ(envelope->zvs_NumFrames, 3);
    EXPECT_EQ(ReadAll(token), std::vector<double>(6, 0.0));

    // Neither 1e300 nor the smallest subnormal survives a trip through float, so these values show
    // that whole doubles are copied.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double frames[] = {0.125, -0.75, 1e300, tiny};
    ASSERT_EQ(Zorv_WriteEnvelope(token, 1, frames, 2), 0);
    // Each frame is 16 bytes in the data block: the duration, then the value.
    double raw[6];
    // Reading the block directly keeps matching mistakes in the write and read calls from
    // cancelling out.
    std::memcpy(raw, envelope->zvs_Data, sizeof raw);
    EXPECT_EQ((std::vector<double>(raw, raw + 6)), (std::vector<double>{0.0, 0.0, 0.125, -0.75, 1e300, tiny}));
    EXPECT_EQ(ReadAll(token), (std::vector<double>{0.0, 0.0, 0.125, -0.75, 1e300, tiny}));

    double frame[2] = {0, 0};
    ASSERT_EQ(Zorv_ReadEnvelope(token, 2, frame, 1), 0);
    EXPECT_EQ(frame[0], 1e300);
    EXPECT_EQ(frame[1], tiny);
}

TEST_F(EnvelopeTest, CopiesOutsideTheEnvelopeAreRefusedAndChangeNothing) {
    // The envelope has four frames. An empty copy may start at the end (4, 0) but not beyond it
    // (5, 0). For INT32_MIN twice the 32-bit sum wraps to 0, so checking only first + frames
    // against the size would let it through.
    struct Case {
        int32_t first;
        int32_t frames;
        int32_t expected;
    } cases[] = {
        {4, 0, 0}, {0, 4, 0}, {1, 3, 0},
        {2, 3, ZORV_ERR_OUT_OF_RANGE},  {0, 5, ZORV_ERR_OUT_OF_RANGE},  {5, 0, ZORV_ERR_OUT_OF_RANGE},
        {-1, 1, ZORV_ERR_OUT_OF_RANGE}, {1, -1, ZORV_ERR_OUT_OF_RANGE}, {INT32_MIN, INT32_MIN, ZORV_ERR_OUT_OF_RANGE},
    };
    // Source and destination hold just four frames, so a request for five has to be refused before
    // any double is moved.
    const double source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << " frames " << c.frames);
        // A new envelope for each case means the expected contents start from zeros.
        const int32_t token = Zorv_CreateEnvelope(4);
        ASSERT_GT(token, 0);
        EXPECT_EQ(Zorv_WriteEnvelope(token, c.first, source, c.frames), c.expected);
        ExpectHostMutexFree();
        std::vector<double> expected(8, 0.0);
        if (c.expected == 0) {
            // For first 1 and frames 3, source[0] to source[5] land in doubles 2 to 7.
            for (int i = 0; i < 2 * c.frames; ++i) expected[2 * c.first + i] = source[i];
        }
        EXPECT_EQ(ReadAll(token), expected);
        double destination[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
        EXPECT_EQ(Zorv_ReadEnvelope(token, c.first, destination, c.frames), c.expected);
        for (int i = 0; i < 8; ++i) {
            // For that same case the first six doubles are filled and the last two must still be
            // -7; after a refusal all eight must be.
            const bool copied = c.expected == 0 && i < 2 * c.frames;
            EXPECT_EQ(destination[i], copied ? expected[2 * c.first + i] : -7.0) << "double " << i;
        }
        ASSERT_EQ(Zorv_Delete(token), 0);
    }
}

TEST_F(EnvelopeTest, CopiesNeedALiveEnvelopeToken) {
    const int32_t sample = Zorv_CreateSample(4, 2);
    const int32_t envelope = Zorv_CreateEnvelope(4);
    ASSERT_GT(sample, 0);
    ASSERT_GT(envelope, 0);
    ASSERT_EQ(Zorv_Delete(envelope), 0);
    double values[8] = {};
    // In turn: no token, a live thing of the wrong type, and an envelope already deleted.
    for (int32_t token : {0, sample, envelope}) {
        SCOPED_TRACE(testing::Message() << "token " << token);
        EXPECT_EQ(Zorv_WriteEnvelope(token, 0, values, 1), ZORV_ERR_INVALID_TOKEN);
        EXPECT_EQ(Zorv_ReadEnvelope(token, 0, values, 1), ZORV_ERR_INVALID_TOKEN);
        EXPECT_EQ(Zorv_ReadEnvelopeJava(token, 0, 1, values, 0, 8), ZORV_ERR_INVALID_TOKEN);
        ExpectHostMutexFree();
    }
}

// Offset 1 with length 4: the copy starts at the third double, and what is
// left holds one frame.
TEST_F(EnvelopeTest, ArrayOffsetCountsFramesAndLengthCountsDoubles) {
    const int32_t token = Zorv_CreateEnvelope(2);
    ASSERT_GT(token, 0);
    const double source[4] = {-1.0, -2.0, 0.5, 0.25};
    // Two frames need four doubles, but 4 - 2 * 1 leaves two.
    EXPECT_EQ(Zorv_WriteEnvelopeJava(token, 0, 2, source, 1, 4), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(ReadAll(token), std::vector<double>(4, 0.0));
    // Takes source[2] and source[3] into frame 1; an offset counted in doubles would have taken
    // -2.0 and 0.5.
    ASSERT_EQ(Zorv_WriteEnvelopeJava(token, 1, 1, source, 1, 4), 0);
    EXPECT_EQ(ReadAll(token), (std::vector<double>{0.0, 0.0, 0.5, 0.25}));

    double destination[4] = {9, 9, 9, 9};
    EXPECT_EQ(Zorv_ReadEnvelopeJava(token, 0, 2, destination, 1, 4), ZORV_ERR_OUT_OF_RANGE);
    ASSERT_EQ(Zorv_ReadEnvelopeJava(token, 1, 1, destination, 1, 4), 0);
    EXPECT_EQ((std::vector<double>(destination, destination + 4)), (std::vector<double>{9, 9, 0.5, 0.25}));
    // An odd length leaves a half frame that no copy may use.
    EXPECT_EQ(Zorv_ReadEnvelopeJava(token, 0, 2, destination, 0, 3), ZORV_ERR_OUT_OF_RANGE);
    ExpectHostMutexFree();
}

// Twice the offset is formed in 64 bits: 2 * 0x80000001 is 2 in 32 bits,
// which would pass "2 * offset > length" for a length of 4 and point 32 GiB
// past the array.
TEST_F(EnvelopeTest, ArrayOffsetsOutsideTheArrayAreRefused) {
    const int32_t token = Zorv_CreateEnvelope(2);
    ASSERT_GT(token, 0);
    double array[4] = {1, 2, 3, 4};
    // Doubled in 32 bits, 0x40000000 turns negative and INT32_MIN becomes 0, so both would slip
    // under the length; -1 doubles to -2 and needs a check of its own.
    for (int32_t offset : {3, static_cast<int32_t>(0x80000001u), 0x40000000, 0x7FFFFFFF, -1, INT32_MIN}) {
        SCOPED_TRACE(testing::Message() << std::hex << "offset 0x" << offset);
        // Zero frames are asked for, so the refusal can come from the offset alone.
        EXPECT_EQ(Zorv_WriteEnvelopeJava(token, 0, 0, array, offset, 4), ZORV_ERR_OUT_OF_RANGE);
        EXPECT_EQ(Zorv_ReadEnvelopeJava(token, 0, 0, array, offset, 4), ZORV_ERR_OUT_OF_RANGE);
        ExpectHostMutexFree();
    }
    // A null array is refused even when nothing would be copied.
    EXPECT_EQ(Zorv_WriteEnvelopeJava(token, 0, 0, nullptr, 0, 4), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_ReadEnvelopeJava(token, 0, 0, nullptr, 0, 4), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_WriteEnvelopeJava(token, 0, 0, array, 2, 4), 0);  // at the end: room for nothing
    EXPECT_EQ(Zorv_WriteEnvelopeJava(token, 0, 1, array, 2, 4), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(ReadAll(token), std::vector<double>(4, 0.0));
    EXPECT_EQ(array[0], 1.0);
}

// A length of 2^29 doubles leaves 2^32 bytes, which in 32 bits would be 0.
TEST_F(EnvelopeTest, ArrayCapacityDoesNotWrap) {
    const int32_t token = Zorv_CreateEnvelope(1);
    ASSERT_GT(token, 0);
    const double source[2] = {0.5, -0.5};
    // The length is just a bound: one frame is copied, so the two doubles in source are enough.
    ASSERT_EQ(Zorv_WriteEnvelopeJava(token, 0, 1, source, 0, 0x20000000), 0);
    EXPECT_EQ(ReadAll(token), (std::vector<double>{0.5, -0.5}));
}

TEST(Envelope, CallsBeforeInitialisation) {
    // A test that left the engine initialised in this process would make the results below
    // meaningless.
    ASSERT_EQ(gZorvFront.zvf_InitCount, 0);
    double values[4] = {};
    EXPECT_EQ(Zorv_CreateEnvelope(4), ZORV_ERR_NOT_INITIALIZED);
    // On an initialised engine zero frames is out of range; here the initialisation check wins.
    EXPECT_EQ(Zorv_CreateEnvelope(0), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_WriteEnvelope(65536, 0, values, 1), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_ReadEnvelope(65536, 0, values, 1), ZORV_ERR_NOT_INITIALIZED);
    // The array check comes before anything else.
    EXPECT_EQ(Zorv_WriteEnvelopeJava(65536, 0, 1, values, 3, 4), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_ReadEnvelopeJava(65536, 0, 1, values, static_cast<int32_t>(0x80000001u), 4),
              ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_ReadEnvelopeJava(65536, 0, 1, nullptr, 0, 4), ZORV_ERR_OUT_OF_RANGE);
    // Offset 2 passes the array check because 2 * 2 equals the length. That no frame fits in what
    // is left is judged after the initialisation check, so this error comes first.
    EXPECT_EQ(Zorv_WriteEnvelopeJava(65536, 0, 1, values, 2, 4), ZORV_ERR_NOT_INITIALIZED);
}
