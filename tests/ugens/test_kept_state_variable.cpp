// State-variable filters in batches whose settings change between ticks, bit
// for bit: sawtooths through filters, listed voice after voice, so that the
// filters compute in pairs of vectors, single vectors and alone. Between
// ticks their frequency, amplitude and damping change (posted ahead for a
// chosen tick, or set just before it), a frequency is connected to another
// unit and disconnected, a filter stops and starts again, and one filter is
// made unstable until its state overflows and restarts from rest. Each
// vector path must give, after every tick, the scalar path's four outputs
// and two states of every filter: a batch that keeps its lanes from one
// block to the next must take every change from the tick it is due. The
// same again with every filter but the unstable one swept by one LagLinear
// connected to its frequency (a coefficient that holds, then ramps): batches
// whose frequencies all read that block, and one mixed with a filter's own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <bit>
#include <string>
#include <tuple>
#include <vector>

#include "back/back.h"
#include "tests/support/units.h"
#include "ugens/state_variable.h"
#include "ugens/simd.h"
#include "zorv.h"

namespace {

constexpr int kTicks = 48;
constexpr int kFilters = 27;   // on AVX-512: a pair of 16, a vector of 8, 3 alone
constexpr int kUnstable = 20;  // made unstable at tick 6, stable again at tick 30

// Where the filters' frequencies come from.
enum class Frequencies { Own, OneSweep };

struct Patch {
    std::vector<int32_t> saws, filters;
    int32_t control = 0;  // a slow sine scaled to 200..1800 Hz, a frequency to connect
    int32_t sweep = 0;    // OneSweep: a LagLinear's coefficient, 0 -> 0.04 in 0.01 s, then held

