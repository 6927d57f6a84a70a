// Tables: creation, the conversions of the writes from 16-bit values and from
// doubles, their range and array checks, and the attaching of a table to a
// unit's table port with the references that keep it alive.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/atomic.h"
#include "core/front.h"
#include "core/things.h"
#include "data/data.h"
#include "host/host.h"
#include "tests/support/engine.h"
#include "ugens/kind.h"
#include "units/unit.h"
#include "zorv.h"

using zorv_test::EngineTest;
using zorv_test::ExpectHostMutexFree;
using zorv_test::RunOneTick;

namespace {
// The token must name a live table, because callers use the result without checking it again.
// NewTableIsZero, which asserts that it is not null, is the exception.
ZorvTable* TableOf(int32_t token) {
    return reinterpret_cast<ZorvTable*>(ZorvF_FindThingOfType(token, ZORV_THING_TABLE));
}

// Takes a copy of all zvs_NumFrames values, so a vector fetched before a later write keeps the old
// contents and can be compared as a whole.
std::vector<float> ValuesOf(const ZorvTable* table) {
    const auto* values = reinterpret_cast<const float*>(table->zvs_Data);
    return std::vector<float>(values, values + table->zvs_NumFrames);
}

std::vector<float> ValuesOf(int32_t token) { return ValuesOf(TableOf(token)); }

// Comparing bit patterns is stricter than comparing floats: 0.0f and -0.0f are equal with == but
// differ here in the top bit. memcpy reads the bits without breaking the aliasing rules.
uint32_t BitsOf(float x) {
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// A unit kind with a table port (and an input port, to be refused as a table
// port): every block it records what a table unit would read, the first value
// of the attached table and the scale.
struct TableReader {
    // Must stay the first member: ComputeTableReader and ReaderOf turn a pointer to the unit into
    // a pointer to the whole record by a plain cast.
    ZorvUnit unit;
    ZorvInputPart input[1];
    ZorvTablePort table[1];
    int32_t blocks;
    // Rewritten in every block. A test can set it to false and tick to learn whether the unit ran
    // again with a table attached.
    bool sawTable;
    float firstValue;
    float scale;
};

// Without a table it returns before touching the data, so firstValue and scale keep what the last
// attached table gave. After a detach only sawTable tells that they are old.
void ComputeTableReader(ZorvUnit* unit) {
    auto* reader = reinterpret_cast<TableReader*>(unit);
    reader->blocks += 1;
    ZorvThing* table = ZorvA_Load(reader->table[0].zvtp_Table);
    reader->sawTable = table != nullptr;
    if (table == nullptr) return;
    reader->firstValue = reinterpret_cast<const float*>(reinterpret_cast<ZorvTable*>(table)->zvs_Data)[0];
    reader->scale = ZorvA_LoadRelaxed(reader->table[0].zvtp_Scale);
}

constexpr int32_t kTableReaderType = 0x7E570001;  // no real kind has it

// The offsets tie each port to its array in TableReader, so a change to that struct's layout is
// picked up here. Each port has one part, which makes part 0 the only valid index.
const ZorvPortDesc kTableReaderPorts[] = {
    ZVU_Port(ZORV_PORT_INPUT, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 1, offsetof(TableReader, input)),
    ZVU_Port(ZORV_PORT_TABLE, ZV_PORT_TABLE, ZV_SIGNAL_RAW, 1, offsetof(TableReader, table)),
};
// Not const, since SetUp writes its zvc_Next link each time it adds the class to the registry.
ZorvUnitClass gTableReaderClass = ZVU_Class<TableReader>(kTableReaderType, kTableReaderPorts, &ComputeTableReader);

// Works only inside TableTest, whose SetUp registers the kind. Elsewhere the type is not in the
// class list.
int32_t CreateReader() { return Zorv_CreateUnit(kTableReaderType, 0, 0); }

TableReader* ReaderOf(int32_t token) {
    return reinterpret_cast<TableReader*>(ZorvF_FindThingOfType(token, ZORV_THING_UNIT));
}

// Gives the port inside the live unit record, not a copy, so each use shows the current state. The
// reader must still exist, as its pointer is not checked.
ZorvTablePort& PortOf(int32_t reader) { return ReaderOf(reader)->table[0]; }

// True while `thing` is on the return list: handed back by the back and
// waiting for the front (every record from the head to the tail is).
bool HandedBack(ZorvThing* thing) {
    // The tail is read once and ends the walk even if its next link is set. The match is by the
    // address of the link embedded in the thing, so nothing else in the thing is read.
    ZorvNode* tail = gZorvFront.zvf_Returns.tail;
    for (ZorvNode* n = gZorvFront.zvf_Returns.head; n != nullptr; n = (n == tail) ? nullptr : n->next) {
        if (n == &thing->zvt_Link) return true;
    }
    return false;
}

// A tick, then a call that collects what the back handed back.
void TickAndCollect() {
    // An ASSERT in a helper leaves only the helper: if the collecting call reports an error, the
    // test is marked as failed but its caller carries on.
    RunOneTick();
    ASSERT_EQ(Zorv_CheckEngineErrors(), 0);
}

class TableTest : public EngineTest {
protected:
    void SetUp() override {
        // The base has to come first. Initialising the engine rebuilds the class list, so a class
        // linked before that would be dropped again.
        EngineTest::SetUp();
        // Registered for this engine only: the next fresh initialisation
        // rebuilds the registry without it.
        gTableReaderClass.zvc_Next = gZorvFront.zvf_Classes;
        // The class goes in at the head, with its own link set just before to the old head, so the
        // kinds already registered stay reachable behind it.
        gZorvFront.zvf_Classes = &gTableReaderClass;
    }
};

// A deleted table lives on while a port holds it, and the unit keeps reading
// it. Dropping the port's reference, by a detach or by attaching another
// table, removes it from the object count at once, but its memory goes to
// the back first (a unit may be reading it in the tick under way) and is
// freed only once the back has handed it back.
void LetGoOfADeletedTable(bool replace) {
    const int32_t reader = CreateReader();
    // Five values give the port a scale of (5 - 1) / 2 = 2, the number checked after the delete.
    const int32_t table = Zorv_CreateTable(5);
    const int32_t next = Zorv_CreateTable(3);
    // Serves only to be deleted later, so that a newer record stands behind the table's on the
    // return list.
    const int32_t follower = Zorv_CreateTable(1);
    ASSERT_GT(reader, 0);
    ASSERT_GT(table, 0);
    ASSERT_GT(next, 0);
    ASSERT_GT(follower, 0);
    // Taken while the token still works. Once the table is deleted its token is refused, and the
    // later checks need the address.
    ZorvThing* tableThing = &TableOf(table)->zvs_Thing;
    // 16384 / 32768 = 0.5, which the unit must still read as its first value after the table's
    // deletion.
    const int16_t half[1] = {16384};
    ASSERT_EQ(Zorv_WriteTable(table, 0, half, 1), 0);
    ASSERT_EQ(Zorv_UseTable(reader, ZORV_PORT_TABLE, 0, table), 0);
    ASSERT_EQ(Zorv_StartUnit(reader), 0);
    TickAndCollect();

    ASSERT_EQ(Zorv_Delete(table), 0);
    TickAndCollect();
    // Both baselines are taken after the delete and a tick. The table is still counted in them,
    // because the port's reference keeps it alive.
    const int32_t objects = ZorvF_GetObjectCount();
    const int32_t allocations = gZorvFront.zvf_AllocCount;
    EXPECT_FALSE(HandedBack(tableThing));  // the port still holds it
    TableReader* unit = ReaderOf(reader);
    // Cleared so that the next tick has to set it again. Otherwise the true left by the first tick
    // would pass for a fresh read.
    unit->sawTable = false;
    TickAndCollect();
    EXPECT_TRUE(unit->sawTable);
    EXPECT_EQ(unit->firstValue, 0.5f);
    EXPECT_EQ(unit->scale, 2.0f);

    // Token 0 detaches. With `next` the same call swaps the tables, and both ways must release the
    // old one alike.
    ASSERT_EQ(Zorv_UseTable(reader, ZORV_PORT_TABLE, 0, replace ? next : 0), 0);
    EXPECT_EQ(ZorvF_GetObjectCount(), objects - 1);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, allocations);  // retired, not yet freed
    TickAndCollect();
    // After a replacement the unit finds the new table, after a detach it finds none, so the flag
    // has to match the parameter.
    EXPECT_EQ(unit->sawTable, replace);
    EXPECT_TRUE(HandedBack(tableThing));
    // The newest record stays on the return list until another follows.
    ASSERT_EQ(Zorv_Delete(follower), 0);
    TickAndCollect();
    EXPECT_EQ(gZorvFront.zvf_AllocCount, allocations - 2);  // the table's record and data block
    ExpectHostMutexFree();
    ASSERT_EQ(Zorv_Delete(reader), 0);
    ASSERT_EQ(Zorv_Delete(next), 0);
}
}  // namespace

