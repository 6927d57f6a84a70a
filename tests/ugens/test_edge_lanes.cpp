// Batches fed values at the edges, bit for bit: phase oscillators,
// band-limited waves, state-variable filters and variable delays in groups
// of sizes that leave units alone beside a batch (9, 12, 15: on AVX2 a batch
// of 8 and the rest alone; 17, 31), whose frequencies, amplitudes, phases,
// widths and delay times are not numbers, infinities, signed zeros, tiny or
// huge; some read a shared driver (one block for many lanes), an infinite
// block, or their own output. As they play, values are applied, inputs are
// connected and let go, members stop and start again (one at another
// priority), and the path goes to the scalar one and back. Every vector
// path must give the scalar path's every value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/same_bits.h"
#include "tests/support/units.h"
#include "ugens/simd.h"
#include "zorv.h"

namespace {

using zorv_test::Patch;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const double kFrequencies[] = {kNaN, kInf, -kInf, -0.0, 0.0, 1e30, -1e30, 22050.0, -22050.0,
                               44100.0, 1e-40, 440.0, -440.0, 3e38, 30000.0, 97.0, -5.0};
const double kAmplitudes[] = {0.3, kNaN, kInf, -0.0, 1.0, -1.0, 1e30, 0.05, -0.2};
const double kPhases[] = {-0.0, kNaN, kInf, -kInf, 1.0, -1.0, 0.999999, 7.5, -7.5, 0.5, -0.5, 0.0};
const double kWidths[] = {0.0, kNaN, kInf, -kInf, -0.0, 1.0, -1.0, 0.5, 2.0};
const double kDelays[] = {0.001, kNaN, kInf, -kInf, -0.0, 0.0, -1.0, 1e30, 0.5, 0.0499, 0.05, 1e-9, 0.02};

template <size_t N>
double Pick(const double (&values)[N], int k) { return values[k % N]; }

// Values the engine may refuse are sent as they are; a refusal is no fault.
void Send(int32_t unit, uint32_t port, double value) { (void)Zorv_SetPort(unit, port, 0, value); }

struct Group {
    uint32_t kind;
    int count;
};

// What a render builds: the drivers, then the group's units; kept for the
// changes as it plays.
struct Built {
    int32_t driver = 0;    // a slow triangle scaled to -3000..5000
    int32_t infinite = 0;  // a block of +infinity
    int32_t source = 0;    // a square wave, the input of filters and delays
    std::vector<int32_t> units;
};
Built gBuilt;

uint32_t ControlPort(uint32_t kind) {
    return kind == ZORV_UNIT_DELAY_VARIABLE ? ZORV_PORT_DELAY_TIME : ZORV_PORT_FREQUENCY;
}

void BuildGroup(Patch& p, const Group& g) {
    gBuilt = Built{};
    gBuilt.driver = p.Unit(ZORV_UNIT_WAVE_TRIANGLE);
    Patch::Set(gBuilt.driver, ZORV_PORT_FREQUENCY, 3.0);
    Patch::Set(gBuilt.driver, ZORV_PORT_AMPLITUDE, 1.0);
    const int32_t scale = p.Unit(ZORV_UNIT_MATH_MULTIPLY_ADD);
    Patch::Connect(gBuilt.driver, scale, ZORV_PORT_INPUT_A);
    Patch::Set(scale, ZORV_PORT_INPUT_B, 4000.0);
    Patch::Set(scale, ZORV_PORT_INPUT_C, 1000.0);
    gBuilt.driver = scale;
    gBuilt.infinite = p.Unit(ZORV_UNIT_MATH_MULTIPLY);
    Patch::Set(gBuilt.infinite, ZORV_PORT_INPUT_A, 3e38);
    Patch::Set(gBuilt.infinite, ZORV_PORT_INPUT_B, 10.0);
    gBuilt.source = p.Unit(ZORV_UNIT_WAVE_SQUARE);
    Patch::Set(gBuilt.source, ZORV_PORT_FREQUENCY, 311.0);
    const bool delay = g.kind == ZORV_UNIT_DELAY_VARIABLE;
    const bool filter = g.kind == ZORV_UNIT_FILTER_STATE_VARIABLE;
    const uint32_t control = ControlPort(g.kind);
    for (int k = 0; k < g.count; ++k) {
        const int32_t u = p.Unit(g.kind, delay ? 2205 : 0);
        gBuilt.units.push_back(u);
        if (delay) {
            Send(u, ZORV_PORT_DELAY_TIME, Pick(kDelays, k));
        } else {
            Send(u, ZORV_PORT_FREQUENCY, filter ? std::fabs(Pick(kFrequencies, k)) : Pick(kFrequencies, k));
            Send(u, ZORV_PORT_AMPLITUDE, Pick(kAmplitudes, k));
        }
        if (filter) Send(u, ZORV_PORT_DAMPING, k % 3 == 1 ? kNaN : 0.1 + 0.05 * k);
        if (!delay && !filter) Send(u, ZORV_PORT_PHASE, Pick(kPhases, k));
        if (g.kind == ZORV_UNIT_WAVE_BAND_PULSE) Send(u, ZORV_PORT_WIDTH, Pick(kWidths, k));
        if (delay || filter) Patch::Connect(gBuilt.source, u, ZORV_PORT_INPUT);
        // Filters share the driver's block in most lanes.
        if (filter ? k % 4 != 3 : k % 5 == 2) Patch::Connect(gBuilt.driver, u, control);
        if (k % 7 == 4) Patch::Connect(gBuilt.infinite, u, control);
        if (k % 11 == 6) Patch::Connect(u, u, control);
    }
    p.StartAll();
}

// Changes as the group plays, the same in every render; `path` is the
// render's path, left for the scalar one and taken again.
void ChangeGroup(const Group& g, int tick, ZVU_SimdPath path) {
    const std::vector<int32_t>& u = gBuilt.units;
    const uint32_t control = ControlPort(g.kind);
    const int n = static_cast<int>(u.size());
    switch (tick) {
    case 3: Send(u[0], control, kNaN); break;
    case 5: Send(u[n - 1], control, -kInf); break;
    case 7: Patch::Connect(gBuilt.driver, u[1], control); break;
    case 9: Patch::Connect(u[n - 1], u[0], control); break;  // a later member
    case 11: EXPECT_EQ(Zorv_DisconnectUnits(u[1], control, 0), 0); break;
    case 13: EXPECT_EQ(Zorv_StopUnit(u[n / 2]), 0); break;
    case 15: Send(u[n / 2], control, 1000.0); break;  // while it is stopped
    case 17: EXPECT_EQ(Zorv_StartUnit(u[n / 2]), 0); break;
    case 19:
        EXPECT_EQ(Zorv_StopUnit(u[2]), 0);
        zorv_test::StartWithPriority(u[2], 2);  // computed before every other unit
        break;
    case 21: EXPECT_EQ(Zorv_DisconnectUnits(u[0], control, 0), 0); break;
    case 23: EXPECT_EQ(Zorv_StopUnit(gBuilt.driver), 0); break;  // its block held
    case 25: ZVU_UseSimdPath(ZVU_SIMD_SCALAR); break;
    case 27: ZVU_UseSimdPath(path); break;
    case 29: EXPECT_EQ(Zorv_StartUnit(gBuilt.driver), 0); break;
    case 31: Send(u[3 % n], ZORV_PORT_AMPLITUDE, -0.0); break;
    default: break;
    }
    if (tick >= 33 && tick % 3 == 0) {
        const bool delay = g.kind == ZORV_UNIT_DELAY_VARIABLE;
        Send(u[tick % n], control, delay ? Pick(kDelays, tick) : Pick(kFrequencies, tick));
    }
}

class EdgeLanes : public zorv_test::PathTest {};

TEST_P(EdgeLanes, MatchTheScalarPath) {
    const uint32_t kinds[] = {ZORV_UNIT_WAVE_SINE,          ZORV_UNIT_WAVE_SAWTOOTH,       ZORV_UNIT_WAVE_BAND_SAWTOOTH,
                              ZORV_UNIT_WAVE_BAND_PULSE,    ZORV_UNIT_WAVE_BAND_SQUARE,    ZORV_UNIT_WAVE_BAND_TRIANGLE,
                              ZORV_UNIT_FILTER_STATE_VARIABLE, ZORV_UNIT_DELAY_VARIABLE};
    const int counts[] = {9, 12, 15, 17, 31};
    constexpr int kTicks = 48;
    for (uint32_t kind : kinds) {
        for (int count : counts) {
            const Group g{kind, count};
            const auto build = [&](Patch& p) { BuildGroup(p, g); };
            const auto changes = [&](ZVU_SimdPath path) {
                return [&g, path](const Patch&, int tick) { ChangeGroup(g, tick, path); };
            };
            const zorv_test::Trace want =
                zorv_test::RenderOnPath(ZVU_SIMD_SCALAR, build, changes(ZVU_SIMD_SCALAR), kTicks);
            std::vector<int> batches;
            const auto look = [&](const Patch&, int tick, zorv_test::Trace&) {
                if (tick == 0) batches = zorv_test::BatchSizes(gBuilt.units);
            };
            const zorv_test::Trace got =
                zorv_test::RenderOnPath(GetParam(), build, changes(GetParam()), kTicks, look);
            // Beyond a batch's worth, the group computes in lanes.
            if (GetParam() != ZVU_SIMD_SSE2 && count >= 15) {
                EXPECT_FALSE(batches.empty()) << "kind " << std::hex << kind << std::dec << ", " << count << " units";
            }
            EXPECT_TRUE(zorv_test::SameTrace(got, want)) << "kind " << std::hex << kind << std::dec << ", " << count
                                                         << " units";
        }
    }
}

// Exponential lags in one batch, the first reading the last one's output
// (a later member: it reads that output's last block, as alone), all fed a
// signal so small that every block ends within the snapping distance of its
// last input frame: the state snaps onto the frame the unit read, not onto
// the one its later member has just written.
TEST_P(EdgeLanes, LagReadingALaterMemberSnapsOntoTheFrameItRead) {
    std::vector<int32_t> lags;
    std::vector<int> batches;
    const auto build = [&](Patch& p) {
        lags.clear();
        const int32_t sine = p.Unit(ZORV_UNIT_WAVE_SINE);
        Patch::Set(sine, ZORV_PORT_FREQUENCY, 1378.125);  // 32 frames a period: each block ends elsewhere
        Patch::Set(sine, ZORV_PORT_AMPLITUDE, 4e-31);
        for (int k = 0; k < 8; ++k) {
            lags.push_back(p.Unit(ZORV_UNIT_LAG_EXPONENTIAL));
            Patch::Set(lags.back(), ZORV_PORT_HALF_LIFE, k == 7 ? 0.0 : 0.0005 * (k + 1));
        }
        Patch::Connect(lags.back(), lags[0], ZORV_PORT_INPUT);
        for (int k = 1; k < 8; ++k) Patch::Connect(sine, lags[k], ZORV_PORT_INPUT);
        p.StartAll();
    };
    const auto look = [&](const Patch&, int tick, zorv_test::Trace& trace) {
        if (tick == 0) batches = zorv_test::BatchSizes(lags);
        zorv_test::KeepState(trace, tick, 1, "current value", zorv_test::VariableValue(lags[0], ZORV_PORT_CURRENT_VALUE));
    };
    const zorv_test::Trace want = zorv_test::RenderOnPath(ZVU_SIMD_SCALAR, build, nullptr, 8, look);
    const zorv_test::Trace got = zorv_test::RenderOnPath(GetParam(), build, nullptr, 8, look);
    if (GetParam() != ZVU_SIMD_SSE2) {
        EXPECT_FALSE(batches.empty()) << "the lags compute alone";
    }
    EXPECT_TRUE(zorv_test::SameTrace(got, want));
}

INSTANTIATE_TEST_SUITE_P(Paths, EdgeLanes, ::testing::Values(ZVU_SIMD_SSE2, ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const auto& info) { return std::string(ZVU_SimdPathName(info.param)); });

}  // namespace