    void Build(Frequencies frequencies) {
        if (frequencies == Frequencies::OneSweep) {
            sweep = zorv_test::Create(ZORV_UNIT_LAG_LINEAR);
            zorv_test::Set(sweep, ZORV_PORT_RAMP_TIME, 0.01);
            zorv_test::Set(sweep, ZORV_PORT_INPUT, 0.04);
            EXPECT_EQ(Zorv_StartUnit(sweep), 0);
        }
        for (int k = 0; k < kFilters; ++k) {
            const int32_t saw = zorv_test::Create(ZORV_UNIT_WAVE_SAWTOOTH);
            zorv_test::Set(saw, ZORV_PORT_FREQUENCY, 55.0 + 31.0 * k);
            zorv_test::Set(saw, ZORV_PORT_AMPLITUDE, 0.3);
            const int32_t filter = zorv_test::Create(ZORV_UNIT_FILTER_STATE_VARIABLE);
            zorv_test::Set(filter, ZORV_PORT_FREQUENCY, 300.0 + 97.0 * k);
            zorv_test::Set(filter, ZORV_PORT_AMPLITUDE, 0.9 - 0.01 * k);
            zorv_test::Set(filter, ZORV_PORT_DAMPING, 0.1 + 0.03 * k);
            EXPECT_EQ(Zorv_ConnectUnits(saw, ZORV_PORT_OUTPUT, 0, filter, ZORV_PORT_INPUT, 0), 0);
            if (sweep != 0 && k != kUnstable) {
                EXPECT_EQ(Zorv_ConnectUnits(sweep, ZORV_PORT_OUTPUT, 0, filter, ZORV_PORT_FREQUENCY, 0), 0);
            }
            EXPECT_EQ(Zorv_StartUnit(saw), 0);
            EXPECT_EQ(Zorv_StartUnit(filter), 0);
            saws.push_back(saw);
            filters.push_back(filter);
        }
        const int32_t slow = zorv_test::Create(ZORV_UNIT_WAVE_SINE);
        zorv_test::Set(slow, ZORV_PORT_FREQUENCY, 5.0);
        zorv_test::Set(slow, ZORV_PORT_AMPLITUDE, 1.0);
        control = zorv_test::Create(ZORV_UNIT_MATH_MULTIPLY_ADD);
        EXPECT_EQ(Zorv_ConnectUnits(slow, ZORV_PORT_OUTPUT, 0, control, ZORV_PORT_INPUT_A, 0), 0);
        zorv_test::Set(control, ZORV_PORT_INPUT_B, 800.0);
        zorv_test::Set(control, ZORV_PORT_INPUT_C, 1000.0);
        EXPECT_EQ(Zorv_StartUnit(slow), 0);
        EXPECT_EQ(Zorv_StartUnit(control), 0);
    }
};

// A filter's port value due at a tick: posted ahead, before the first tick,
// for that tick, or set just before that tick is rendered.
struct Change {
    int tick;
    bool ahead;
    int filter;
    int32_t port;
    double value;
};

// The lanes named are those of AVX-512 (a pair 0..15, a vector 16..23, then
// filters alone); AVX2 makes the same batches of vectors of four (four
// vectors 0..15, two 16..23).
const Change kChanges[] = {
    {2, true, 0, ZORV_PORT_FREQUENCY, 2000.0},  // first lane
    {2, false, 5, ZORV_PORT_DAMPING, 1.5},       // a middle lane
    {3, true, 7, ZORV_PORT_AMPLITUDE, -0.5},     // last lane of an AVX2 vector
    {4, false, 15, ZORV_PORT_FREQUENCY, 50.0},   // last lane of a pair
    {4, true, 16, ZORV_PORT_DAMPING, 0.05},      // first lane of the vector of 8
    {5, false, 24, ZORV_PORT_AMPLITUDE, 0.25},   // a filter alone
    {6, true, kUnstable, ZORV_PORT_DAMPING, -1.9},
    {6, true, kUnstable, ZORV_PORT_FREQUENCY, 8000.0},
    // Many at once.
    {10, true, 1, ZORV_PORT_FREQUENCY, 700.0},
    {10, true, 8, ZORV_PORT_AMPLITUDE, 0.1},
    {10, true, 23, ZORV_PORT_DAMPING, 2.0},
    {10, false, 12, ZORV_PORT_FREQUENCY, 20000.0},
    {14, false, 3, ZORV_PORT_DAMPING, 0.4},  // while it is stopped
    {22, true, 26, ZORV_PORT_FREQUENCY, 1200.0},
    {30, false, kUnstable, ZORV_PORT_DAMPING, 0.5},
    {30, false, kUnstable, ZORV_PORT_FREQUENCY, 900.0},
    {35, true, 0, ZORV_PORT_AMPLITUDE, 0.0},
    {40, false, 9, ZORV_PORT_DAMPING, 0.8},  // after its frequency was disconnected
};

void BetweenTicks(Patch& p, int t) {
    switch (t) {
    case 12: EXPECT_EQ(Zorv_StopUnit(p.filters[3]), 0); break;
    case 16:  // a frequency that changes every block: that batch keeps nothing (100: in place of the sweep)
        EXPECT_GE(Zorv_ConnectUnits(p.control, ZORV_PORT_OUTPUT, 0, p.filters[9], ZORV_PORT_FREQUENCY, 0), 0);
        break;
    case 20: EXPECT_EQ(Zorv_StartUnit(p.filters[3]), 0); break;
    case 26: EXPECT_EQ(Zorv_DisconnectUnits(p.filters[9], ZORV_PORT_FREQUENCY, 0), 0); break;
    case 28:  // the sweep ramps on to 0.5 over the rest of the render
        if (p.sweep != 0) {
            zorv_test::Set(p.sweep, ZORV_PORT_RAMP_TIME, 0.03);
            zorv_test::Set(p.sweep, ZORV_PORT_INPUT, 0.5);
        }
        break;
    default: break;
    }
    for (const Change& c : kChanges) {  // 100 where the frequency is connected
        if (!c.ahead && c.tick == t) {
            EXPECT_GE(Zorv_SetPort(p.filters[c.filter], c.port, 0, c.value), 0);
        }
    }
}

struct Rendered {
    std::vector<std::vector<float>> ticks;  // every filter's four outputs, then its low and band states
    std::vector<int> batches;               // the filters' batch sizes after the first tick, largest first
    bool restarted = false;                 // the unstable filter's state overflowed and restarted from rest
};

Rendered Render(ZVU_SimdPath path, Frequencies frequencies) {
    Rendered r;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    Patch p;
    p.Build(frequencies);
    const int32_t first = Zorv_GetTickCount();
    for (const Change& c : kChanges) {
        if (c.ahead) {
            EXPECT_GE(Zorv_SetPortAt(first + c.tick, p.filters[c.filter], c.port, 0, c.value), 0);
        }
    }
    float mix[2 * ZORV_TICK_FRAMES];
    float lastBand = 0.0f;
    for (int t = 0; t < kTicks; ++t) {
        BetweenTicks(p, t);
        EXPECT_EQ(Zorv_RenderTicksFloat(1, nullptr, mix), 1);
        std::vector<float> values;
        for (int32_t filter : p.filters) {
            for (uint32_t port : {ZORV_PORT_LOWPASS, ZORV_PORT_BANDPASS, ZORV_PORT_HIGHPASS, ZORV_PORT_OUTPUT}) {
                for (float v : zorv_test::OutputBlock(filter, port)) values.push_back(v);
            }
            const auto* self = reinterpret_cast<const FilterStateVariableUnit*>(zorv_test::UnitOf(filter));
            values.push_back(self->low);
            values.push_back(self->band);
        }
        const auto* unstable =
            reinterpret_cast<const FilterStateVariableUnit*>(zorv_test::UnitOf(p.filters[kUnstable]));
        const float band = std::fabs(unstable->band);
        r.restarted = r.restarted || (lastBand > 1e20f && band < lastBand);
        lastBand = band;
        r.ticks.push_back(std::move(values));
        if (t == 0) r.batches = zorv_test::BatchSizes(p.filters);
    }
    EXPECT_EQ(Zorv_Terminate(), 0);
    return r;
}

std::string Describe(size_t i) {
    constexpr size_t kPerFilter = 4 * ZORV_BLOCK + 2;
    static const char* const kParts[] = {"lowpass", "bandpass", "highpass", "output"};
    const size_t at = i % kPerFilter;
    const std::string filter = "filter " + std::to_string(i / kPerFilter) + " ";
    if (at >= 4 * ZORV_BLOCK) return filter + (at == 4 * ZORV_BLOCK ? "low" : "band");
    return filter + kParts[at / ZORV_BLOCK] + "[" + std::to_string(at % ZORV_BLOCK) + "]";
}

class KeptStateVariable : public ::testing::TestWithParam<std::tuple<ZVU_SimdPath, Frequencies>> {
protected:
    void SetUp() override {
        if (!ZVU_SimdPathRuns(std::get<0>(GetParam()))) GTEST_SKIP() << "the path does not run on this processor";
    }
};

TEST_P(KeptStateVariable, ChangesBetweenTicksMatchTheScalarPath) {
    const auto [path, frequencies] = GetParam();
    const Rendered want = Render(ZVU_SIMD_SCALAR, frequencies);
    const Rendered got = Render(path, frequencies);
    EXPECT_TRUE(want.restarted) << "the unstable filter never overflowed";
    EXPECT_EQ(got.batches, (std::vector<int>{16, 8}));
    ASSERT_EQ(want.ticks.size(), got.ticks.size());
    for (size_t t = 0; t < want.ticks.size(); ++t) {
        ASSERT_EQ(want.ticks[t].size(), got.ticks[t].size()) << "tick " << t;
        for (size_t i = 0; i < want.ticks[t].size(); ++i) {
            ASSERT_EQ(std::bit_cast<uint32_t>(want.ticks[t][i]), std::bit_cast<uint32_t>(got.ticks[t][i]))
                << "tick " << t << ", " << Describe(i) << ": " << zorv_test::Show(got.ticks[t][i])
                << " where the scalar path gives " << zorv_test::Show(want.ticks[t][i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, KeptStateVariable,
                         ::testing::Combine(::testing::Values(ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                                            ::testing::Values(Frequencies::Own, Frequencies::OneSweep)),
                         [](const auto& info) {
                             const bool own = std::get<1>(info.param) == Frequencies::Own;
                             return std::string(ZVU_SimdPathName(std::get<0>(info.param))) +
                                    (own ? "_OwnFrequencies" : "_OneSweep");
                         });

}  // namespace