TEST_F(TableTest, CreateRefusesBadAndUnallocatableSizes) {
    // Every refusal must return to this count. A creation that fails on the data block may not
    // keep a record it had already allocated.
    const int32_t allocations = gZorvFront.zvf_AllocCount;
    // The memory cases are positive counts whose size in bytes is too large. 0x7FFFFFFF values
    // need 0x1FFFFFFFC bytes, of which 32 bits would keep 0xFFFFFFFC, or -4 when signed.
    struct Case {
        int32_t values;
        int32_t expected;
    } cases[] = {
        {0, ZORV_ERR_OUT_OF_RANGE},         {-5, ZORV_ERR_OUT_OF_RANGE},   {INT32_MIN, ZORV_ERR_OUT_OF_RANGE},
        {0x20000000, ZORV_ERR_MEMORY},      // 2^31 bytes
        {0x40000001, ZORV_ERR_MEMORY},      // 0x100000004 bytes: 4 in 32 bits
        {0x7FFFFFFF, ZORV_ERR_MEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "values 0x" << c.values);
        EXPECT_EQ(Zorv_CreateTable(c.values), c.expected);
        EXPECT_EQ(gZorvFront.zvf_AllocCount, allocations);
        ExpectHostMutexFree();
    }
    EXPECT_EQ(ZorvF_GetObjectCount(), 0);
}

