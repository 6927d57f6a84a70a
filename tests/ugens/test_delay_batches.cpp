// The delays in batches (the fixed ones unit after unit, the variable ones
// in lanes) against their one-unit computes on the scalar path, bit for bit: every output frame, every slot of every line (the guard slot
// included) and its write position after every block. Fixed lengths at the
// edges (1, under a block, a block, a block and one, lengths that wrap
// mid-block, long); variable delays with times fed frame by frame (0,
// negative, one frame and a half, beyond the line, infinite, not a number),
// one read from another delay's output, one from a later variable delay's
// and one from its own; delays whose input is their own output or a later
// delay's; units stopped and started between ticks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "back/back.h"
#include "tests/support/units.h"
#include "ugens/delay_line.h"
#include "ugens/simd.h"
#include "zorv.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kBlocks = 300;
constexpr int32_t kFixedLengths[] = {1, 2, 7, 8, 9, 13, 16, 17, 24, 63, 64, 100, 1000, 4410, 3, 8, 12, 40};
// Two batches' worth of variable delays: lines of every length first, then
// long ones only, which read more than a block back unless an edge time
// comes (blocks without edges are drawn for all units together).
constexpr int32_t kVariableLengths[] = {1,  2,   5,   8,   9,    16,   17,  30,  64,  100, 257, 1000, 4410, 3,   50,  200,
                                        20, 4410, 31, 100, 257, 1001, 600, 33,  47,  999, 64,  130,  2000, 75, 18, 300};

using zorv_test::Bits;

struct Patch {
    std::vector<int32_t> fixed;
    std::vector<int32_t> variable;
};

float DrawTime(std::mt19937& random, int32_t length, bool edges) {
    static const float kEdges[] = {0.0f, -0.0f, -1.0f, 1.5f / 44100.0f, 1.0f / 44100.0f, 1e30f, -kInf, kInf, kNaN,
                                   8.0f / 44100.0f, 9.0f / 44100.0f, 8.5f / 44100.0f};
    if (edges && random() % 4 == 0) return kEdges[random() % std::size(kEdges)];
    const float low = edges ? 0.0f : 7.0f;  // a block back, or just within it
    const float frames = low + (static_cast<float>(length) * 1.2f - low) * static_cast<float>(random() >> 8) * 0x1p-24f;
    return frames / 44100.0f;
}

Patch Build() {
    Patch patch;
    for (int32_t n : kFixedLengths) patch.fixed.push_back(zorv_test::Create(ZORV_UNIT_DELAY_FIXED, n));
    for (int32_t n : kVariableLengths) patch.variable.push_back(zorv_test::Create(ZORV_UNIT_DELAY_VARIABLE, n));
    for (int32_t unit : patch.fixed) EXPECT_EQ(Zorv_StartUnit(unit), 0);
    for (int32_t unit : patch.variable) EXPECT_EQ(Zorv_StartUnit(unit), 0);
    const std::vector<int32_t>& f = patch.fixed;
    const std::vector<int32_t>& v = patch.variable;
    zorv_test::Connect(f[9], ZORV_PORT_OUTPUT, f[2], ZORV_PORT_INPUT);        // a later delay's
    zorv_test::Connect(v[11], ZORV_PORT_OUTPUT, v[3], ZORV_PORT_INPUT);
    zorv_test::Connect(v[8], ZORV_PORT_OUTPUT, v[8], ZORV_PORT_DELAY_TIME);   // its time from its own output
    zorv_test::Connect(f[12], ZORV_PORT_OUTPUT, v[10], ZORV_PORT_DELAY_TIME); // from a fixed delay
    zorv_test::Connect(v[25], ZORV_PORT_OUTPUT, v[18], ZORV_PORT_INPUT);      // among the long ones
    zorv_test::Connect(v[27], ZORV_PORT_OUTPUT, v[12], ZORV_PORT_DELAY_TIME); // a later delay's, as a time
    return patch;
}

// Two delays fed until they are made to delay their own output (with their
// lines full of what they were fed, so that what they recirculate shows).
constexpr int kOwnInputFrom = 100;

bool Fed(const Patch& patch, int32_t unit, int block) {
    const std::vector<int32_t>& f = patch.fixed;
    const std::vector<int32_t>& v = patch.variable;
    const bool own = unit == f[4] || unit == v[6] || unit == v[21];
    return unit != f[2] && unit != v[3] && unit != v[18] && !(own && block >= kOwnInputFrom);
}

