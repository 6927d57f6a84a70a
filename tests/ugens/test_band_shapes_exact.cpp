// The band-limited sawtooth, square, pulse, impulse and triangle in vector
// lanes against their one-unit computes on the scalar path, bit for bit: every
// output frame, the phase and the impulse's previous sawtooth after every
// block, over frequencies that reach every branch of the table read, phases
// at the wrap, amplitudes and widths of every kind (at and beyond the ends
// of the width's range, not numbers, infinite), inputs connected to the unit
// before, a later one, the unit itself and other kinds, and changes between
// blocks: values applied, connections made and broken, units stopped and
// started again. Frequency blocks repeat one value or vary frame by frame
// while the other inputs do either (an envelope's amplitude under a fixed
// pitch, mostly), and a repeated frequency varies for a stretch mid-run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "back/back.h"
#include "tests/support/units.h"
#include "ugens/bandlimited.h"
#include "ugens/sawmulti.h"
#include "ugens/simd.h"
#include "zorv.h"

namespace {

using zorv_test::InputOf;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kBelowOne = 0.99999994f;

using zorv_test::Bits;

// Which control blocks repeat one value.
struct Repeated {
    bool frequency;
    bool others;  // amplitude and width
};

struct Render {
    ZVU_SimdPath path;
    double rate;
    bool emptyTables;  // both sets empty: the exact shapes
    Repeated repeated;
};

enum Kind { kSawtooth, kSquare, kPulse, kImpulse, kTriangle, kKinds };
constexpr uint32_t kTypes[kKinds] = {ZORV_UNIT_WAVE_BAND_SAWTOOTH, ZORV_UNIT_WAVE_BAND_SQUARE,
                                     ZORV_UNIT_WAVE_BAND_PULSE, ZORV_UNIT_WAVE_BAND_IMPULSE,
                                     ZORV_UNIT_WAVE_BAND_TRIANGLE};
const char* const kNames[kKinds] = {"sawtooth", "square", "pulse", "impulse", "triangle"};

// Per kind: on AVX-512 pairs of vectors of 8 and some alone, on AVX2 pairs
// of vectors of 4, single vectors and some alone (the connections below end
// some batches early).
constexpr int kCount = 40;
constexpr int kBlocks = 240;
constexpr int kPerUnit = ZORV_BLOCK + 2;  // the outputs, the phase, the impulse's previous (else 0)

// Frequencies that reach the read's branches at 32768 frames/s, where 2/r is
// 2^-14 and a power of two in Hz is one as an increment: 64 Hz is the top
// table's increment, 128 Hz a level edge, 8192 Hz level 0, 12288 Hz the
// fading fundamental, 16384 Hz and beyond the clip at half a period; the
// rest wrap the phase either way, or are not numbers.
const float kFrequencies[] = {64.0f, std::nextafter(64.0f, 0.0f), std::nextafter(64.0f, 1e9f), 128.0f, 8192.0f,
                              12288.0f, 16384.0f, 16383.0f, 22050.0f, 30000.0f, -22050.0f, -1e30f, kNaN, kInf,
                              -kInf, 0.0f, -0.0f, 1e-3f, 2.0f, -64.0f, 440.0f, -8192.0f, 24576.0f, 32.0f};
constexpr int kFrequencyCount = sizeof kFrequencies / sizeof kFrequencies[0];
const float kAmplitudes[] = {kNaN, -kNaN, kInf, -kInf, 0.0f, -0.0f, 1e-40f, 1e30f, -1.0f, 0.5f, 2.0f};
constexpr int kAmplitudeCount = sizeof kAmplitudes / sizeof kAmplitudes[0];
// Widths at the ends of -1..+1, just inside, beyond, infinite, not numbers.
const float kWidths[] = {-1.0f, 1.0f, -kBelowOne, kBelowOne, -1.5f, 1.5f, kNaN, -kNaN, kInf, -kInf,
                         0.0f,  -0.0f, 0.5f, -0.25f, 1e30f, 1e-3f};
constexpr int kWidthCount = sizeof kWidths / sizeof kWidths[0];

// Writes frame i's value (repeated: frame 0's) into frame i of an input's
// own values, as an applied value does between blocks.
template <typename Value>
void Fill(int32_t unit, uint32_t port, bool repeated, Value value) {
    zorv_test::Block block;
    for (int i = 0; i < ZORV_BLOCK; ++i) block[i] = value(repeated ? 0 : i);
    zorv_test::Feed(unit, port, block);
}

struct Patch {
    std::vector<int32_t> units[kKinds];
    int32_t sine = 0;   // a sine of -20000..20000 Hz, for a frequency
    int32_t scale = 0;
};

void Connect(int32_t from, int32_t to, uint32_t port) {
    EXPECT_GE(Zorv_ConnectUnits(from, ZORV_PORT_OUTPUT, 0, to, port, 0), 0);
}

Patch Build(const Render& r) {
    Patch patch;
    for (int kind = 0; kind < kKinds; ++kind) {
        for (int k = 0; k < kCount; ++k) {
            const int32_t unit = zorv_test::Create(kTypes[kind]);
            patch.units[kind].push_back(unit);
            const int seed = 5 * kind + k;
            Fill(unit, ZORV_PORT_FREQUENCY, r.repeated.frequency, [&](int i) {
                return (k % 2 == 0) ? kFrequencies[(3 * seed + i) % kFrequencyCount] : 37.0f + 311.0f * k + 5.0f * i;
            });
            Fill(unit, ZORV_PORT_AMPLITUDE, r.repeated.others, [&](int i) {
                return (k % 4 == 1) ? kAmplitudes[(seed + 7 * i) % kAmplitudeCount] : 0.03f * k - 0.4f;
            });
            if (kind == kPulse) {
                Fill(unit, ZORV_PORT_WIDTH, r.repeated.others, [&](int i) { return kWidths[(k + 5 * i) % kWidthCount]; });
            }
            zorv_test::ApplyNow(unit, ZORV_PORT_PHASE, 0,
                                (k % 4 == 0) ? kBelowOne : (k % 4 == 1 ? -1.0f : 0.07f * k - 0.9f));
        }
    }
    // One pulse's amplitude block differs from a repeated one only in the
    // sign of a zero.
    if (r.repeated.others) {
        Fill(patch.units[kPulse][35], ZORV_PORT_AMPLITUDE, false, [](int i) { return i == 7 ? -0.0f : 0.0f; });
    }
    // And one sawtooth's frequency block.
    if (r.repeated.frequency) {
        Fill(patch.units[kSawtooth][7], ZORV_PORT_FREQUENCY, false, [](int i) { return i == 3 ? -0.0f : 0.0f; });
    }
    patch.sine = zorv_test::Create(ZORV_UNIT_WAVE_SINE);
    zorv_test::Set(patch.sine, ZORV_PORT_FREQUENCY, 31.0);
    patch.scale = zorv_test::Create(ZORV_UNIT_MATH_MULTIPLY_ADD);
    zorv_test::Set(patch.scale, ZORV_PORT_INPUT_B, 20000.0);
    Connect(patch.sine, patch.scale, ZORV_PORT_INPUT_A);
    const auto& squares = patch.units[kSquare];
    const auto& pulses = patch.units[kPulse];
    const auto& impulses = patch.units[kImpulse];
    const auto& triangles = patch.units[kTriangle];
    const auto& saws = patch.units[kSawtooth];
    // The first units of each kind read their own values only (their
    // batches keep their lanes); from unit 20 on, inputs are connected to
    // the unit before (which ends a batch), a later one, the unit itself
    // and other kinds.
    Connect(squares[20], squares[21], ZORV_PORT_FREQUENCY);
    Connect(squares[34], squares[30], ZORV_PORT_AMPLITUDE);
    Connect(squares[25], squares[25], ZORV_PORT_AMPLITUDE);
    Connect(pulses[20], pulses[21], ZORV_PORT_WIDTH);
    Connect(pulses[25], pulses[25], ZORV_PORT_WIDTH);
    Connect(triangles[38], pulses[30], ZORV_PORT_WIDTH);  // beyond -1..+1 (below)
    Connect(impulses[20], impulses[21], ZORV_PORT_AMPLITUDE);
    Connect(impulses[25], impulses[25], ZORV_PORT_FREQUENCY);
    Connect(patch.scale, impulses[30], ZORV_PORT_FREQUENCY);  // sweeping
    Connect(triangles[20], triangles[21], ZORV_PORT_FREQUENCY);
    Connect(triangles[25], triangles[25], ZORV_PORT_AMPLITUDE);
    Connect(patch.scale, triangles[30], ZORV_PORT_FREQUENCY);
    Connect(saws[20], saws[21], ZORV_PORT_FREQUENCY);
    Connect(saws[25], saws[25], ZORV_PORT_AMPLITUDE);
    Connect(patch.scale, saws[30], ZORV_PORT_FREQUENCY);
    Connect(patch.sine, saws[33], ZORV_PORT_AMPLITUDE);
    Fill(triangles[38], ZORV_PORT_AMPLITUDE, false, [](int i) { return 3.0f - 0.5f * i; });
    EXPECT_EQ(Zorv_StartUnit(patch.sine), 0);
    EXPECT_EQ(Zorv_StartUnit(patch.scale), 0);
    for (const auto& units : patch.units) {
        for (int32_t unit : units) EXPECT_EQ(Zorv_StartUnit(unit), 0);
    }
    return patch;
}

// Changes between blocks: new frequencies (drawn, some of them specials)
// into every third unit's own values at every block (repeated: every 16th,
// and at every block from 120 to 139, varying frame by frame); values applied through
// the ports' signal types, phases set onto the wrap, connections made and
// broken, units stopped and started again, at chosen blocks.
void Change(const Patch& patch, const Render& r, int block, std::mt19937& random) {
    std::uniform_real_distribution<float> anyFrequency(-25000.0f, 25000.0f);
    // Repeated blocks change at some blocks only, so that batches keep
    // their lanes through the blocks between.
    const bool varying = !r.repeated.frequency || (block >= 120 && block < 140);
    const bool draw = varying || block % 16 == 0;
    for (int kind = 0; kind < kKinds && draw; ++kind) {
        for (int k = 1; k < kCount; k += 3) {
            const int32_t unit = patch.units[kind][k];
            float drawn[ZORV_BLOCK];
            for (float& v : drawn) v = random() % 4 == 0 ? kFrequencies[random() % kFrequencyCount] : anyFrequency(random);
            if (InputOf(unit, ZORV_PORT_FREQUENCY)->zvi_Block == InputOf(unit, ZORV_PORT_FREQUENCY)->zvi_Values) {
                Fill(unit, ZORV_PORT_FREQUENCY, !varying, [&drawn](int i) { return drawn[i]; });
            }
        }
    }
    const auto& squares = patch.units[kSquare];
    const auto& pulses = patch.units[kPulse];
    const auto& impulses = patch.units[kImpulse];
    const auto& triangles = patch.units[kTriangle];
    if (block == 60) {
        for (int kind = 0; kind < kKinds; ++kind) {
            zorv_test::ApplyNow(patch.units[kind][8], ZORV_PORT_FREQUENCY, 0, 22050.0f);
            zorv_test::ApplyNow(patch.units[kind][9], ZORV_PORT_AMPLITUDE, 0, -0.75f);
            zorv_test::ApplyNow(patch.units[kind][16], ZORV_PORT_PHASE, 0, kBelowOne);
        }
        for (int k = 0; k < kCount; k += 5) zorv_test::ApplyNow(pulses[k], ZORV_PORT_WIDTH, 0, k % 2 ? 1.0f : -1.0f);
    }
    if (block == 100) {
        Connect(pulses[2], squares[0], ZORV_PORT_AMPLITUDE);
        Connect(squares[36], pulses[36], ZORV_PORT_WIDTH);
        EXPECT_EQ(Zorv_DisconnectUnits(squares[30], ZORV_PORT_AMPLITUDE, 0), 0);
        EXPECT_EQ(Zorv_DisconnectUnits(pulses[25], ZORV_PORT_WIDTH, 0), 0);
        Connect(impulses[0], triangles[0], ZORV_PORT_AMPLITUDE);
        // An amplitude varying frame by frame, read from another kind, in
        // batches whose frequencies are their units' own values.
        for (int kind = 0; kind < kKinds; ++kind) Connect(patch.sine, patch.units[kind][12], ZORV_PORT_AMPLITUDE);
    }
    if (block == 200) {
        // At 44100 frames/s with the tables, the next frame of this pulse
        // rounds to another single value when (s1 - s2) - w is taken as
        // s1 - (s2 + w) (found by a search over random frames), so the test
        // tells the order of the subtractions apart.
        const int32_t pulse = pulses[6];
        zorv_test::ApplyNow(pulse, ZORV_PORT_PHASE, 0, -0x1.3bf3dp-4f);
        Fill(pulse, ZORV_PORT_FREQUENCY, true, [](int) { return 0x1.1ada54p+14f; });
        Fill(pulse, ZORV_PORT_AMPLITUDE, true, [](int) { return -0x1.b2b22cp-1f; });
        Fill(pulse, ZORV_PORT_WIDTH, true, [](int) { return 0x1.f75de8p-2f; });
    }
    if (block == 150) {
        for (int kind = 0; kind < kKinds; ++kind) EXPECT_EQ(Zorv_StopUnit(patch.units[kind][5]), 0);
    }
    if (block == 170) {
        for (int kind = 0; kind < kKinds; ++kind) EXPECT_EQ(Zorv_StartUnit(patch.units[kind][5]), 0);
    }
}

// Every value compared after every block (a whole tick where units stop or
// start), as one list.
std::vector<uint32_t> RenderShapes(const Render& r, std::vector<int>* batches = nullptr) {
    std::vector<uint32_t> trace;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(r.path), r.path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, r.rate), 0);
    const ZorvSawMulti saws = gZorvCompute.sawMulti;
    const ZorvSawMulti triangles = gZorvCompute.triangleMulti;
    if (r.emptyTables) gZorvCompute.sawMulti = gZorvCompute.triangleMulti = ZorvSawMulti{};
    std::mt19937 random(2027);
    const Patch patch = Build(r);
    ZorvS_Tick(nullptr, nullptr);  // the starts take effect
    for (int block = 0; block < kBlocks; ++block) {
        Change(patch, r, block, random);
        if (block == 150 || block == 170) {
            ZorvS_Tick(nullptr, nullptr);
        } else {
            ZorvS_DenormalScope flush;
            ZorvS_RunUnitList(&gZorvCompute.runLists[1]);
        }
        if (block == 0 && batches != nullptr) {
            for (const auto& units : patch.units) {
                const std::vector<int> sizes = zorv_test::BatchSizes(units);
                batches->push_back(sizes.empty() ? 0 : sizes[0]);
            }
        }
        for (int kind = 0; kind < kKinds; ++kind) {
            for (int32_t unit : patch.units[kind]) {
                for (float v : zorv_test::OutputBlock(unit, ZORV_PORT_OUTPUT)) trace.push_back(Bits(v));
                trace.push_back(Bits(zorv_test::VariableValue(unit, ZORV_PORT_PHASE)));
                const ZorvUnit* record = zorv_test::UnitOf(unit);
                trace.push_back(kind == kImpulse ? Bits(reinterpret_cast<const WaveBandImpulseUnit*>(record)->previous)
                                                 : 0u);
            }
        }
    }
    gZorvCompute.sawMulti = saws;
    gZorvCompute.triangleMulti = triangles;
    EXPECT_EQ(Zorv_Terminate(), 0);
    return trace;
}