TEST_F(TableTest, NewTableIsZero) {
    const int32_t token = Zorv_CreateTable(3);
    ASSERT_GT(token, 0);
    const ZorvTable* table = TableOf(token);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->zvs_Thing.zvt_Type, ZORV_THING_TABLE);
    EXPECT_EQ(table->zvs_NumFrames, 3);
    // The check on bits also rejects -0.0f, which a comparison with 0.0f would let through.
    for (float v : ValuesOf(table)) EXPECT_EQ(BitsOf(v), 0u);
}

TEST_F(TableTest, SixteenBitValuesAreScaledByExactlyOneOver32768) {
    // The divisor is 32768 on both sides, so -32768 gives exactly -1 while 32767 gives 32767 /
    // 32768 = 0.999969482421875 and never reaches +1. The expected values are exact in single
    // precision, so the vectors can be compared without a tolerance.
    const int16_t source[] = {-32768, 16384, 32767, 1, -1, 0};
    const std::vector<float> expected = {-1.0f, 0.5f, 0.999969482421875f, 3.0517578125e-05f, -3.0517578125e-05f, 0.0f};
    const int32_t plain = Zorv_CreateTable(6);
    ASSERT_GT(plain, 0);
    ASSERT_EQ(Zorv_WriteTable(plain, 0, source, 6), 0);
    EXPECT_EQ(ValuesOf(plain), expected);

    // The array variant starts at the offset and writes from the first index.
    const int32_t viaArray = Zorv_CreateTable(8);
    ASSERT_GT(viaArray, 0);
    // First index 2, count 4, then the array with offset 2 and length 6: source[2] to source[5],
    // which are 32767, 1, -1 and 0, land in values 2 to 5. The values around them must stay zero.
    ASSERT_EQ(Zorv_WriteTableJava(viaArray, 2, 4, source, 2, 6), 0);
    EXPECT_EQ(ValuesOf(viaArray), (std::vector<float>{0.0f, 0.0f, 0.999969482421875f, 3.0517578125e-05f,
                                                      -3.0517578125e-05f, 0.0f, 0.0f, 0.0f}));
}