// Between blocks: inputs and times fed, repeated over a block or not; every
// 16 blocks a tick, a unit stopped or started now and then.
void Change(const Patch& patch, int block, std::mt19937& random) {
    for (const std::vector<int32_t>* units : {&patch.fixed, &patch.variable}) {
        for (int32_t unit : *units) {
            if (!Fed(patch, unit, block)) continue;
            zorv_test::Block input{};
            for (float& x : input) x = static_cast<float>(random() >> 8) * 0x1p-23f - 1.0f;
            zorv_test::Feed(unit, ZORV_PORT_INPUT, input);
        }
    }
    const bool edges = random() % 3 == 0;
    for (size_t k = 0; k < patch.variable.size(); ++k) {
        if (k == 8 || k == 10 || k == 12) continue;  // connected
        zorv_test::Block time{};
        const bool repeated = random() % 2 == 0;
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            time[i] = repeated && i > 0 ? time[0] : DrawTime(random, kVariableLengths[k], edges);
        }
        zorv_test::Feed(patch.variable[k], ZORV_PORT_DELAY_TIME, time);
    }
    if (block == kOwnInputFrom) {
        zorv_test::Connect(patch.fixed[4], ZORV_PORT_OUTPUT, patch.fixed[4], ZORV_PORT_INPUT);
        zorv_test::Connect(patch.variable[6], ZORV_PORT_OUTPUT, patch.variable[6], ZORV_PORT_INPUT);
        zorv_test::Connect(patch.variable[21], ZORV_PORT_OUTPUT, patch.variable[21], ZORV_PORT_INPUT);
    }
    if (block == 95) {
        EXPECT_EQ(Zorv_StopUnit(patch.fixed[6]), 0);
        EXPECT_EQ(Zorv_StopUnit(patch.variable[7]), 0);
    }
    if (block == 191) {
        EXPECT_EQ(Zorv_StartUnit(patch.fixed[6]), 0);
        EXPECT_EQ(Zorv_StartUnit(patch.variable[7]), 0);
    }
}

void Trace(std::vector<uint32_t>& trace, int32_t token) {
    for (float v : zorv_test::OutputBlock(token, ZORV_PORT_OUTPUT)) trace.push_back(Bits(v));
    const ZorvDelayLine* line = ZVU_DelayLineOf(zorv_test::UnitOf(token));
    trace.push_back(static_cast<uint32_t>(line->index));
    for (int32_t s = 0; s <= line->length; ++s) trace.push_back(Bits(line->buffer[s]));
}

struct Batches {
    std::vector<int> fixed;
    std::vector<int> variable;
};

std::vector<uint32_t> RenderDelays(ZVU_SimdPath path, Batches* batches = nullptr) {
    std::vector<uint32_t> trace;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    std::mt19937 random(2029);
    const Patch patch = Build();
    ZorvS_Tick(nullptr, nullptr);  // the starts take effect
    for (int block = 0; block < kBlocks; ++block) {
        Change(patch, block, random);
        if (block % 16 == 15) {
            ZorvS_Tick(nullptr, nullptr);
        } else {
            ZorvS_RunUnitList(&gZorvCompute.runLists[1]);
        }
        if (block == 0 && batches != nullptr) {
            batches->fixed = zorv_test::BatchSizes(patch.fixed);
            batches->variable = zorv_test::BatchSizes(patch.variable);
        }
        for (int32_t unit : patch.fixed) Trace(trace, unit);
        for (int32_t unit : patch.variable) Trace(trace, unit);
    }
    EXPECT_EQ(Zorv_Terminate(), 0);
    return trace;
}

std::string FirstDifference(const std::vector<uint32_t>& want, const std::vector<uint32_t>& got) {
    if (want.size() != got.size()) return "lengths differ";
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] != got[i]) {
            return "at " + std::to_string(i) + ": " + std::to_string(got[i]) + ", not " + std::to_string(want[i]);
        }
    }
    return "";
}

class DelayBatches : public zorv_test::PathTest {};

// The delays must have formed full batches: the fixed ones 16 at a time on
// both paths, the variable ones a pair of vectors of lanes.
TEST_P(DelayBatches, DelaysMatchTheScalarPath) {
    const int pair = GetParam() == ZVU_SIMD_AVX512 ? 16 : 8;
    const std::vector<uint32_t> want = RenderDelays(ZVU_SIMD_SCALAR);
    Batches batches;
    const std::vector<uint32_t> got = RenderDelays(GetParam(), &batches);
    EXPECT_EQ(FirstDifference(want, got), "");
    ASSERT_FALSE(batches.fixed.empty());
    EXPECT_EQ(batches.fixed[0], 16) << ::testing::PrintToString(batches.fixed);
    ASSERT_FALSE(batches.variable.empty());
    EXPECT_EQ(batches.variable[0], pair) << ::testing::PrintToString(batches.variable);
}

INSTANTIATE_TEST_SUITE_P(Paths, DelayBatches, ::testing::Values(ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const auto& info) { return std::string(ZVU_SimdPathName(info.param)); });

}  // namespace
