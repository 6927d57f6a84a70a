// Batches whose members change between ticks, bit for bit: sawtooth voices
// through biquads into a bus, and sines into line outputs, started voice
// after voice so that they compute in pairs of vectors, single vectors and
// alone; between ticks their settings change (posted ahead for a chosen
// tick, or set just before it), members stop and start again, new voices
// start, and inputs are connected to other units and disconnected. Each
// vector path must give, after every tick, the scalar path's mix and every
// oscillator's output and phase and every biquad's output and history (with
// the 16-bit frames and every other unit's outputs, on the same-bits bench):
// a batch that carries its lanes from one block to the next must take every
// change from the tick it is due.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/same_bits.h"
#include "tests/support/units.h"
#include "ugens/biquad.h"
#include "ugens/simd.h"
#include "zorv.h"

namespace {

constexpr int kTicks = 64;
constexpr int kSawVoices = 27;    // on AVX-512: a pair of 16, a vector of 8, 3 alone
constexpr int kSineVoices = 25;   // a pair of 16, a vector of 8, 1 alone
constexpr int kUnmixedVoice = 20;  // its biquad blows up, so its writer feeds no bus

enum class Group { kSaw, kFilter, kSine };

// A unit whose state is compared beside its outputs: an oscillator (its
// phase) or a biquad (x1, x2, y1, y2); `unit` is its index in the patch.
struct Watched {
    int32_t token;
    int32_t unit;
    bool biquad;
};

// The units of the patch, by role; they are created through the bench's
// patch, which keeps every one's outputs.
struct Voices {
    zorv_test::Patch* patch = nullptr;
    std::vector<int32_t> saws, filters, writers, sines;
    int32_t reader = 0;
    int32_t scale = 0;  // a slow sine scaled to -2500..3500 Hz, a frequency to connect
    std::vector<Watched> watched;

    static void Set(int32_t unit, int32_t port, double value) { zorv_test::Patch::Set(unit, port, value); }
    static void Connect(int32_t from, int32_t to, int32_t port, int32_t toPart = 0) {
        zorv_test::Patch::Connect(from, to, port, 0, toPart);
    }
    int32_t Unit(int32_t typeId) { return patch->Unit(typeId); }
    static void Start(int32_t unit) { EXPECT_EQ(Zorv_StartUnit(unit), 0); }
    void Watch(int32_t token, bool biquad) {
        watched.push_back({token, static_cast<int32_t>(patch->units.size()) - 1, biquad});
        EXPECT_EQ(patch->units.back(), token);
    }

    int32_t Of(Group group, int k) const {
        switch (group) {
        case Group::kSaw: return saws.at(k);
        case Group::kFilter: return filters.at(k);
        default: return sines.at(k);
        }
    }

    // Sawtooth, biquad and bus writer, created and started in that order.
    void SawVoice(int k) {
        const int32_t saw = Unit(ZORV_UNIT_WAVE_SAWTOOTH);
        Watch(saw, false);
        Set(saw, ZORV_PORT_FREQUENCY, k % 9 == 4 ? 30000.0 : 55.0 + 31.0 * k);
        Set(saw, ZORV_PORT_AMPLITUDE, 0.3 / 30 * (1.0 - 0.5 * (k % 30) / 30.0));
        Set(saw, ZORV_PORT_PHASE, -0.9 + 0.061 * k);
        const int32_t filter = Unit(ZORV_UNIT_FILTER_BIQUAD);
        Watch(filter, true);
        const double r = 0.8 + 0.005 * k;
        Set(filter, ZORV_PORT_A0, 0.5 * (1.0 - r));
        Set(filter, ZORV_PORT_A1, k % 3 == 0 ? 0.0 : 0.1);
        Set(filter, ZORV_PORT_A2, -0.05);
        Set(filter, ZORV_PORT_B1, -r * std::cos(0.05 + 0.07 * k));
        Set(filter, ZORV_PORT_B2, 0.5 * r * r);
        Connect(saw, filter, ZORV_PORT_INPUT);
        const int32_t writer = Unit(ZORV_UNIT_BUS_WRITER);
        Connect(filter, writer, ZORV_PORT_INPUT);
        if (k != kUnmixedVoice) {
            EXPECT_EQ(Zorv_ConnectUnits(writer, ZORV_PORT_BUS_OUT, 0, reader, ZORV_PORT_BUS_IN, 0), 0);
        }
        for (int32_t unit : {saw, filter, writer}) Start(unit);
        saws.push_back(saw);
        filters.push_back(filter);
        writers.push_back(writer);
    }