// Clipped to -1..+1 first (not a number counts as below), then rounded to
// single precision.
TEST_F(TableTest, DoublesAreClippedThenRoundedToSinglePrecision) {
    const double inf = std::numeric_limits<double>::infinity();
    // The last row shows both steps. 0.99999999999 is within the range and not clipped, but the
    // nearest float is 1. 1e-50 is smaller than the smallest float above zero and becomes 0.
    struct Case {
        double in;
        float out;
    } cases[] = {
        {1.5, 1.0f},         {-2.0, -1.0f},      {std::numeric_limits<double>::quiet_NaN(), -1.0f},
        {inf, 1.0f},         {-inf, -1.0f},      {1.0, 1.0f},
        {-1.0, -1.0f},       {0.1, static_cast<float>(0.1)}, {-0.3, static_cast<float>(-0.3)},
        {1e-50, 0.0f},       {0.99999999999, 1.0f}, {1.0000000001, 1.0f},
    };
    // The table size follows the list, so a new case needs no other change.
    const int32_t count = static_cast<int32_t>(std::size(cases));
    std::vector<double> source;
    for (const Case& c : cases) source.push_back(c.in);
    const int32_t token = Zorv_CreateTable(count);
    ASSERT_GT(token, 0);
    ASSERT_EQ(Zorv_WriteTableDoublesJava(token, 0, count, source.data(), 0, count), 0);
    const std::vector<float> values = ValuesOf(token);
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(testing::Message() << "x " << cases[i].in);
        // Bits are compared so that the sign of a zero counts as well: 1e-50 must become +0.
        EXPECT_EQ(BitsOf(values[i]), BitsOf(cases[i].out));
    }
}

TEST_F(TableTest, WritesOutsideTheTableAreRefusedAndChangeNothing) {
    // An empty write may start right behind the last value (4 of 4) but not beyond it (5).
    // INT32_MIN twice is there because the sum wraps to 0 in 32 bits, so a check of first + count
    // alone would accept it.
    struct Case {
        int32_t first;
        int32_t count;
        int32_t expected;
    } cases[] = {
        {4, 0, 0}, {0, 4, 0}, {3, 1, 0},
        {1, 4, ZORV_ERR_OUT_OF_RANGE},  {0, 5, ZORV_ERR_OUT_OF_RANGE},  {5, 0, ZORV_ERR_OUT_OF_RANGE},
        {-1, 1, ZORV_ERR_OUT_OF_RANGE}, {1, -1, ZORV_ERR_OUT_OF_RANGE}, {INT32_MIN, INT32_MIN, ZORV_ERR_OUT_OF_RANGE},
    };
    // 16384 / 32768 is 0.5, the same as the doubles, so one expected vector fits all three write
    // calls.
    const int16_t shorts[4] = {16384, 16384, 16384, 16384};
    const double doubles[4] = {0.5, 0.5, 0.5, 0.5};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << " count " << c.count);
        // A new zeroed table for each case keeps the values of an earlier write from hiding a
        // wrong one.
        const int32_t token = Zorv_CreateTable(4);
        ASSERT_GT(token, 0);
        std::vector<float> expected(4, 0.0f);
        if (c.expected == 0) {
            for (int i = 0; i < c.count; ++i) expected[c.first + i] = 0.5f;
        }
        EXPECT_EQ(Zorv_WriteTable(token, c.first, shorts, c.count), c.expected);
        // Checked before the array variants run, so that it shows what the plain write did by
        // itself.
        EXPECT_EQ(ValuesOf(token), expected);
        EXPECT_EQ(Zorv_WriteTableJava(token, c.first, c.count, shorts, 0, 4), c.expected);
        EXPECT_EQ(Zorv_WriteTableDoublesJava(token, c.first, c.count, doubles, 0, 4), c.expected);
        EXPECT_EQ(ValuesOf(token), expected);
        ExpectHostMutexFree();
        ASSERT_EQ(Zorv_Delete(token), 0);
    }
}