// Where two traces part: the block, the unit and the value.
std::string FirstDifference(const std::vector<uint32_t>& want, const std::vector<uint32_t>& got) {
    constexpr size_t kPerBlock = kKinds * kCount * kPerUnit;
    if (want.size() != got.size()) return "lengths " + std::to_string(want.size()) + " and " + std::to_string(got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] == got[i]) continue;
        const size_t at = i % kPerBlock;
        const size_t unit = at / kPerUnit;
        char bits[40];
        std::snprintf(bits, sizeof bits, ": %08x, not %08x", got[i], want[i]);
        return "block " + std::to_string(i / kPerBlock) + ", " + kNames[unit / kCount] + " " +
               std::to_string(unit % kCount) + " value " + std::to_string(at % kPerUnit) +
               " (8: the phase, 9: the previous sawtooth)" + bits;
    }
    return "";
}

class BandShapeLanes : public zorv_test::PathTest {};

// The tables at two rates (one where the level edges fall on exact
// increments) and empty sets; frequency blocks and the other control blocks
// varied frame by frame or repeated, each either way. The lanes must have
// formed their longest batches of full vectors (two of eight lanes, four of
// four).
TEST_P(BandShapeLanes, EveryBandLimitedKindMatchesTheScalarPath) {
    const int pair = 16;
    for (Repeated repeated : {Repeated{false, false}, Repeated{true, true}, Repeated{true, false},
                              Repeated{false, true}}) {
        const Render renders[] = {{GetParam(), 44100.0, false, repeated},
                                  {GetParam(), 32768.0, false, repeated},
                                  {GetParam(), 32768.0, true, repeated}};
        for (const Render& r : renders) {
            std::vector<int> batches;
            const std::vector<uint32_t> want = RenderShapes(Render{ZVU_SIMD_SCALAR, r.rate, r.emptyTables, r.repeated});
            const std::vector<uint32_t> got = RenderShapes(r, &batches);
            EXPECT_EQ(FirstDifference(want, got), "") << "at " << r.rate << " frames/s"
                                                      << (r.emptyTables ? ", no tables" : "")
                                                      << (r.repeated.frequency ? ", repeated frequencies" : "")
                                                      << (r.repeated.others ? ", repeated amplitudes and widths" : "");
            for (int kind = 0; kind < kKinds; ++kind) EXPECT_EQ(batches[kind], pair) << kNames[kind];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, BandShapeLanes, ::testing::Values(ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const auto& info) { return std::string(ZVU_SimdPathName(info.param)); });

}  // namespace
