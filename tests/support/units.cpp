/*
 * Drives single units by hand and checks the frames they make bit for bit. The unit helpers take a
 * token, which UnitOf turns into the live unit and PortOf into a port description from the unit's
 * class; the value, input and output helpers build on those two. Values and signals go straight
 * into the parts and ComputeBlock calls the unit's own compute operation, so no tick has to run,
 * while Connect, Set and StartWithPriority use the exported calls. A failed lookup marks the test
 * as failed. ExpectRecoversFromRest joins the pieces: settings in, blocks computed, outputs
 * compared with those of a fresh unit.
 */
#include "tests/support/units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "core/process.h"
#include "core/things.h"
#include "units/batches.h"
#include "units/lane_states.h"
#include "zorv.h"

namespace zorv_test {

// %a writes the exact binary value, so two floats one rounding apart do not print alike; the
// pattern beside it tells NaN payloads apart. For 1.0f the pattern is 0x3f800000.
std::string Show(float x) {
    char text[64];
    std::snprintf(text, sizeof text, "%a (0x%08x)", D(x), std::bit_cast<uint32_t>(x));
    return text;
}

::testing::AssertionResult SameBits(float actual, float expected) {
    // Compared as integers because float == would take +0 and -0 as equal and a NaN as unequal to
    // itself.
    if (std::bit_cast<uint32_t>(actual) == std::bit_cast<uint32_t>(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << Show(actual) << ", expected " << Show(expected);
}

::testing::AssertionResult SameBitsOrNaN(float actual, float expected) {
    if (std::isnan(actual) && std::isnan(expected)) return ::testing::AssertionSuccess();
    return SameBits(actual, expected);
}

void ExpectBlock(const Block& actual, const Block& expected, const std::string& what) {
    // EXPECT, not ASSERT, so one call reports each frame that differs.
    for (int i = 0; i < ZORV_BLOCK; ++i) EXPECT_TRUE(SameBitsOrNaN(actual[i], expected[i])) << what << ", frame " << i;
}

bool Differs(const Block& a, const Block& b) {
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        // Stricter than ExpectBlock: two NaNs with different payloads count as a difference here.
        if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return true;
    }
    return false;
}

Block Constant(float value) {
    Block block;
    block.fill(value);
    return block;
}

int32_t Create(uint32_t typeId, int32_t param) {
    const int32_t token = Zorv_CreateUnit(static_cast<int32_t>(typeId), 0, param);
    // A failure is recorded but the token is still returned, so the test goes on with a token that
    // is not positive.
    EXPECT_GT(token, 0) << "creating kind 0x" << std::hex << typeId << std::dec << " with " << param;
    return token;
}

namespace {
void FeedValues(int32_t token, uint32_t portId, int32_t part, const float* values) {
    ZorvInputPart* in = InputOf(token, portId, part);
    // ASSERT leaves only this function; the calling test runs on, with the failure recorded.
    ASSERT_NE(in, nullptr);
    for (int i = 0; i < ZORV_BLOCK; ++i) in->zvi_Values[i] = values[i];
    ZVU_NewLaneEpoch();  // as an applied value does: a batch may keep the values it read
}

// Every frame of every output part, in port-table order.
std::vector<float> AllOutputs(int32_t token) {
    std::vector<float> frames;
    // The token must name a live unit, since its class is read straight away.
    const ZorvUnitClass* cls = UnitOf(token)->zvu_Class;
    for (int p = 0; p < cls->zvc_NumPorts; ++p) {
        const ZorvPortDesc& port = cls->zvc_Ports[p];
        if (port.zvp_Kind != ZV_PORT_OUTPUT) continue;
        for (int part = 0; part < port.zvp_NumParts; ++part) {
            const Block block = OutputBlock(token, port.zvp_Id, part);
            frames.insert(frames.end(), block.begin(), block.end());
        }
    }
    return frames;
}
}  // namespace

void Feed(int32_t token, uint32_t portId, int32_t part, const Block& values) {
    FeedValues(token, portId, part, values.data());
}
void Feed(int32_t token, uint32_t portId, int32_t part, const float (&values)[ZORV_BLOCK]) {
    FeedValues(token, portId, part, values);
}
void Feed(int32_t token, uint32_t portId, const Block& values) { FeedValues(token, portId, 0, values.data()); }
void Feed(int32_t token, uint32_t portId, const float (&values)[ZORV_BLOCK]) { FeedValues(token, portId, 0, values); }

void Connect(int32_t from, uint32_t fromPort, int32_t fromPart, int32_t to, uint32_t toPort, int32_t toPart) {
    // The casts are needed because the exported call takes signed ids, while the tests hold port
    // ids unsigned.
    const int32_t status =
        Zorv_ConnectUnits(from, static_cast<int32_t>(fromPort), fromPart, to, static_cast<int32_t>(toPort), toPart);
    ASSERT_EQ(status, 0);
}

void Set(int32_t token, uint32_t portId, int32_t part, double value) {
    ASSERT_EQ(Zorv_SetPort(token, static_cast<int32_t>(portId), part, value), 0);
}

void StartWithPriority(int32_t token, int32_t priority) {
    ASSERT_EQ(Zorv_SetPriority(token, priority), 0);
    // Reached only when the priority was accepted, so a unit is not started here at a priority the
    // test did not ask for.
    ASSERT_EQ(Zorv_StartUnit(token), 0);
}

ZorvUnit* UnitOf(int32_t token) {
    // Asking the lookup for ZORV_THING_UNIT is what justifies the cast. A miss comes back as null
    // after the failure is recorded, and callers have to allow for it.
    auto* unit = reinterpret_cast<ZorvUnit*>(ZorvF_FindThingOfType(token, ZORV_THING_UNIT));
    EXPECT_NE(unit, nullptr) << "no live unit for token " << token;
    return unit;
}

std::vector<int> BatchSizes(const std::vector<int32_t>& tokens) {
    std::vector<int> sizes;
    for (int32_t token : tokens) {
        const ZorvUnit* unit = UnitOf(token);
        // The role and size on a unit count only if they were written for the present generation;
        // a role left from an earlier plan is passed over. Followers add nothing, so a batch of 8
        // gives one entry of 8.
        if (unit->zvu_PlanGeneration == gZorvProcess.passGeneration && unit->zvu_BatchRole == ZVU_BATCH_LEADER) {
            sizes.push_back(unit->zvu_BatchSize);
        }
    }
    // An ascending sort through reverse iterators leaves the vector descending: 2, 8, 4 becomes 8,
    // 4, 2.
    std::sort(sizes.rbegin(), sizes.rend());
    return sizes;
}

const ZorvPortDesc* PortOf(int32_t token, uint32_t portId) {
    ZorvUnit* unit = UnitOf(token);
    if (unit == nullptr) return nullptr;
    for (int i = 0; i < unit->zvu_Class->zvc_NumPorts; ++i) {
        if (unit->zvu_Class->zvc_Ports[i].zvp_Id == portId) return &unit->zvu_Class->zvc_Ports[i];
    }
    ADD_FAILURE() << "no port " << std::hex << portId;
    return nullptr;
}

void ApplyNow(int32_t token, uint32_t portId, int32_t part, float value) {
    const ZorvPortDesc* port = PortOf(token, portId);
    // A port that was found implies a live unit, so this one check covers both lookups.
    if (port != nullptr) ZVU_ApplyPortValue(UnitOf(token), port, part, value);
}

void ComputeBlock(int32_t token) {
    ZorvUnit* unit = UnitOf(token);
    if (unit != nullptr) unit->zvu_Compute(unit);
}

Block OutputBlock(int32_t token, uint32_t portId, int32_t part) {
    // Zero-filled, so a port that is not there gives a block of zeros beside the recorded failure.
    Block block{};
    const ZorvPortDesc* port = PortOf(token, portId);
    if (port == nullptr) return block;
    const float* values = ZVU_OutputPart(UnitOf(token), port, part)->zvo_Values;
    for (int i = 0; i < ZORV_BLOCK; ++i) block[i] = values[i];
    return block;
}

float VariableValue(int32_t token, uint32_t portId, int32_t part) {
    const ZorvPortDesc* port = PortOf(token, portId);
    return port == nullptr ? 0.0f : ZVU_VariablePart(UnitOf(token), port, part)->zvv_Value;
}

ZorvInputPart* InputOf(int32_t token, uint32_t portId, int32_t part) {
    const ZorvPortDesc* port = PortOf(token, portId);
    return port == nullptr ? nullptr : ZVU_InputPart(UnitOf(token), port, part);
}

void Apply(int32_t token, const UnitSettings& settings) {
    for (const PortValue& s : settings.set) ApplyNow(token, s.port, 0, s.value);
    for (const PortValue& s : settings.signals) {
        ZorvInputPart* in = InputOf(token, s.port);
        ASSERT_NE(in, nullptr);
        // Fills the whole block of part 0; the signal holds until something else writes the input.
        for (float& v : in->zvi_Values) v = s.value;
    }
}

void ExpectRecoversFromRest(uint32_t typeId, const UnitSettings& diverging, const UnitSettings& stable, int blocks) {
    const int32_t recovering = Zorv_CreateUnit(static_cast<int32_t>(typeId), 0, 0);
    const int32_t fresh = Zorv_CreateUnit(static_cast<int32_t>(typeId), 0, 0);
    ASSERT_GT(recovering, 0);
    ASSERT_GT(fresh, 0);
    Apply(recovering, diverging);
    bool diverged = false;
    // Stops after the first block with an infinity or NaN in it; 1000 blocks bound the wait for
    // settings that never diverge.
    for (int block = 0; block < 1000 && !diverged; ++block) {
        ComputeBlock(recovering);
        for (float v : AllOutputs(recovering)) diverged |= !std::isfinite(v);
    }
    ASSERT_TRUE(diverged) << "the diverging settings never left the finite numbers";
    Apply(recovering, stable);
    Apply(fresh, stable);
    for (int block = 0; block < blocks; ++block) {
        ComputeBlock(recovering);
        ComputeBlock(fresh);
        const std::vector<float> got = AllOutputs(recovering);
        const std::vector<float> want = AllOutputs(fresh);
        for (size_t i = 0; i < got.size(); ++i) {
            // Tested before the bits, because two units giving the same NaN would otherwise pass
            // as equal.
            ASSERT_TRUE(std::isfinite(got[i])) << "block " << block << ", value " << i;
            ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i]))
                << "block " << block << ", value " << i << ": " << got[i] << " against " << want[i];
        }
    }
    EXPECT_EQ(Zorv_Delete(recovering), 0);
    EXPECT_EQ(Zorv_Delete(fresh), 0);
}