TEST_F(TableTest, ArrayVariantsRefuseOffsetsOutsideTheArrayAndShortArrays) {
    const int32_t token = Zorv_CreateTable(4);
    ASSERT_GT(token, 0);
    const int16_t shorts[3] = {16384, 16384, 16384};
    const double doubles[3] = {0.5, 0.5, 0.5};
    // The count is 0, so nothing but the offset can cause the refusal. Offset 3, the end of the
    // array, is not among the bad ones: an offset equal to the length passes this check.
    for (int32_t offset : {4, 0x7FFFFFFF, INT32_MIN, -1}) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        EXPECT_EQ(Zorv_WriteTableJava(token, 0, 0, shorts, offset, 3), ZORV_ERR_OUT_OF_RANGE);
        EXPECT_EQ(Zorv_WriteTableDoublesJava(token, 0, 0, doubles, offset, 3), ZORV_ERR_OUT_OF_RANGE);
        ExpectHostMutexFree();
    }
    EXPECT_EQ(Zorv_WriteTableJava(token, 0, 0, nullptr, 0, 3), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_WriteTableDoublesJava(token, 0, 0, nullptr, 0, 3), ZORV_ERR_OUT_OF_RANGE);
    // From offset 1 two values are left.
    EXPECT_EQ(Zorv_WriteTableJava(token, 0, 3, shorts, 1, 3), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_WriteTableDoublesJava(token, 0, 3, doubles, 1, 3), ZORV_ERR_OUT_OF_RANGE);
    // The plain write takes no array length, so here the null pointer itself is refused, for a
    // count of 1.
    EXPECT_EQ(Zorv_WriteTable(token, 0, nullptr, 1), ZORV_ERR_OUT_OF_RANGE);
    // Still all zero: none of the refused calls wrote even the part that would have fitted.
    EXPECT_EQ(ValuesOf(token), std::vector<float>(4, 0.0f));
    // Two values from offset 1 use the array of three up to its end, the largest count allowed.
    // The shorts fill values 0 and 1, the doubles 2 and 3.
    ASSERT_EQ(Zorv_WriteTableJava(token, 0, 2, shorts, 1, 3), 0);
    ASSERT_EQ(Zorv_WriteTableDoublesJava(token, 2, 2, doubles, 1, 3), 0);
    EXPECT_EQ(ValuesOf(token), std::vector<float>(4, 0.5f));
}

// What is left of an array is counted in 64 bits: 2^29 doubles or 2^31
// 16-bit values are 2^32 bytes, which in 32 bits would be 0.
TEST_F(TableTest, ArrayCapacityDoesNotWrap) {
    const int32_t token = Zorv_CreateTable(2);
    ASSERT_GT(token, 0);
    const double doubles[2] = {0.25, -0.25};
    // The stated length is far beyond the real array of two. That does no harm, because the count
    // of 2 limits what is read.
    ASSERT_EQ(Zorv_WriteTableDoublesJava(token, 0, 2, doubles, 0, 0x20000000), 0);
    EXPECT_EQ(ValuesOf(token), (std::vector<float>{0.25f, -0.25f}));
    const int16_t shorts[2] = {8192, -8192};
    // INT32_MIN stands for a length of 2^31: its bits are 0x80000000, taken as unsigned. 8192 /
    // 32768 = 0.25, so the values match those of the doubles.
    ASSERT_EQ(Zorv_WriteTableJava(token, 0, 2, shorts, 0, INT32_MIN), 0);
    EXPECT_EQ(ValuesOf(token), (std::vector<float>{0.25f, -0.25f}));
}

TEST_F(TableTest, WritesNeedALiveTableToken) {
    const int32_t sample = Zorv_CreateSample(4, 1);
    const int32_t table = Zorv_CreateTable(4);
    ASSERT_GT(sample, 0);
    ASSERT_GT(table, 0);
    ASSERT_EQ(Zorv_Delete(table), 0);
    const int16_t shorts[1] = {1};
    const double doubles[1] = {0.5};
    // No token, a live thing of another type and a deleted table. Index 0 and count 1 would suit a
    // table of four, so the token is the only reason to refuse.
    for (int32_t token : {0, sample, table}) {
        SCOPED_TRACE(testing::Message() << "token " << token);
        EXPECT_EQ(Zorv_WriteTable(token, 0, shorts, 1), ZORV_ERR_INVALID_TOKEN);
        EXPECT_EQ(Zorv_WriteTableJava(token, 0, 1, shorts, 0, 1), ZORV_ERR_INVALID_TOKEN);
        EXPECT_EQ(Zorv_WriteTableDoublesJava(token, 0, 1, doubles, 0, 1), ZORV_ERR_INVALID_TOKEN);
        ExpectHostMutexFree();
    }
}

