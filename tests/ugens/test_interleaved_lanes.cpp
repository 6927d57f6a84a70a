// Batches across interleaved units, bit for bit: patches whose units of one
// kind are interleaved with others (so that a batch moves units over the
// ones between them, or must not) are rendered on every path the processor
// runs and on the scalar path, and every mix value, every 16-bit frame and
// every unit's output block after every tick must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "back/back.h"
#include "tests/support/units.h"
#include "ugens/simd.h"
#include "zorv.h"

namespace {

// A patch under construction: its units in creation order.
struct Patch {
    std::vector<int32_t> units;
    int32_t reader = 0;  // the bus every voice writes to

    int32_t Unit(int32_t typeId) {
        const int32_t token = Zorv_CreateUnit(typeId, 0, 0);
        EXPECT_GT(token, 0);
        units.push_back(token);
        return token;
    }
    static void Set(int32_t unit, int32_t port, double value) { EXPECT_GE(Zorv_SetPort(unit, port, 0, value), 0); }
    static void Connect(int32_t from, int32_t to, int32_t port, int32_t fromPart = 0, int32_t toPart = 0) {
        EXPECT_GE(Zorv_ConnectUnits(from, ZORV_PORT_OUTPUT, fromPart, to, port, toPart), 0);
    }
    // The bus reader to a line output, created (and so started) first.
    void Bus() {
        reader = Unit(ZORV_UNIT_BUS_READER);
        const int32_t out = Unit(ZORV_UNIT_LINE_OUT);
        Connect(reader, out, ZORV_PORT_INPUT, 0, 0);
        Connect(reader, out, ZORV_PORT_INPUT, 0, 1);
    }
    int32_t Writer(int32_t from) {
        const int32_t writer = Unit(ZORV_UNIT_BUS_WRITER);
        Connect(from, writer, ZORV_PORT_INPUT);
        EXPECT_EQ(Zorv_ConnectUnits(writer, ZORV_PORT_BUS_OUT, 0, reader, ZORV_PORT_BUS_IN, 0), 0);
        return writer;
    }
    int32_t Sine(int k) {
        const int32_t sine = Unit(ZORV_UNIT_WAVE_SINE);
        Set(sine, ZORV_PORT_FREQUENCY, k % 11 == 3 ? 22050.0 : (100.0 + 7.0 * k) * (k % 5 == 1 ? -1.0 : 1.0));
        Set(sine, ZORV_PORT_AMPLITUDE, 0.9 / 40 * (1.0 - 0.5 * (k % 40) / 40.0));
        Set(sine, ZORV_PORT_PHASE, -1.0 + 0.047 * k);
        return sine;
    }
    int32_t Saw(int k) {
        const int32_t saw = Unit(ZORV_UNIT_WAVE_SAWTOOTH);
        Set(saw, ZORV_PORT_FREQUENCY, k % 9 == 4 ? 30000.0 : 55.0 + 31.0 * k);
        Set(saw, ZORV_PORT_AMPLITUDE, 0.3 / 30 * (1.0 - 0.5 * (k % 30) / 30.0));
        return saw;
    }
    int32_t Biquad(int k) {
        const int32_t filter = Unit(ZORV_UNIT_FILTER_BIQUAD);
        const double r = 0.8 + 0.005 * k;
        Set(filter, ZORV_PORT_A0, 0.5 * (1.0 - r));
        Set(filter, ZORV_PORT_A1, k % 3 == 0 ? 0.0 : 0.1);
        Set(filter, ZORV_PORT_A2, -0.05);
        Set(filter, ZORV_PORT_B1, -r * std::cos(0.05 + 0.07 * k));
        Set(filter, ZORV_PORT_B2, 0.5 * r * r);
        return filter;
    }
};

using Build = std::function<void(Patch&)>;
using AtTick = std::function<void(const Patch&, int tick)>;

using zorv_test::Bits;

bool HasOutput(int32_t token) {
    const ZorvUnitClass* cls = zorv_test::UnitOf(token)->zvu_Class;
    for (int p = 0; p < cls->zvc_NumPorts; ++p) {
        if (cls->zvc_Ports[p].zvp_Id == ZORV_PORT_OUTPUT) return true;
    }
    return false;
}

// Every mix value, frame and unit output of every tick, as one list of bits.
std::vector<uint32_t> Render(ZVU_SimdPath path, const Build& build, const AtTick& atTick, int ticks) {
    std::vector<uint32_t> trace;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    Patch patch;
    build(patch);
    int16_t frames[2 * ZORV_TICK_FRAMES];
    int peak = 0;
    for (int t = 0; t < ticks; ++t) {
        if (atTick) atTick(patch, t);
        ZorvS_DenormalScope flush;
        ZorvS_Tick(nullptr, frames);
        for (float v : gZorvBack.mixLeft) trace.push_back(Bits(v));
        for (float v : gZorvBack.mixRight) trace.push_back(Bits(v));
        for (int16_t f : frames) trace.push_back(static_cast<uint16_t>(f));
        for (int32_t unit : patch.units) {
            if (HasOutput(unit)) {
                for (float v : zorv_test::OutputBlock(unit, ZORV_PORT_OUTPUT)) trace.push_back(Bits(v));
            }
        }
        for (int16_t f : frames) peak = std::max(peak, std::abs(static_cast<int>(f)));
    }
    EXPECT_GT(peak, 1000) << "a quiet patch would show little";
    EXPECT_EQ(Zorv_Terminate(), 0);
    return trace;
}

struct InterleavedCase {
    const char* what;
    Build build;
    AtTick atTick;
};

void StartAll(const Patch& patch) {
    for (int32_t unit : patch.units) EXPECT_EQ(Zorv_StartUnit(unit), 0);
}

// P1 as the voices run: S0 W0 S1 W1 ...
void SineVoices(Patch& p) {
    p.Bus();
    for (int k = 0; k < 37; ++k) p.Writer(p.Sine(k));
    StartAll(p);
}

// P2: saw, biquad, writer per voice.
void FilteredSawVoices(Patch& p) {
    p.Bus();
    for (int k = 0; k < 29; ++k) {
        const int32_t saw = p.Saw(k);
        const int32_t filter = p.Biquad(k);
        Patch::Connect(saw, filter, ZORV_PORT_INPUT);
        p.Writer(filter);
    }
    StartAll(p);
}

// Sines through pans to line outputs; later sines read earlier ones (as a
// frequency or amplitude, which keeps them out of that batch), and a few
// read a pan between them and the batch's first unit (which must not move
// them over it).
void ChainsAndReadsOfJumpedUnits(Patch& p) {
    std::vector<int32_t> sines, pans;
    for (int k = 0; k < 40; ++k) {
        const int32_t sine = p.Sine(k);
        const int32_t pan = p.Unit(ZORV_UNIT_MIX_PAN);
        const int32_t out = p.Unit(ZORV_UNIT_LINE_OUT);
        Patch::Connect(sine, pan, ZORV_PORT_INPUT);
        Patch::Connect(pan, out, ZORV_PORT_INPUT, 0, 0);
        Patch::Connect(pan, out, ZORV_PORT_INPUT, 1, 1);
        Patch::Set(pan, ZORV_PORT_PAN, -0.9 + 0.045 * k);
        sines.push_back(sine);
        pans.push_back(pan);
    }
    Patch::Connect(sines[2], sines[5], ZORV_PORT_AMPLITUDE);   // an earlier sine of the batch
    Patch::Connect(sines[9], sines[13], ZORV_PORT_FREQUENCY);  // an earlier one, three voices on
    Patch::Connect(pans[17], sines[19], ZORV_PORT_AMPLITUDE, 1);  // a pan it would move over
    Patch::Connect(pans[24], sines[30], ZORV_PORT_FREQUENCY);    // one further back
    StartAll(p);
}

// Units that read later ones (their last block): a bus writer reads a sine
// further down (it must stay before it), a sine reads a later sine, a
// biquad its own output and one a later biquad's.
void FeedbackConnections(Patch& p) {
    p.Bus();
    std::vector<int32_t> sines, writers, filters;
    for (int k = 0; k < 30; ++k) {
        const int32_t sine = p.Sine(k);
        const int32_t filter = p.Biquad(k);
        Patch::Connect(sine, filter, ZORV_PORT_INPUT);
        writers.push_back(p.Writer(filter));
        sines.push_back(sine);
        filters.push_back(filter);
    }
    Patch::Connect(sines[4], writers[2], ZORV_PORT_INPUT);      // a writer reads a sine it comes before
    Patch::Connect(sines[15], sines[11], ZORV_PORT_AMPLITUDE);  // a sine reads a later one
    Patch::Connect(filters[20], filters[20], ZORV_PORT_INPUT);  // a biquad reads itself
    Patch::Connect(filters[27], filters[22], ZORV_PORT_INPUT);  // and one a later biquad
    StartAll(p);
}

// The band-limited voice: sawtooth, state-variable filter, line output per
// voice; one filter reads a later filter's bandpass (its last block), one
// sawtooth an earlier voice's lowpass as its amplitude (so it must not move
// over that filter), one filter a sawtooth of a later voice.
void BandVoices(Patch& p) {
    std::vector<int32_t> saws, filters;
    for (int k = 0; k < 37; ++k) {
        const int32_t saw = p.Unit(ZORV_UNIT_WAVE_BAND_SAWTOOTH);
        Patch::Set(saw, ZORV_PORT_FREQUENCY, k % 7 == 2 ? 21000.0 : 40.0 + 97.0 * k);
        Patch::Set(saw, ZORV_PORT_AMPLITUDE, 0.02 + 0.0005 * k);
        const int32_t filter = p.Unit(ZORV_UNIT_FILTER_STATE_VARIABLE);
        Patch::Set(filter, ZORV_PORT_FREQUENCY, 300.0 + 111.0 * k);
        Patch::Set(filter, ZORV_PORT_DAMPING, 0.2 + 0.03 * (k % 9));
        const int32_t out = p.Unit(ZORV_UNIT_LINE_OUT);
        Patch::Connect(saw, filter, ZORV_PORT_INPUT);
        Patch::Connect(filter, out, ZORV_PORT_INPUT, 0, 0);
        Patch::Connect(filter, out, ZORV_PORT_INPUT, 0, 1);
        saws.push_back(saw);
        filters.push_back(filter);
    }
    EXPECT_GE(Zorv_ConnectUnits(filters[20], ZORV_PORT_BANDPASS, 0, filters[14], ZORV_PORT_INPUT, 0), 0);
    EXPECT_GE(Zorv_ConnectUnits(filters[3], ZORV_PORT_LOWPASS, 0, saws[5], ZORV_PORT_AMPLITUDE, 0), 0);
    Patch::Connect(saws[30], filters[26], ZORV_PORT_INPUT);
    StartAll(p);
}

// Interleaved voices inside circuits, and a circuit between voices of the
// run list (nothing moves over it).
void Circuits(Patch& p) {
    p.Bus();
    auto voices = [&](int from, int count) {
        std::vector<int32_t> members;
        for (int k = from; k < from + count; ++k) {
            const int32_t saw = p.Saw(k);
            const int32_t filter = p.Biquad(k);
            Patch::Connect(saw, filter, ZORV_PORT_INPUT);
            members.insert(members.end(), {saw, filter, p.Writer(filter)});
        }
        return members;
    };
    std::vector<int32_t> free = voices(0, 5);
    std::vector<int32_t> inner = voices(5, 12);
    std::vector<int32_t> after = voices(17, 6);
    const int32_t circuit = Zorv_CreateCircuit(inner.data(), static_cast<int32_t>(inner.size()), 0);
    EXPECT_GT(circuit, 0);
    for (int32_t unit : {p.units[0], p.units[1]}) EXPECT_EQ(Zorv_StartUnit(unit), 0);
    for (int32_t unit : free) EXPECT_EQ(Zorv_StartUnit(unit), 0);
    EXPECT_EQ(Zorv_StartUnit(circuit), 0);
    for (int32_t unit : after) EXPECT_EQ(Zorv_StartUnit(unit), 0);
    p.units.push_back(circuit);
}

// Voices stopped in the middle of the list and started again (at its end).
void StopsInTheMiddle(const Patch& p, int tick) {
    const int32_t sine7 = p.units[2 + 2 * 7];
    const int32_t writer12 = p.units[2 + 2 * 12 + 1];
    if (tick == 40) {
        EXPECT_EQ(Zorv_StopUnit(sine7), 0);
    }
    if (tick == 41) {
        EXPECT_EQ(Zorv_StopUnit(writer12), 0);
    }
    if (tick == 70) {
        EXPECT_EQ(Zorv_StartUnit(sine7), 0);
    }
    if (tick == 90) {
        EXPECT_EQ(Zorv_StartUnit(writer12), 0);
    }
    if (tick % 23 == 0) Patch::Set(p.units[2 + 2 * (tick % 37)], ZORV_PORT_FREQUENCY, 20000.0 + tick);
}

// Connections made and broken between ticks: the batches follow them.
void ConnectionsChange(const Patch& p, int tick) {
    const int32_t sine3 = p.units[2 + 2 * 3];
    const int32_t sine6 = p.units[2 + 2 * 6];
    const int32_t writer4 = p.units[2 + 2 * 4 + 1];
    if (tick == 30) Patch::Connect(sine6, writer4, ZORV_PORT_INPUT);  // a writer before the sine it reads
    if (tick == 60) {
        EXPECT_GE(Zorv_ConnectUnits(sine3, ZORV_PORT_OUTPUT, 0, sine6, ZORV_PORT_AMPLITUDE, 0), 0);
    }
    if (tick == 80) {
        EXPECT_GE(Zorv_DisconnectUnits(sine6, ZORV_PORT_AMPLITUDE, 0), 0);
    }
}

class InterleavedLanes : public zorv_test::PathTest {};

TEST_P(InterleavedLanes, MatchTheScalarPath) {
    const InterleavedCase cases[] = {
        {"sines and bus writers", SineVoices, nullptr},
        {"sawtooths, biquads and bus writers", FilteredSawVoices, nullptr},
        {"chains and reads of units moved over", ChainsAndReadsOfJumpedUnits, nullptr},
        {"feedback connections", FeedbackConnections, nullptr},
        {"band-limited sawtooths, state-variable filters and line outputs", BandVoices, nullptr},
        {"circuits", Circuits, nullptr},
        {"stops in the middle", SineVoices, StopsInTheMiddle},
        {"connections that change", SineVoices, ConnectionsChange},
    };
    constexpr int kTicks = 120;
    for (const InterleavedCase& c : cases) {
        const std::vector<uint32_t> want = Render(ZVU_SIMD_SCALAR, c.build, c.atTick, kTicks);
        const std::vector<uint32_t> got = Render(GetParam(), c.build, c.atTick, kTicks);
        ASSERT_EQ(want.size(), got.size()) << c.what;
        const size_t perTick = want.size() / kTicks;
        size_t at = 0;
        while (at < want.size() && want[at] == got[at]) ++at;
        EXPECT_EQ(at, want.size()) << c.what << ": first difference in tick " << at / perTick << ", value "
                                   << at % perTick << " (mix left, mix right, frames, then the units' outputs)";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, InterleavedLanes, ::testing::Values(ZVU_SIMD_SSE2, ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const auto& info) { return std::string(ZVU_SimdPathName(info.param)); });

}  // namespace