    // A sine into a line output (both channels for every other one).
    void SineVoice(int k) {
        const int32_t sine = Unit(ZORV_UNIT_WAVE_SINE);
        Watch(sine, false);
        Set(sine, ZORV_PORT_FREQUENCY, (200.0 + 53.0 * k) * (k % 4 == 1 ? -1.0 : 1.0));
        Set(sine, ZORV_PORT_AMPLITUDE, 0.02 - 0.0004 * k);
        Set(sine, ZORV_PORT_PHASE, -1.0 + 0.077 * k);
        const int32_t out = Unit(ZORV_UNIT_LINE_OUT);
        Connect(sine, out, ZORV_PORT_INPUT, 0);
        if (k % 2 == 1) Connect(sine, out, ZORV_PORT_INPUT, 1);
        Start(sine);
        Start(out);
        sines.push_back(sine);
    }

    void Build() {
        reader = Unit(ZORV_UNIT_BUS_READER);
        const int32_t out = Unit(ZORV_UNIT_LINE_OUT);
        Connect(reader, out, ZORV_PORT_INPUT, 0);
        Connect(reader, out, ZORV_PORT_INPUT, 1);
        Start(reader);
        Start(out);
        for (int k = 0; k < kSawVoices; ++k) SawVoice(k);
        for (int k = 0; k < kSineVoices; ++k) SineVoice(k);
        const int32_t slow = Unit(ZORV_UNIT_WAVE_SINE);
        Watch(slow, false);
        Set(slow, ZORV_PORT_FREQUENCY, 3.0);
        Set(slow, ZORV_PORT_AMPLITUDE, 1.0);
        scale = Unit(ZORV_UNIT_MATH_MULTIPLY_ADD);
        Connect(slow, scale, ZORV_PORT_INPUT_A);
        Set(scale, ZORV_PORT_INPUT_B, 3000.0);
        Set(scale, ZORV_PORT_INPUT_C, 500.0);
        Start(slow);
        Start(scale);
    }
};

// A port value due at a tick: posted ahead, before the first tick, for that
// tick, or set just before that tick is rendered.
struct Change {
    int tick;
    bool ahead;
    Group group;
    int index;
    int32_t port;
    double value;
};

// The lanes named are those of AVX-512 (a pair 0..15, a vector 16..23, then
// units alone); on AVX2 the pairs are 0..7, 8..15 and 16..23.
const Change kChanges[] = {
    {3, true, Group::kSine, 0, ZORV_PORT_FREQUENCY, 22050.0},  // first lane
    {3, true, Group::kSine, 5, ZORV_PORT_AMPLITUDE, -0.04},    // a middle lane
    {3, false, Group::kSine, 7, ZORV_PORT_PHASE, 0.999},       // last lane of an AVX2 pair
    {4, false, Group::kSaw, 0, ZORV_PORT_PHASE, 0.5},
    {4, false, Group::kSaw, 15, ZORV_PORT_FREQUENCY, 30000.0},  // last lane of a pair
    {5, false, Group::kSine, 24, ZORV_PORT_FREQUENCY, -3000.0},  // a unit alone
    {6, true, Group::kSine, 16, ZORV_PORT_PHASE, -1.0},          // first lane of the vector of 8
    {6, false, Group::kFilter, 0, ZORV_PORT_A0, 0.3},
    {7, true, Group::kSaw, 8, ZORV_PORT_AMPLITUDE, 0.02},
    {7, true, Group::kSaw, 25, ZORV_PORT_PHASE, -0.5},
    {9, true, Group::kFilter, 7, ZORV_PORT_A1, -0.2},
    {9, true, Group::kFilter, 15, ZORV_PORT_B1, -0.5},
    {9, true, Group::kFilter, 26, ZORV_PORT_B2, 0.1},
    {10, false, Group::kSine, 15, ZORV_PORT_PHASE, 0.5},  // while it is stopped
    // Many at once.
    {12, true, Group::kSine, 0, ZORV_PORT_FREQUENCY, 0.0},
    {12, true, Group::kSine, 7, ZORV_PORT_AMPLITUDE, 0.01},
    {12, true, Group::kSine, 8, ZORV_PORT_PHASE, 0.25},
    {12, true, Group::kSine, 23, ZORV_PORT_FREQUENCY, 21000.0},
    {12, true, Group::kSine, 24, ZORV_PORT_AMPLITUDE, 0.03},
    {12, true, Group::kSaw, 16, ZORV_PORT_FREQUENCY, 22050.0},
    {12, true, Group::kSaw, 23, ZORV_PORT_PHASE, 0.9},
    {12, true, Group::kFilter, 16, ZORV_PORT_A2, 0.05},
    {12, false, Group::kSaw, 16, ZORV_PORT_AMPLITUDE, -0.015},
    // Poles outside the unit circle: the state overflows and restarts from
    // rest, over and over, until stable poles bring the filter back.
    {14, true, Group::kFilter, kUnmixedVoice, ZORV_PORT_B1, -1.0},
    {14, true, Group::kFilter, kUnmixedVoice, ZORV_PORT_B2, -1.0},
    {20, false, Group::kSine, 11, ZORV_PORT_FREQUENCY, -22050.0},
    {20, false, Group::kSaw, 8, ZORV_PORT_PHASE, 0.0},  // as a stop changes the batches
    {20, false, Group::kSaw, 15, ZORV_PORT_FREQUENCY, 100.0},
    {22, false, Group::kFilter, kUnmixedVoice, ZORV_PORT_B1, -0.6},
    {22, false, Group::kFilter, kUnmixedVoice, ZORV_PORT_B2, 0.3},
    {24, true, Group::kFilter, 8, ZORV_PORT_A0, 0.05},
    {24, true, Group::kFilter, 8, ZORV_PORT_A1, 0.1},
    {24, true, Group::kFilter, 8, ZORV_PORT_A2, 0.05},
    {24, true, Group::kFilter, 8, ZORV_PORT_B1, -0.7},
    {24, true, Group::kFilter, 8, ZORV_PORT_B2, 0.25},
    {26, false, Group::kSaw, 5, ZORV_PORT_PHASE, -0.25},  // as it starts again
    {27, true, Group::kSine, 16, ZORV_PORT_FREQUENCY, 1e-3},
    {31, true, Group::kSaw, 0, ZORV_PORT_AMPLITUDE, -0.01},
    {31, false, Group::kSaw, 30, ZORV_PORT_FREQUENCY, 2000.0},  // a new voice
    {35, false, Group::kSine, 15, ZORV_PORT_PHASE, -0.75},
    {35, false, Group::kSine, 0, ZORV_PORT_AMPLITUDE, 0.0},
    {36, false, Group::kFilter, 23, ZORV_PORT_A1, 0.0},
    {37, true, Group::kFilter, 16, ZORV_PORT_B1, -0.3},  // as it starts again
    {40, false, Group::kSaw, 24, ZORV_PORT_FREQUENCY, 1000.0},
    {45, true, Group::kSine, 23, ZORV_PORT_PHASE, 0.125},
    {48, true, Group::kSaw, 7, ZORV_PORT_PHASE, -0.99},
    {50, true, Group::kFilter, 15, ZORV_PORT_B2, 0.2},
    {52, false, Group::kSine, 5, ZORV_PORT_FREQUENCY, 440.0},
};

// Starts, stops, new voices and connections just before tick t (relative to
// the first); the starts and stops posted ahead are in PostAhead.
void BetweenTicks(Voices& p, int t) {
    switch (t) {
    case 13: Voices::Start(p.sines[15]); break;
    case 18: Voices::Connect(p.sines[9], p.sines[10], ZORV_PORT_FREQUENCY); break;  // an earlier lane: the batch splits
    case 20: EXPECT_EQ(Zorv_StopUnit(p.saws[5]), 0); break;
    case 25: Voices::Connect(p.sines[24], p.saws[17], ZORV_PORT_AMPLITUDE); break;  // a later unit
    case 28: EXPECT_EQ(Zorv_DisconnectUnits(p.sines[10], ZORV_PORT_FREQUENCY, 0), 0); break;  // the batch again
    case 30:
        for (int k = kSawVoices; k < kSawVoices + 7; ++k) p.SawVoice(k);  // with the one started again, a batch
        for (int k = kSineVoices; k < kSineVoices + 2; ++k) p.SineVoice(k);
        Voices::Connect(p.scale, p.sines[12], ZORV_PORT_FREQUENCY);
        break;
    case 33: EXPECT_EQ(Zorv_StopUnit(p.filters[16]), 0); break;
    case 37: Voices::Start(p.filters[16]); break;
    case 40: EXPECT_EQ(Zorv_DisconnectUnits(p.saws[17], ZORV_PORT_AMPLITUDE, 0), 0); break;
    case 44: EXPECT_EQ(Zorv_DisconnectUnits(p.sines[12], ZORV_PORT_FREQUENCY, 0), 0); break;
    default: break;
    }
    for (const Change& c : kChanges) {
        if (!c.ahead && c.tick == t) {
            Voices::Set(p.Of(c.group, c.index), c.port, c.value);
        }
    }
}

void PostAhead(const Voices& p, int32_t first) {
    for (const Change& c : kChanges) {
        if (c.ahead) {
            EXPECT_GE(Zorv_SetPortAt(first + c.tick, p.Of(c.group, c.index), c.port, 0, c.value), 0);
        }
    }
    EXPECT_EQ(Zorv_StopUnitAt(first + 8, p.sines[15]), 0);
    EXPECT_EQ(Zorv_StartUnitAt(first + 26, p.saws[5]), 0);
}

struct Rendered {
    zorv_test::Trace trace;  // with every watched unit's phase or history after the outputs
    std::vector<int> sawBatches, filterBatches, sineBatches;  // after the first tick
    bool restarted = false;  // the unstable biquad overflowed and restarted from rest
};

Rendered Render(ZVU_SimdPath path) {
    Rendered r;
    Voices voices;
    int32_t first = 0;
    float lastY1 = 0.0f;
    const auto build = [&](zorv_test::Patch& p) {
        voices.patch = &p;
        voices.Build();
        first = Zorv_GetTickCount();
        PostAhead(voices, first);
    };
    const auto atTick = [&](const zorv_test::Patch&, int t) {
        BetweenTicks(voices, t);
        EXPECT_EQ(Zorv_GetTickCount(), first + t);
    };
    const auto afterTick = [&](const zorv_test::Patch&, int t, zorv_test::Trace& trace) {
        for (const Watched& w : voices.watched) {
            if (w.biquad) {
                const auto* self = reinterpret_cast<const FilterBiquadUnit*>(zorv_test::UnitOf(w.token));
                zorv_test::KeepState(trace, t, w.unit, "x1", self->x1);
                zorv_test::KeepState(trace, t, w.unit, "x2", self->x2);
                zorv_test::KeepState(trace, t, w.unit, "y1", self->y1);
                zorv_test::KeepState(trace, t, w.unit, "y2", self->y2);
            } else {
                zorv_test::KeepState(trace, t, w.unit, "phase", zorv_test::VariableValue(w.token, ZORV_PORT_PHASE));
            }
        }
        // Unstable, the history only grows unless it overflowed and restarted.
        const auto* unstable =
            reinterpret_cast<const FilterBiquadUnit*>(zorv_test::UnitOf(voices.filters[kUnmixedVoice]));
        const float y1 = std::fabs(unstable->y1);
        r.restarted = r.restarted || (lastY1 > 1e20f && y1 < lastY1);
        lastY1 = y1;
        if (t == 0) {
            r.sawBatches = zorv_test::BatchSizes(voices.saws);
            r.filterBatches = zorv_test::BatchSizes(voices.filters);
            r.sineBatches = zorv_test::BatchSizes(voices.sines);
        }
    };
    r.trace = zorv_test::RenderOnPath(path, build, atTick, kTicks, afterTick);
    return r;
}

// A mix that is not finite would hide the voices in it.
::testing::AssertionResult FiniteMix(const zorv_test::Trace& trace) {
    for (size_t i = 0; i < trace.bits.size(); ++i) {
        const zorv_test::TraceLabel& label = trace.labels[i];
        if (label.source != zorv_test::TraceSource::MixLeft && label.source != zorv_test::TraceSource::MixRight) continue;
        if (!std::isfinite(std::bit_cast<float>(trace.bits[i]))) {
            return ::testing::AssertionFailure() << "tick " << label.tick << ": the mix is not finite at frame "
                                                 << label.frame;
        }
    }
    return ::testing::AssertionSuccess();
}

class KeptLanes : public zorv_test::PathTest {};

TEST_P(KeptLanes, ChangesBetweenTicksMatchTheScalarPath) {
    const Rendered want = Render(ZVU_SIMD_SCALAR);
    const Rendered got = Render(GetParam());
    EXPECT_TRUE(want.restarted) << "the unstable biquad never overflowed";
    EXPECT_TRUE(FiniteMix(want.trace));
    EXPECT_TRUE(FiniteMix(got.trace));

    // The patch reaches every shape of batch: pairs, single vectors, units alone.
    // The phase oscillators take batches of 8 and 16 on both paths (on AVX2,
    // two and four vectors), the filters 4 and 8 on AVX2.
    const std::vector<int> shapes = GetParam() == ZVU_SIMD_AVX512 ? std::vector<int>{16, 8} : std::vector<int>{8, 8, 8};
    const std::vector<int> phaseShapes{16, 8};
    EXPECT_EQ(got.sawBatches, phaseShapes);
    EXPECT_EQ(got.filterBatches, shapes);
    EXPECT_EQ(got.sineBatches, phaseShapes);

    EXPECT_TRUE(zorv_test::SameTrace(got.trace, want.trace));
}

INSTANTIATE_TEST_SUITE_P(Paths, KeptLanes, ::testing::Values(ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const auto& info) { return std::string(ZVU_SimdPathName(info.param)); });

}  // namespace