// Uses TEST and not the fixture, whose SetUp would start the engine. The assertion on the count
// also needs every earlier test in the process to have shut its engine down.
TEST(Table, CallsBeforeInitialisation) {
    ASSERT_EQ(gZorvFront.zvf_InitCount, 0);
    const int16_t shorts[2] = {};
    const double doubles[2] = {};
    EXPECT_EQ(Zorv_CreateTable(4), ZORV_ERR_NOT_INITIALIZED);
    // A size that is also bad shows the order: the missing initialisation is reported before the
    // size is looked at.
    EXPECT_EQ(Zorv_CreateTable(-5), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_WriteTable(65536, 0, shorts, 1), ZORV_ERR_NOT_INITIALIZED);
    EXPECT_EQ(Zorv_UseTable(65536, ZORV_PORT_TABLE, 0, 0), ZORV_ERR_NOT_INITIALIZED);
    // The array check comes before anything else.
    EXPECT_EQ(Zorv_WriteTableJava(65536, 0, 1, shorts, 3, 2), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_WriteTableDoublesJava(65536, 0, 1, doubles, 3, 2), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_WriteTableDoublesJava(65536, 0, 1, nullptr, 0, 2), ZORV_ERR_OUT_OF_RANGE);
    EXPECT_EQ(Zorv_WriteTableJava(65536, 0, 1, shorts, 0, 2), ZORV_ERR_NOT_INITIALIZED);
    // Offset 2 of length 2 passes the array check with nothing left, although one value is asked
    // for. That shortage is looked at only after the initialisation, hence this error.
    EXPECT_EQ(Zorv_WriteTableDoublesJava(65536, 0, 1, doubles, 2, 2), ZORV_ERR_NOT_INITIALIZED);
}

// ---- Zorv_UseTable -------------------------------------------------------------

TEST_F(TableTest, AttachingSetsTheTableTheScaleAndAReference) {
    const int32_t reader = CreateReader();
    ASSERT_GT(reader, 0);
    EXPECT_EQ(PortOf(reader).zvtp_Table, nullptr);
    EXPECT_EQ(PortOf(reader).zvtp_Scale, 0.0f);
    // The scale is half the last index, (values - 1) / 2: 5 gives 2, 4 gives 1.5, 1024 gives
    // 511.5, and a single value gives 0.
    struct Case {
        int32_t values;
        float scale;
    } cases[] = {{5, 2.0f}, {1, 0.0f}, {4, 1.5f}, {1024, 511.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "values " << c.values);
        const int32_t table = Zorv_CreateTable(c.values);
        ASSERT_GT(table, 0);
        // From the second round on this replaces the table of the round before, so the pointer and
        // the scale must both change.
        ASSERT_EQ(Zorv_UseTable(reader, ZORV_PORT_TABLE, 0, table), 0);
        EXPECT_EQ(PortOf(reader).zvtp_Table, &TableOf(table)->zvs_Thing);
        EXPECT_EQ(PortOf(reader).zvtp_Scale, c.scale);
        EXPECT_EQ(ZorvF_RefsTaken(&TableOf(table)->zvs_Thing), 2);  // the creator and the port
    }
}

