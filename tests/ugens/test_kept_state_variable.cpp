// State-variable filters in batches whose settings change between ticks, bit
// for bit: sawtooths through filters, listed voice after voice, so that the
// filters compute in pairs of vectors, single vectors and alone. Between
// ticks their frequency, amplitude and damping change (posted ahead for a
// chosen tick, or set just before it), a frequency is connected to another
// unit and disconnected, a filter stops and starts again, and one filter is
// made unstable until its state overflows and restarts from rest. Each
// vector path must give, after every tick, the scalar path's four outputs
// and two states of every filter (and the mix, the 16-bit frames and every
// other unit's outputs, on the same-bits bench): a batch that keeps its
// lanes from one block to the next must take every change from the tick it
// is due. The same again with every filter but the unstable one swept by one
// LagLinear connected to its frequency (a coefficient that holds, then
// ramps): batches whose frequencies all read that block, and one mixed with a
// filter's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/same_bits.h"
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

// The units of the patch, by role; they are created through the bench's
// patch, which keeps every one's outputs.
struct Voices {
    std::vector<int32_t> saws, filters;
    int32_t control = 0;  // a slow sine scaled to 200..1800 Hz, a frequency to connect
    int32_t sweep = 0;    // OneSweep: a LagLinear's coefficient, 0 -> 0.04 in 0.01 s, then held

    void Build(zorv_test::Patch& p, Frequencies frequencies) {
        using zorv_test::Patch;
        if (frequencies == Frequencies::OneSweep) {
            sweep = p.Unit(ZORV_UNIT_LAG_LINEAR);
            Patch::Set(sweep, ZORV_PORT_RAMP_TIME, 0.01);
            Patch::Set(sweep, ZORV_PORT_INPUT, 0.04);
            EXPECT_EQ(Zorv_StartUnit(sweep), 0);
        }
        for (int k = 0; k < kFilters; ++k) {
            const int32_t saw = p.Unit(ZORV_UNIT_WAVE_SAWTOOTH);
            Patch::Set(saw, ZORV_PORT_FREQUENCY, 55.0 + 31.0 * k);
            Patch::Set(saw, ZORV_PORT_AMPLITUDE, 0.3);
            const int32_t filter = p.Unit(ZORV_UNIT_FILTER_STATE_VARIABLE);
            Patch::Set(filter, ZORV_PORT_FREQUENCY, 300.0 + 97.0 * k);
            Patch::Set(filter, ZORV_PORT_AMPLITUDE, 0.9 - 0.01 * k);
            Patch::Set(filter, ZORV_PORT_DAMPING, 0.1 + 0.03 * k);
            EXPECT_EQ(Zorv_ConnectUnits(saw, ZORV_PORT_OUTPUT, 0, filter, ZORV_PORT_INPUT, 0), 0);
            if (sweep != 0 && k != kUnstable) {
                EXPECT_EQ(Zorv_ConnectUnits(sweep, ZORV_PORT_OUTPUT, 0, filter, ZORV_PORT_FREQUENCY, 0), 0);
            }
            EXPECT_EQ(Zorv_StartUnit(saw), 0);
            EXPECT_EQ(Zorv_StartUnit(filter), 0);
            saws.push_back(saw);
            filters.push_back(filter);
        }
        const int32_t slow = p.Unit(ZORV_UNIT_WAVE_SINE);
        Patch::Set(slow, ZORV_PORT_FREQUENCY, 5.0);
        Patch::Set(slow, ZORV_PORT_AMPLITUDE, 1.0);
        control = p.Unit(ZORV_UNIT_MATH_MULTIPLY_ADD);
        EXPECT_EQ(Zorv_ConnectUnits(slow, ZORV_PORT_OUTPUT, 0, control, ZORV_PORT_INPUT_A, 0), 0);
        Patch::Set(control, ZORV_PORT_INPUT_B, 800.0);
        Patch::Set(control, ZORV_PORT_INPUT_C, 1000.0);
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

void BetweenTicks(const Voices& p, int t) {
    switch (t) {
    case 12: EXPECT_EQ(Zorv_StopUnit(p.filters[3]), 0); break;
    case 16:  // a frequency that changes every block: that batch keeps nothing (100: in place of the sweep)
        EXPECT_GE(Zorv_ConnectUnits(p.control, ZORV_PORT_OUTPUT, 0, p.filters[9], ZORV_PORT_FREQUENCY, 0), 0);
        break;
    case 20: EXPECT_EQ(Zorv_StartUnit(p.filters[3]), 0); break;
    case 26: EXPECT_EQ(Zorv_DisconnectUnits(p.filters[9], ZORV_PORT_FREQUENCY, 0), 0); break;
    case 28:  // the sweep ramps on to 0.5 over the rest of the render
        if (p.sweep != 0) {
            zorv_test::Patch::Set(p.sweep, ZORV_PORT_RAMP_TIME, 0.03);
            zorv_test::Patch::Set(p.sweep, ZORV_PORT_INPUT, 0.5);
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
    zorv_test::Trace trace;   // with every filter's low and band states after its outputs
    std::vector<int> batches;  // the filters' batch sizes after the first tick, largest first
    bool restarted = false;    // the unstable filter's state overflowed and restarted from rest
};

Rendered Render(ZVU_SimdPath path, Frequencies frequencies) {
    Rendered r;
    Voices voices;
    std::vector<int32_t> filterIndices;  // of the filters in the patch's units
    int32_t first = 0;
    float lastBand = 0.0f;
    const auto build = [&](zorv_test::Patch& p) {
        voices.Build(p, frequencies);
        for (int32_t filter : voices.filters) {
            filterIndices.push_back(static_cast<int32_t>(std::find(p.units.begin(), p.units.end(), filter) -
                                                         p.units.begin()));
        }
        first = Zorv_GetTickCount();
        for (const Change& c : kChanges) {
            if (c.ahead) {
                EXPECT_GE(Zorv_SetPortAt(first + c.tick, voices.filters[c.filter], c.port, 0, c.value), 0);
            }
        }
    };
    const auto atTick = [&](const zorv_test::Patch&, int t) {
        EXPECT_EQ(Zorv_GetTickCount(), first + t);
        BetweenTicks(voices, t);
    };
    const auto afterTick = [&](const zorv_test::Patch&, int t, zorv_test::Trace& trace) {
        for (size_t k = 0; k < voices.filters.size(); ++k) {
            const auto* self = reinterpret_cast<const FilterStateVariableUnit*>(zorv_test::UnitOf(voices.filters[k]));
            zorv_test::KeepState(trace, t, filterIndices[k], "low", self->low);
            zorv_test::KeepState(trace, t, filterIndices[k], "band", self->band);
        }
        const auto* unstable =
            reinterpret_cast<const FilterStateVariableUnit*>(zorv_test::UnitOf(voices.filters[kUnstable]));
        const float band = std::fabs(unstable->band);
        r.restarted = r.restarted || (lastBand > 1e20f && band < lastBand);
        lastBand = band;
        if (t == 0) r.batches = zorv_test::BatchSizes(voices.filters);
    };
    r.trace = zorv_test::RenderOnPath(path, build, atTick, kTicks, afterTick);
    return r;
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
    EXPECT_TRUE(zorv_test::SameTrace(got.trace, want.trace));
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