void QueueSomeOf(int32_t player, int32_t data, int32_t frames, std::mt19937& random, int singleOneIn,
                 bool mayStop) {
    if (random() % 10 == 0) {
        EXPECT_EQ(Zorv_ClearDataQueue(player, ZORV_PORT_DATA_QUEUE), 0);
        return;
    }
    const auto first = static_cast<int32_t>(random() % frames);
    // The stretch stays inside the data: with 10 frames and first 7, the count is 1 + (0 to 2), at
    // most 3. This needs frames and singleOneIn to be at least 1.
    const int32_t count = random() % singleOneIn == 0 ? 1 : 1 + static_cast<int32_t>(random() % (frames - first));
    const int32_t flags[] = {0, ZORV_QUEUE_LOOP, ZORV_QUEUE_AUTO_STOP, ZORV_QUEUE_LOOP | ZORV_QUEUE_AUTO_STOP};
    // The flag is drawn before the stop bit is masked off, so mayStop does not change how many
    // random numbers are used.
    const int32_t flag = flags[random() % 4] & (mayStop ? ~0 : ~ZORV_QUEUE_AUTO_STOP);
    EXPECT_EQ(Zorv_QueueData(player, ZORV_PORT_DATA_QUEUE, data, first, count, flag), 0);
}

}  // namespace zorv_test