TEST_F(TableTest, ReplacingMovesTheReferenceAndReattachingKeepsIt) {
    const int32_t reader = CreateReader();
    const int32_t first = Zorv_CreateTable(5);
    const int32_t second = Zorv_CreateTable(3);
    ASSERT_GT(reader, 0);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ZorvThing* firstThing = &TableOf(first)->zvs_Thing;
    ZorvThing* secondThing = &TableOf(second)->zvs_Thing;
    ASSERT_EQ(Zorv_UseTable(reader, ZORV_PORT_TABLE, 0, first), 0);
    ASSERT_EQ(Zorv_UseTable(reader, ZORV_PORT_TABLE, 0, second), 0);
    EXPECT_EQ(PortOf(reader).zvtp_Table, secondThing);
    EXPECT_EQ(PortOf(reader).zvtp_Scale, 1.0f);
    // The port's reference is gone at once, without a tick, and the creator's remains.
    EXPECT_EQ(ZorvF_RefsTaken(firstThing), 1);
    EXPECT_EQ(ZorvF_RefsTaken(secondThing), 2);
    // Attaching the same table again must leave the count at 2. One reference too many would keep
    // the table alive for good, one too few would free it under the port.
    ASSERT_EQ(Zorv_UseTable(reader, ZORV_PORT_TABLE, 0, second), 0);
    EXPECT_EQ(PortOf(reader).zvtp_Table, secondThing);
    EXPECT_EQ(ZorvF_RefsTaken(secondThing), 2);
    // The reader and both tables: replacing a table that its creator still holds deletes nothing.
    EXPECT_EQ(ZorvF_GetObjectCount(), 3);
}

TEST_F(TableTest, DetachingTwiceSucceedsAndKeepsTheScale) {
    const int32_t reader = CreateReader();
    const int32_t table = Zorv_CreateTable(5);
    ASSERT_GT(reader, 0);
    ASSERT_GT(table, 0);
    EXPECT_EQ(Zorv_UseTable(reader, ZORV_PORT_TABLE, 0, 0), 0);  // nothing attached yet
    ASSERT_EQ(Zorv_UseTable(reader, ZORV_PORT_TABLE, 0, table), 0);
    EXPECT_EQ(Zorv_UseTable(reader, ZORV_PORT_TABLE, 0, 0), 0);
    EXPECT_EQ(PortOf(reader).zvtp_Table, nullptr);
    // A detach clears only the pointer. The old scale does no harm, because the unit looks at the
    // pointer first and stops when it is null.
    EXPECT_EQ(PortOf(reader).zvtp_Scale, 2.0f);
    EXPECT_EQ(ZorvF_RefsTaken(&TableOf(table)->zvs_Thing), 1);
    EXPECT_EQ(Zorv_UseTable(reader, ZORV_PORT_TABLE, 0, 0), 0);
    EXPECT_EQ(PortOf(reader).zvtp_Scale, 2.0f);
    // The second detach finds no table and must not release again, or it would take the creator's
    // reference.
    EXPECT_EQ(ZorvF_RefsTaken(&TableOf(table)->zvs_Thing), 1);
    ExpectHostMutexFree();
}

TEST_F(TableTest, UseTableFailuresLeaveThePortAndTheMutexAlone) {
    const int32_t reader = CreateReader();
    const int32_t table = Zorv_CreateTable(5);
    // Nine values would give a scale of 4, so attaching this table by mistake would show in the
    // scale as well as in the pointer.
    const int32_t other = Zorv_CreateTable(9);
    const int32_t sample = Zorv_CreateSample(4, 1);
    const int32_t gone = Zorv_CreateTable(3);
    const int32_t goneUnit = CreateReader();
    ASSERT_GT(reader, 0);
    ASSERT_GT(table, 0);
    ASSERT_GT(other, 0);
    ASSERT_GT(sample, 0);
    ASSERT_GT(gone, 0);
    ASSERT_GT(goneUnit, 0);
    ASSERT_EQ(Zorv_Delete(gone), 0);
    ASSERT_EQ(Zorv_Delete(goneUnit), 0);
    // Something is attached before the failures, so that a call which lets go of the old table
    // before checking its arguments is noticed.
    ASSERT_EQ(Zorv_UseTable(reader, ZORV_PORT_TABLE, 0, table), 0);
    ZorvThing* attached = &TableOf(table)->zvs_Thing;

    // Each row has one fault and is otherwise valid. The row with table 0 shows that the part is
    // checked for a detach too.
    struct Case {
        const char* what;
        int32_t unit;
        int32_t port;
        int32_t part;
        int32_t table;
        int32_t expected;
    } cases[] = {
        {"no unit", 0, ZORV_PORT_TABLE, 0, other, ZORV_ERR_INVALID_TOKEN},
        {"a table as the unit", table, ZORV_PORT_TABLE, 0, other, ZORV_ERR_INVALID_TOKEN},
        {"a deleted unit", goneUnit, ZORV_PORT_TABLE, 0, other, ZORV_ERR_INVALID_TOKEN},
        {"no such port", reader, ZORV_PORT_FREQUENCY, 0, other, ZORV_ERR_NOT_FOUND},
        {"an input port", reader, ZORV_PORT_INPUT, 0, other, ZORV_ERR_INVALID_PORT_TYPE},
        {"part 1", reader, ZORV_PORT_TABLE, 1, other, ZORV_ERR_OUT_OF_RANGE},
        {"part -1", reader, ZORV_PORT_TABLE, -1, other, ZORV_ERR_OUT_OF_RANGE},
        {"part 1 detaching", reader, ZORV_PORT_TABLE, 1, 0, ZORV_ERR_OUT_OF_RANGE},
        {"a sample as the table", reader, ZORV_PORT_TABLE, 0, sample, ZORV_ERR_INVALID_TOKEN},
        {"a deleted table", reader, ZORV_PORT_TABLE, 0, gone, ZORV_ERR_INVALID_TOKEN},
        {"a unit as the table", reader, ZORV_PORT_TABLE, 0, reader, ZORV_ERR_INVALID_TOKEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Zorv_UseTable(c.unit, c.port, c.part, c.table), c.expected);
        EXPECT_EQ(PortOf(reader).zvtp_Table, attached);
        EXPECT_EQ(PortOf(reader).zvtp_Scale, 2.0f);
        EXPECT_EQ(ZorvF_RefsTaken(attached), 2);
        // A failed call must not keep a reference it took on the new table on the way.
        EXPECT_EQ(ZorvF_RefsTaken(&TableOf(other)->zvs_Thing), 1);
        ExpectHostMutexFree();
    }
}

TEST_F(TableTest, ADeletedTableIsFreedWhenDetached) { LetGoOfADeletedTable(false); }

TEST_F(TableTest, ADeletedTableIsFreedWhenReplaced) { LetGoOfADeletedTable(true); }

TEST_F(TableTest, ReleasingAUnitReleasesItsTable) {
    const int32_t follower = Zorv_CreateTable(1);
    ASSERT_GT(follower, 0);
    // The follower is already counted here, the reader and its table are not.
    const int32_t objects = ZorvF_GetObjectCount();
    const int32_t reader = CreateReader();
    const int32_t table = Zorv_CreateTable(5);
    ASSERT_GT(reader, 0);
    ASSERT_GT(table, 0);
    ZorvThing* tableThing = &TableOf(table)->zvs_Thing;
    ASSERT_EQ(Zorv_UseTable(reader, ZORV_PORT_TABLE, 0, table), 0);
    ASSERT_EQ(Zorv_Delete(table), 0);
    TickAndCollect();
    // The two are the reader and the deleted table, which the port still holds.
    EXPECT_EQ(ZorvF_GetObjectCount(), objects + 2);
    // Taken less released is what is still held. The creator's reference went with the delete.
    EXPECT_EQ(ZorvF_RefsTaken(tableThing) - ZorvF_RefsReleased(tableThing), 1);  // the port's

    ASSERT_EQ(Zorv_Delete(reader), 0);
    TickAndCollect();
    EXPECT_EQ(ZorvF_GetObjectCount(), objects + 2);  // the unit is handed back, not yet freed
    // A record returned behind the unit lets the front release it, and the
    // release of the unit drops the last reference of its table.
    ASSERT_EQ(Zorv_Delete(follower), 0);
    TickAndCollect();
    EXPECT_EQ(ZorvF_GetObjectCount(), objects);  // the follower now waits on the return list
    // Neither token finds anything any more, so the equal count comes from these two being gone
    // and not from some other object.
    EXPECT_TRUE(ZorvF_FindThing(reader) == nullptr && ZorvF_FindThing(table) == nullptr);
}
