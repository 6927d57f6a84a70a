// The vector paths against the scalar compute, bit for bit: every path this
// processor runs computes blocks of inputs that reach every branch, and its
// values (the double-precision products before their rounding, the stored
// outputs and the stored phase) must equal the scalar path's. A path the
// processor cannot run is reported as skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "back/back.h"
#include "tests/support/units.h"
#include "ugens/biquad.h"
#include "zorv.h"
#include "ugens/simd.h"
#include "ugens/vector_computes.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kBelowOne = 0.99999994f;  // the largest float below 1
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

template <typename T>
uint64_t Bits(T x) {
    if constexpr (sizeof(T) == 8) {
        uint64_t b;
        std::memcpy(&b, &x, 8);
        return b;
    } else {
        uint32_t b;
        std::memcpy(&b, &x, 4);
        return b;
    }
}

struct SineCase {
    const char* what;
    float phase;
    float frequency[8];
    float amplitude[8];
};

// 2/r in single precision, widened, as the oscillators take it.
double TwoOver(double rate) { return static_cast<float>(2.0 / rate); }

const SineCase kSineCases[] = {
    {"at rest", 0.0f, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}},
    {"wrap upwards", kBelowOne, {1, 440, 1e-3f, 22049, 100, 100, 100, 100}, {1, 1, 1, 1, 1, 1, 1, 1}},
    {"wrap downwards", -1.0f, {-1, -440, -1e-3f, -22049, -100, -100, -100, -100}, {1, 1, 1, 1, 1, 1, 1, 1}},
    {"fold edges", 0.5f, {0, 0, 0, 0, 0, 0, 0, 0}, {1, -1, 2, 0.5f, 1, 1, 1, 1}},
    {"fold edges below", -0.5f, {0, 1e-30f, -1e-30f, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}},
    {"at and beyond half the rate", 0.25f, {22050, 22051, 30000, -22050, -30000, 1e30f, -1e30f, 22050},
     {1, 1, 1, 1, 1, 1, 1, 1}},
    {"infinite and not-a-number frequencies", 0.1f, {kInf, -kInf, kNaN, -kNaN, 440, kNaN, kInf, 0},
     {1, 1, 1, 1, 1, 1, 1, 1}},
    {"special amplitudes", -0.3f, {440, 440, 440, 440, 440, 440, 440, 440}, {kNaN, kInf, -kInf, 0, -0.0f, kTiny, 1e30f, -1e-38f}},
    {"exactly onto the wrap (at 32768 frames/s)", 1.0f - 1.0f / 1024, {16, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}},
    {"negative zero", -0.0f, {-0.0f, -0.0f, 0, -0.0f, 0, 0, 0, 0}, {-0.0f, 1, 1, 1, 1, 1, 1, 1}},
    {"denormal results", 1e-38f, {1e-40f, 0, 0, 0, 0, 0, 0, 0}, {1e-30f, 1e-30f, 1e-38f, 1, 1, 1, 1, 1}},
};

// One block on a path; the phase as stored after it, the products and the
// rounded outputs.
struct SineResult {
    float phase;
    double products[8];
    float outputs[8];
};

SineResult RunSine(ZVU_SimdPath path, float phase, double twoOverRate, const float* f, const float* a) {
    SineResult r{};
    float p = phase;
    ZVU_SineKernelDoublesFor(path)(&p, twoOverRate, f, a, r.products);
    r.phase = phase;
    ZVU_SineKernelFor(path)(&r.phase, twoOverRate, f, a, r.outputs);
    EXPECT_EQ(Bits(p), Bits(r.phase)) << "the two kernels of one path disagree on the phase";
    return r;
}

// Empty when the two agree bit for bit; else what differs.
std::string Compare(const SineResult& want, const SineResult& got) {
    std::string diff;
    if (Bits(want.phase) != Bits(got.phase)) diff += " phase";
    for (int i = 0; i < 8; ++i) {
        if (Bits(want.products[i]) != Bits(got.products[i])) diff += " product[" + std::to_string(i) + "]";
        if (Bits(want.outputs[i]) != Bits(got.outputs[i])) diff += " output[" + std::to_string(i) + "]";
    }
    return diff;
}

class VectorPaths : public zorv_test::PathTest {};

// Every case, at two rates, with the denormal mode of the ticks and without.
TEST_P(VectorPaths, SineCasesMatchTheScalarPath) {
    for (bool flush : {false, true}) {
        for (double rate : {44100.0, 32768.0}) {
            for (const SineCase& c : kSineCases) {
                auto run = [&](ZVU_SimdPath path) {
                    if (!flush) return RunSine(path, c.phase, TwoOver(rate), c.frequency, c.amplitude);
                    ZorvS_DenormalScope scope;
                    return RunSine(path, c.phase, TwoOver(rate), c.frequency, c.amplitude);
                };
                const SineResult want = run(ZVU_SIMD_SCALAR);
                const SineResult got = run(GetParam());
                EXPECT_EQ(Compare(want, got), "") << c.what << " at rate " << rate << (flush ? ", flushed" : "");
            }
        }
    }
}

// A long run of random blocks carried from one to the next, as a unit runs:
// phases anywhere, frequencies across and beyond the audio range in both
// directions (some exactly at the clip), amplitudes of any sign.
TEST_P(VectorPaths, RandomBlocksMatchTheScalarPath) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> frequency(-30000.0f, 30000.0f);
    std::uniform_real_distribution<float> amplitude(-2.0f, 2.0f);
    std::uniform_real_distribution<float> phase(-1.0f, 1.0f);
    const float special[] = {22050.0f, -22050.0f, 0.0f, kBelowOne * 22050.0f, 1e-3f};
    ZorvS_DenormalScope scope;
    float want = 0.0f;
    float got = 0.0f;
    int failures = 0;
    for (int block = 0; block < (1 << 18) && failures < 5; ++block) {
        if (block % 64 == 0) want = got = phase(random);
        float f[8], a[8];
        for (int i = 0; i < 8; ++i) {
            f[i] = (random() % 16 == 0) ? special[random() % 5] : frequency(random);
            a[i] = amplitude(random);
        }
        const SineResult w = RunSine(ZVU_SIMD_SCALAR, want, TwoOver(44100.0), f, a);
        const SineResult g = RunSine(GetParam(), got, TwoOver(44100.0), f, a);
        const std::string diff = Compare(w, g);
        if (!diff.empty()) {
            ++failures;
            ADD_FAILURE() << "block " << block << " from phase " << want << ":" << diff;
        }
        want = w.phase;
        got = g.phase;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, VectorPaths, ::testing::Values(ZVU_SIMD_SSE2, ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const auto& info) { return std::string(ZVU_SimdPathName(info.param)); });

// ---- Units in lanes --------------------------------------------------------

// One block of every running unit, outside a tick (no mix, no commands).
void RunOneBlock() {
    ZorvS_DenormalScope flush;
    for (int priority = ZORV_PRIORITIES - 1; priority >= 0; --priority) {
        ZorvS_RunUnitList(&gZorvCompute.runLists[priority]);
    }
}

// Each oscillator's output block, then its phase, as bits.
void TraceOscillators(const std::vector<int32_t>& units, std::vector<uint32_t>& trace) {
    for (int32_t unit : units) {
        for (float v : zorv_test::OutputBlock(unit, ZORV_PORT_OUTPUT)) trace.push_back(static_cast<uint32_t>(Bits(v)));
        trace.push_back(static_cast<uint32_t>(Bits(zorv_test::VariableValue(unit, ZORV_PORT_PHASE))));
    }
}

// Sines started one after another (so that they form batches), each with its
// own settings: frequencies per frame at and beyond half the rate, not a
// number and infinite ones, phases at the wrap, amplitudes of any kind; one
// reads the unit before it (which ends a batch), one a unit after it, one
// itself, one another kind's output; twelve more compute as one circuit.
// Every output value and phase after every block, as one list of bits.
std::vector<uint32_t> RenderSines(ZVU_SimdPath path) {
    using zorv_test::InputOf;
    std::vector<uint32_t> trace;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    const float specials[] = {22050, -22050, 30000, -1e30f, kNaN, kInf, -kInf, 0, 1e-3f, 440, -440, 22049.99f};
    std::vector<int32_t> sines;
    for (int k = 0; k < 49; ++k) {
        const int32_t sine = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
        EXPECT_GT(sine, 0);
        sines.push_back(sine);
        ZorvInputPart* f = InputOf(sine, ZORV_PORT_FREQUENCY);
        ZorvInputPart* a = InputOf(sine, ZORV_PORT_AMPLITUDE);
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            f->zvi_Values[i] = (k % 3 == 0) ? specials[(k + i) % 12] : 100.0f + 431.0f * k + 1000.0f * i;
            a->zvi_Values[i] = (k % 7 == 0) ? specials[(k * 5 + i) % 12] : 0.01f * (k + 1) - 0.25f;
        }
        zorv_test::ApplyNow(sine, ZORV_PORT_PHASE, 0, (k % 4 == 0) ? kBelowOne : -1.0f + 0.041f * k);
    }
    auto connect = [](int32_t from, int32_t to, uint32_t port) {
        EXPECT_EQ(Zorv_ConnectUnits(from, ZORV_PORT_OUTPUT, 0, to, port, 0), 0);
    };
    connect(sines[4], sines[5], ZORV_PORT_FREQUENCY);    // reads the unit before it
    connect(sines[12], sines[10], ZORV_PORT_AMPLITUDE);  // reads a unit after it
    connect(sines[20], sines[20], ZORV_PORT_FREQUENCY);  // reads itself
    const int32_t scale = Zorv_CreateUnit(ZORV_UNIT_MATH_MULTIPLY_ADD, 0, 0);
    EXPECT_EQ(Zorv_SetPort(scale, ZORV_PORT_INPUT_B, 0, 20000.0), 0);
    EXPECT_EQ(Zorv_ConnectUnits(sines[0], ZORV_PORT_OUTPUT, 0, scale, ZORV_PORT_INPUT_A, 0), 0);
    connect(scale, sines[30], ZORV_PORT_FREQUENCY);      // another kind's output
    EXPECT_EQ(Zorv_StartUnit(scale), 0);
    for (int k = 0; k < 37; ++k) EXPECT_EQ(Zorv_StartUnit(sines[k]), 0);
    const int32_t circuit = Zorv_CreateCircuit(&sines[37], 12, 0);
    EXPECT_GT(circuit, 0);
    EXPECT_EQ(Zorv_StartUnit(circuit), 0);
    ZorvS_Tick(nullptr, nullptr);  // the starts take effect (the units compute this tick too)
    for (int block = 0; block < 400; ++block) {
        RunOneBlock();
        TraceOscillators(sines, trace);
    }
    EXPECT_EQ(Zorv_Terminate(), 0);
    return trace;
}

TEST_P(VectorPaths, SinesInLanesMatchTheScalarPath) {
    const std::vector<uint32_t> want = RenderSines(ZVU_SIMD_SCALAR);
    const std::vector<uint32_t> got = RenderSines(GetParam());
    ASSERT_EQ(want.size(), got.size());
    constexpr size_t kPerBlock = 49 * (ZORV_BLOCK + 1);
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(want[i], got[i]) << "block " << i / kPerBlock << ", sine " << (i % kPerBlock) / (ZORV_BLOCK + 1)
                                   << ", value " << i % (ZORV_BLOCK + 1) << " (8: the phase)";
    }
}

// Sines whose phases were set beyond the wrap, at the fold's edges and at
// the special values, with frequencies that hold them (zero of either sign)
// or move them by a frame's value or by a block that changes in every
// frame, and a unit in the middle that varies its amplitude too: the lanes
// fold phases from anywhere as the one-unit compute does. Every output
// value and phase after every block, as one list of bits.
std::vector<uint32_t> RenderSinesFromAnyPhase(ZVU_SimdPath path) {
    using zorv_test::InputOf;
    std::vector<uint32_t> trace;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    const float phases[] = {kNaN, -kNaN, kInf,  -kInf, 3.5f,  -2.75f, 1e30f,   -1e30f,  0.0f,   -0.0f,  0.5f,
                            -0.5f, 0.5000001f, -0.5000001f, 1.0f, -1.0f, 1.9999999f, -1.9999999f, 0.25f, kTiny};
    constexpr int kPhases = sizeof phases / sizeof phases[0];
    const float frequencies[] = {0.0f, -0.0f, 440.0f, -9000.0f};
    std::vector<int32_t> sines;
    for (int k = 0; k < 4 * kPhases; ++k) {
        const int32_t sine = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
        EXPECT_GT(sine, 0);
        sines.push_back(sine);
        ZorvInputPart* f = InputOf(sine, ZORV_PORT_FREQUENCY);
        ZorvInputPart* a = InputOf(sine, ZORV_PORT_AMPLITUDE);
        const int kind = k / kPhases;  // each set of phases once with each frequency
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            // The last set changes its frequency in every frame.
            f->zvi_Values[i] = kind == 3 ? 1000.0f * i - 3000.0f : frequencies[kind];
            a->zvi_Values[i] = k == 2 * kPhases + 3 ? 0.1f * i : 0.5f;
        }
        zorv_test::ApplyNow(sine, ZORV_PORT_PHASE, 0, phases[k % kPhases]);
        EXPECT_EQ(Zorv_StartUnit(sine), 0);
    }
    ZorvS_Tick(nullptr, nullptr);
    for (int block = 0; block < 40; ++block) {
        RunOneBlock();
        TraceOscillators(sines, trace);
    }
    EXPECT_EQ(Zorv_Terminate(), 0);
    return trace;
}

TEST_P(VectorPaths, SinesFromAnyPhaseMatchTheScalarPath) {
    const std::vector<uint32_t> want = RenderSinesFromAnyPhase(ZVU_SIMD_SCALAR);
    const std::vector<uint32_t> got = RenderSinesFromAnyPhase(GetParam());
    ASSERT_EQ(want.size(), got.size());
    constexpr size_t kPerSine = ZORV_BLOCK + 1;
    const size_t perBlock = want.size() / 40;
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(want[i], got[i]) << "block " << i / perBlock << ", sine " << (i % perBlock) / kPerSine
                                   << ", value " << i % kPerSine << " (8: the phase)";
    }
}

// Sines whose frequencies follow other sines' outputs (so that their
// batches keep the blocks they read and take their columns at every block),
// beside sines of their own frequency, tick after tick while connections
// come and go and port values are set: at tick 4 more sines are connected
// (a batch of its own frequencies becomes one that reads blocks), at 8 an
// amplitude and a frequency are set, at 12 some are disconnected, at 16 one
// is connected to itself. Every output value and phase after every tick.
std::vector<uint32_t> RenderSinesFollowingSines(ZVU_SimdPath path) {
    std::vector<uint32_t> trace;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    constexpr int kSines = 40;
    std::vector<int32_t> sines;
    for (int k = 0; k < kSines; ++k) {
        const int32_t sine = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
        EXPECT_GT(sine, 0);
        sines.push_back(sine);
        EXPECT_EQ(Zorv_SetPort(sine, ZORV_PORT_FREQUENCY, 0, k < 8 ? 3.0 + 7.0 * k : 200.0 + 13.0 * k), 0);
        EXPECT_EQ(Zorv_SetPort(sine, ZORV_PORT_AMPLITUDE, 0, k < 8 ? 4000.0 : 0.5), 0);
        EXPECT_EQ(Zorv_SetPort(sine, ZORV_PORT_PHASE, 0, -1.0 + 0.05 * k), 0);
        EXPECT_EQ(Zorv_StartUnit(sine), 0);
    }
    auto follow = [&](int from, int to) {  // 100: it replaced a connection
        return Zorv_ConnectUnits(sines[from], ZORV_PORT_OUTPUT, 0, sines[to], ZORV_PORT_FREQUENCY, 0);
    };
    for (int k = 8; k < 24; ++k) EXPECT_EQ(follow(k % 8, k), 0);
    for (int tick = 0; tick < 24; ++tick) {
        if (tick == 4) {
            for (int k = 24; k < 32; ++k) EXPECT_EQ(follow(k % 5, k), 0);
        }
        if (tick == 8) {
            EXPECT_EQ(Zorv_SetPort(sines[10], ZORV_PORT_AMPLITUDE, 0, -0.25), 0);
            // A connected input: its value is kept for when it is freed.
            EXPECT_EQ(Zorv_SetPort(sines[11], ZORV_PORT_FREQUENCY, 0, 5000.0), ZORV_WARN_PORT_ALREADY_CONNECTED);
            EXPECT_EQ(Zorv_SetPort(sines[35], ZORV_PORT_FREQUENCY, 0, 21000.0), 0);
        }
        if (tick == 12) {
            for (int k = 9; k < 16; k += 2) EXPECT_EQ(Zorv_DisconnectUnits(sines[k], ZORV_PORT_FREQUENCY, 0), 0);
        }
        if (tick == 16) {
            EXPECT_EQ(follow(20, 20), ZORV_WARN_PORT_ALREADY_CONNECTED);
        }
        ZorvS_Tick(nullptr, nullptr);
        TraceOscillators(sines, trace);
    }
    EXPECT_EQ(Zorv_Terminate(), 0);
    return trace;
}

TEST_P(VectorPaths, SinesFollowingSinesMatchTheScalarPath) {
    const std::vector<uint32_t> want = RenderSinesFollowingSines(ZVU_SIMD_SCALAR);
    const std::vector<uint32_t> got = RenderSinesFollowingSines(GetParam());
    ASSERT_EQ(want.size(), got.size());
    constexpr size_t kPerTick = 40 * (ZORV_BLOCK + 1);
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(want[i], got[i]) << "tick " << i / kPerTick << ", sine " << (i % kPerTick) / (ZORV_BLOCK + 1)
                                   << ", value " << i % (ZORV_BLOCK + 1) << " (8: the phase)";
    }
}

// Sawtooths started one after another, then biquads each reading one of
// them: different frequencies and amplitudes per lane (at the clip, not a
// number, infinite), coefficients of every kind (at the clip, one unstable
// filter whose state overflows and restarts from rest, one fed infinity);
// one biquad reads the biquad before it (which ends a batch) and one a
// later one. Every output value and the state after every block.
std::vector<uint32_t> RenderSawsAndBiquads(ZVU_SimdPath path) {
    using zorv_test::InputOf;
    std::vector<uint32_t> trace;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    constexpr int kCount = 29;
    const float specials[] = {22050, -22050, 30000, kNaN, kInf, 0, 1e-3f, -440};
    std::vector<int32_t> saws, filters;
    for (int k = 0; k < kCount; ++k) {
        const int32_t saw = Zorv_CreateUnit(ZORV_UNIT_WAVE_SAWTOOTH, 0, 0);
        saws.push_back(saw);
        ZorvInputPart* f = InputOf(saw, ZORV_PORT_FREQUENCY);
        ZorvInputPart* a = InputOf(saw, ZORV_PORT_AMPLITUDE);
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            f->zvi_Values[i] = (k % 4 == 0) ? specials[(k + i) % 8] : 50.0f + 333.0f * k + 10.0f * i;
            a->zvi_Values[i] = (k % 9 == 0) ? specials[(k + 3 * i) % 8] : 0.02f * k - 0.3f;
        }
        zorv_test::ApplyNow(saw, ZORV_PORT_PHASE, 0, (k % 5 == 0) ? kBelowOne : -0.9f + 0.06f * k);
    }
    for (int k = 0; k < kCount; ++k) {
        const int32_t filter = Zorv_CreateUnit(ZORV_UNIT_FILTER_BIQUAD, 0, 0);
        filters.push_back(filter);
        const double r = 0.5 + 0.017 * k;
        const float c[5] = {static_cast<float>(0.05 + 0.01 * k), k % 3 == 0 ? 0.0f : 0.1f, k == 7 ? 1.5f : -0.04f,
                            static_cast<float>(-r * std::cos(0.1 * k)), static_cast<float>(0.5 * r * r)};
        const uint32_t ports[5] = {ZORV_PORT_A0, ZORV_PORT_A1, ZORV_PORT_A2, ZORV_PORT_B1, ZORV_PORT_B2};
        for (int p = 0; p < 5; ++p) zorv_test::ApplyNow(filter, ports[p], 0, c[p]);
        if (k == 11) zorv_test::ApplyNow(filter, ZORV_PORT_B1, 0, -1.0f), zorv_test::ApplyNow(filter, ZORV_PORT_B2, 0, -1.0f);
        EXPECT_EQ(Zorv_ConnectUnits(saws[k], ZORV_PORT_OUTPUT, 0, filter, ZORV_PORT_INPUT, 0), 0);
    }
    EXPECT_GE(Zorv_ConnectUnits(filters[2], ZORV_PORT_OUTPUT, 0, filters[3], ZORV_PORT_INPUT, 0), 0);  // the one before (100: it replaces the sawtooth)
    EXPECT_GE(Zorv_ConnectUnits(filters[20], ZORV_PORT_OUTPUT, 0, filters[17], ZORV_PORT_INPUT, 0), 0);  // a later one
    for (int32_t unit : saws) EXPECT_EQ(Zorv_StartUnit(unit), 0);
    for (int32_t unit : filters) EXPECT_EQ(Zorv_StartUnit(unit), 0);
    ZorvS_Tick(nullptr, nullptr);
    for (int block = 0; block < 300; ++block) {
        {
            ZorvS_DenormalScope flush;
            ZorvS_RunUnitList(&gZorvCompute.runLists[1]);
        }
        for (int32_t unit : saws) {
            for (float v : zorv_test::OutputBlock(unit, ZORV_PORT_OUTPUT)) trace.push_back(static_cast<uint32_t>(Bits(v)));
            trace.push_back(static_cast<uint32_t>(Bits(zorv_test::VariableValue(unit, ZORV_PORT_PHASE))));
        }
        for (int32_t unit : filters) {
            for (float v : zorv_test::OutputBlock(unit, ZORV_PORT_OUTPUT)) trace.push_back(static_cast<uint32_t>(Bits(v)));
            const auto* self = reinterpret_cast<const FilterBiquadUnit*>(zorv_test::UnitOf(unit));
            for (float v : {self->x1, self->x2, self->y1, self->y2}) trace.push_back(static_cast<uint32_t>(Bits(v)));
        }
    }
    EXPECT_EQ(Zorv_Terminate(), 0);
    return trace;
}

TEST_P(VectorPaths, SawsAndBiquadsInLanesMatchTheScalarPath) {
    const std::vector<uint32_t> want = RenderSawsAndBiquads(ZVU_SIMD_SCALAR);
    const std::vector<uint32_t> got = RenderSawsAndBiquads(GetParam());
    ASSERT_EQ(want.size(), got.size());
    constexpr size_t kPerBlock = 29 * (ZORV_BLOCK + 1) + 29 * (ZORV_BLOCK + 4);
    for (size_t i = 0; i < want.size(); ++i) {
        const size_t at = i % kPerBlock;
        ASSERT_EQ(want[i], got[i]) << "block " << i / kPerBlock << ", "
                                   << (at < 29 * 9 ? "sawtooth " + std::to_string(at / 9) + " value " + std::to_string(at % 9)
                                                   : "biquad " + std::to_string((at - 29 * 9) / 12) + " value " +
                                                         std::to_string((at - 29 * 9) % 12));
    }
}

// Oscillators whose inputs repeat one value through the block (as every
// unconnected input does), each through its own bus writer: frequencies at
// and beyond half the rate, zero of both signs, not a number and infinite;
// amplitudes of every kind, tiny ones included. The writers add into two
// buses in turns, some into none; later one oscillator's amplitude is
// connected to another's output (its batch reads inputs that vary again) and
// one writer moves to the other bus. Every oscillator's output and phase and
// both buses after every block. Started voice after voice, or stage by stage
// (every oscillator, then every writer: the writers then add in runs longer
// than a batch, changing bus within a run, or all into one bus until the
// move, with finite amplitudes).
struct WriterOrder {
    const char* what;
    bool stageByStage;
    bool oneBus;
};
std::vector<uint32_t> RenderRepeatedInputs(ZVU_SimdPath path, WriterOrder order) {
    const bool stageByStage = order.stageByStage;
    using zorv_test::InputOf;
    std::vector<uint32_t> trace;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    const float frequencies[] = {22050, -22050, 30000, kNaN, kInf, -kInf, 0.0f, -0.0f, 1e-3f, 440, 22049.99f, 1e30f};
    // One bus sums every voice: its amplitudes are finite, so that it shows each.
    const float specialAmplitudes[] = {kNaN, kInf, -kInf, -0.0f, 0.0f, 1, -1, 1e30f, kTiny};
    const float finiteAmplitudes[] = {0.25f, -0.5f, -0.0f, 0.0f, 1, -1, 3e-3f, 2.0f, kTiny};
    const float* amplitudes = order.oneBus ? finiteAmplitudes : specialAmplitudes;
    const int32_t buses[2] = {Zorv_CreateUnit(ZORV_UNIT_BUS_READER, 0, 0), Zorv_CreateUnit(ZORV_UNIT_BUS_READER, 0, 0)};
    std::vector<int32_t> oscillators, writers;
    for (int k = 0; k < 40; ++k) {
        const int32_t osc = Zorv_CreateUnit(k < 24 ? ZORV_UNIT_WAVE_SINE : ZORV_UNIT_WAVE_SAWTOOTH, 0, 0);
        oscillators.push_back(osc);
        for (float& v : InputOf(osc, ZORV_PORT_FREQUENCY)->zvi_Values) v = frequencies[k % 12];
        for (float& v : InputOf(osc, ZORV_PORT_AMPLITUDE)->zvi_Values) v = amplitudes[(5 * k) % 9];
        zorv_test::ApplyNow(osc, ZORV_PORT_PHASE, 0, (k % 4 == 0) ? kBelowOne : -1.0f + 0.047f * k);
        const int32_t writer = Zorv_CreateUnit(ZORV_UNIT_BUS_WRITER, 0, 0);
        writers.push_back(writer);
        EXPECT_EQ(Zorv_ConnectUnits(osc, ZORV_PORT_OUTPUT, 0, writer, ZORV_PORT_INPUT, 0), 0);
        if (order.oneBus || k % 7 != 6) {
            const int32_t bus = buses[order.oneBus ? 0 : (k / 3) % 2];
            EXPECT_EQ(Zorv_ConnectUnits(writer, ZORV_PORT_BUS_OUT, 0, bus, ZORV_PORT_BUS_IN, 0), 0);
        }
        EXPECT_EQ(Zorv_StartUnit(osc), 0);
        if (!stageByStage) {
            EXPECT_EQ(Zorv_StartUnit(writer), 0);
        }
    }
    if (stageByStage) {
        for (int32_t writer : writers) EXPECT_EQ(Zorv_StartUnit(writer), 0);
    }
    for (int32_t bus : buses) EXPECT_EQ(Zorv_StartUnit(bus), 0);
    ZorvS_Tick(nullptr, nullptr);
    for (int block = 0; block < 300; ++block) {
        if (block == 150) {
            EXPECT_EQ(Zorv_ConnectUnits(oscillators[3], ZORV_PORT_OUTPUT, 0, oscillators[9], ZORV_PORT_AMPLITUDE, 0), 0);
            EXPECT_EQ(Zorv_ConnectUnits(writers[10], ZORV_PORT_BUS_OUT, 0, buses[1], ZORV_PORT_BUS_IN, 0), 100);  // replaced
        }
        {
            ZorvS_DenormalScope flush;
            ZorvS_RunUnitList(&gZorvCompute.runLists[1]);
        }
        for (int32_t osc : oscillators) {
            for (float v : zorv_test::OutputBlock(osc, ZORV_PORT_OUTPUT)) trace.push_back(static_cast<uint32_t>(Bits(v)));
            trace.push_back(static_cast<uint32_t>(Bits(zorv_test::VariableValue(osc, ZORV_PORT_PHASE))));
        }
        for (int32_t bus : buses) {
            for (float v : zorv_test::OutputBlock(bus, ZORV_PORT_OUTPUT)) trace.push_back(static_cast<uint32_t>(Bits(v)));
        }
    }
    EXPECT_EQ(Zorv_Terminate(), 0);
    return trace;
}

TEST_P(VectorPaths, RepeatedInputsAndBusWritersMatchTheScalarPath) {
    const WriterOrder orders[] = {{"voice after voice", false, false},
                                  {"stage by stage", true, false},
                                  {"stage by stage, one bus", true, true}};
    for (const WriterOrder& order : orders) {
        SCOPED_TRACE(order.what);
        const std::vector<uint32_t> want = RenderRepeatedInputs(ZVU_SIMD_SCALAR, order);
        const std::vector<uint32_t> got = RenderRepeatedInputs(GetParam(), order);
        ASSERT_EQ(want.size(), got.size());
        constexpr size_t kPerBlock = 40 * (ZORV_BLOCK + 1) + 2 * ZORV_BLOCK;
        for (size_t i = 0; i < want.size(); ++i) {
            const size_t at = i % kPerBlock;
            ASSERT_EQ(want[i], got[i]) << "block " << i / kPerBlock << ", "
                                       << (at < 40 * 9 ? "oscillator " + std::to_string(at / 9) + " value " +
                                                             std::to_string(at % 9) + " (8: the phase)"
                                                       : "bus " + std::to_string((at - 40 * 9) / ZORV_BLOCK));
        }
    }
}

// Sines each into a line output, voice after voice, so that the sines and
// the line outputs both make batches: amplitudes of many sizes and both
// signs, zero of both signs and a tiny one (none infinite or not a number:
// the mix sums every voice, so one of those would leave nothing else to
// compare), right channels from the voice before or from none; midway one
// line output moves its left input to another sine. The mix of every frame
// as the ticks render it (before any 16-bit conversion). Stage by stage
// (every sine, then every line output), the line outputs add in runs longer
// than a batch.
std::vector<uint32_t> RenderLineOuts(ZVU_SimdPath path, bool stageByStage) {
    using zorv_test::InputOf;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    const float amplitudes[] = {0.01f, -0.02f, 0.0f, -0.0f, 0.003f, kTiny, 0.5f, 1e-3f, -0.7f, 2.0f, 1e-6f};
    std::vector<int32_t> sines, outs;
    for (int k = 0; k < 45; ++k) {
        const int32_t sine = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
        sines.push_back(sine);
        for (float& v : InputOf(sine, ZORV_PORT_FREQUENCY)->zvi_Values) v = 100.0f + 37.0f * k;
        for (float& v : InputOf(sine, ZORV_PORT_AMPLITUDE)->zvi_Values) v = amplitudes[(3 * k) % 11];
        const int32_t out = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
        outs.push_back(out);
        EXPECT_EQ(Zorv_ConnectUnits(sine, ZORV_PORT_OUTPUT, 0, out, ZORV_PORT_INPUT, 0), 0);
        if (k % 4 != 3 && k > 0) {
            EXPECT_EQ(Zorv_ConnectUnits(sines[k - 1], ZORV_PORT_OUTPUT, 0, out, ZORV_PORT_INPUT, 1), 0);
        }
        EXPECT_EQ(Zorv_StartUnit(sine), 0);
        if (!stageByStage) {
            EXPECT_EQ(Zorv_StartUnit(out), 0);
        }
    }
    if (stageByStage) {
        for (int32_t out : outs) EXPECT_EQ(Zorv_StartUnit(out), 0);
    }
    std::vector<float> mix(2 * 64 * 40);
    EXPECT_EQ(Zorv_RenderTicksFloat(20, nullptr, mix.data()), 20);
    EXPECT_EQ(Zorv_ConnectUnits(sines[30], ZORV_PORT_OUTPUT, 0, outs[7], ZORV_PORT_INPUT, 0), 100);  // replaced
    EXPECT_EQ(Zorv_RenderTicksFloat(20, nullptr, mix.data() + 2 * 64 * 20), 20);
    EXPECT_EQ(Zorv_Terminate(), 0);
    std::vector<uint32_t> trace;
    for (float v : mix) trace.push_back(static_cast<uint32_t>(Bits(v)));
    return trace;
}

TEST_P(VectorPaths, LineOutBatchesMatchTheScalarPath) {
    for (bool stageByStage : {false, true}) {
        SCOPED_TRACE(stageByStage ? "stage by stage" : "voice after voice");
        const std::vector<uint32_t> want = RenderLineOuts(ZVU_SIMD_SCALAR, stageByStage);
        const std::vector<uint32_t> got = RenderLineOuts(GetParam(), stageByStage);
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(want[i], got[i]) << "frame " << i / 2 << (i % 2 == 0 ? " left" : " right");
        }
    }
}

// Values subnormal in single precision, on every path and in every build:
// each is zero of its sign wherever it enters (set on a port of each family
// of signal types, a conversion's result, a float input frame), and values
// computed from them are the scalar path's. Among them the case a
// differential test found: state-variable filters in a batch with a raw
// Amplitude holding a subnormal and their lowpass clipped to +1, whose
// Output the scalar compute read as the subnormal and the lanes as -0.
struct SubnormalReads {
    std::vector<uint32_t> bits;  // every value read, in order
};

constexpr float kSubnormal = -0x1.16c2p-133f;

SubnormalReads RenderSubnormals(ZVU_SimdPath path) {
    SubnormalReads r;
    auto read = [&r](int32_t unit, uint32_t port) {
        r.bits.push_back(static_cast<uint32_t>(Bits(static_cast<float>(Zorv_GetPort(unit, port, 0)))));
    };
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(path), path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    const struct {
        int32_t type;
        uint32_t port;
        int32_t signalType;  // -1: as declared
        double value;
    } sets[] = {
        {ZORV_UNIT_MATH_ADD, ZORV_PORT_INPUT_A, -1, 1e-40},                          // signed
        {ZORV_UNIT_MATH_ADD, ZORV_PORT_INPUT_B, -1, -1e-40},
        {ZORV_UNIT_MATH_ADD_UNSIGNED, ZORV_PORT_INPUT_A, -1, -1e-40},                // unsigned, 0..2
        {ZORV_UNIT_FILTER_STATE_VARIABLE, ZORV_PORT_AMPLITUDE, ZORV_SIGNAL_RAW, kSubnormal},
        {ZORV_UNIT_FILTER_STATE_VARIABLE, ZORV_PORT_FREQUENCY, -1, 1e-37},         // 2 sin(pi f / r): subnormal
        {ZORV_UNIT_LAG_LINEAR, ZORV_PORT_RAMP_TIME, -1, 1e35},                      // 1 / (x r): subnormal
        {ZORV_UNIT_LAG_EXPONENTIAL, ZORV_PORT_HALF_LIFE, -1, 1e36},                 // 1 - 0.5^(1 / (x r))
        {ZORV_UNIT_MATH_ADD, ZORV_PORT_INPUT_A, -1, 0x1p-126},                      // the smallest normal stays
    };
    std::vector<std::pair<int32_t, uint32_t>> ports;
    for (const auto& set : sets) {
        const int32_t unit = Zorv_CreateUnit(set.type, 0, 0);
        if (set.signalType >= 0) {
            EXPECT_EQ(Zorv_SetPortSignalType(unit, set.port, 0, set.signalType), 0);
        }
        EXPECT_EQ(Zorv_SetPort(unit, set.port, 0, set.value), 0);
        ports.emplace_back(unit, set.port);
    }
    // A batch of state-variable filters whose lowpass clips to +1 at once,
    // and a unit reading one's Output through a connected input.
    std::vector<int32_t> filters;
    for (int k = 0; k < 16; ++k) {
        const int32_t filter = Zorv_CreateUnit(ZORV_UNIT_FILTER_STATE_VARIABLE, 0, 0);
        EXPECT_EQ(Zorv_SetPortSignalType(filter, ZORV_PORT_AMPLITUDE, 0, ZORV_SIGNAL_RAW), 0);
        EXPECT_EQ(Zorv_SetPort(filter, ZORV_PORT_AMPLITUDE, 0, k % 2 == 0 ? kSubnormal : -kSubnormal), 0);
        EXPECT_EQ(Zorv_SetPort(filter, ZORV_PORT_INPUT, 0, 1.0), 0);
        EXPECT_EQ(Zorv_SetPort(filter, ZORV_PORT_FREQUENCY, 0, 15000.0), 0);
        EXPECT_EQ(Zorv_StartUnit(filter), 0);
        filters.push_back(filter);
    }
    const int32_t reader = Zorv_CreateUnit(ZORV_UNIT_MATH_ADD, 0, 0);
    EXPECT_EQ(Zorv_ConnectUnits(filters[5], ZORV_PORT_OUTPUT, 0, reader, ZORV_PORT_INPUT_A, 0), 0);
    // Float input frames through a line input and a unit passing them on.
    const int32_t in = Zorv_CreateUnit(ZORV_UNIT_LINE_IN, 0, 0);
    const int32_t pass = Zorv_CreateUnit(ZORV_UNIT_MATH_MAXIMUM, 0, 0);
    EXPECT_EQ(Zorv_ConnectUnits(in, ZORV_PORT_OUTPUT, 1, pass, ZORV_PORT_INPUT_A, 0), 0);
    EXPECT_EQ(Zorv_SetPort(pass, ZORV_PORT_INPUT_B, 0, -1.0), 0);
    EXPECT_EQ(Zorv_StartUnit(in), 0);
    EXPECT_EQ(Zorv_StartUnit(pass), 0);
    std::vector<float> input(2 * 64 * 4), mix(2 * 64 * 4);
    for (size_t i = 0; i < input.size(); ++i) input[i] = i % 2 == 0 ? 1e-40f : kSubnormal;
    EXPECT_EQ(Zorv_RenderTicksFloat(4, input.data(), mix.data()), 4);
    for (const auto& [unit, port] : ports) read(unit, port);
    for (int32_t filter : filters) {
        read(filter, ZORV_PORT_LOWPASS);
        read(filter, ZORV_PORT_OUTPUT);
    }
    read(reader, ZORV_PORT_INPUT_A);
    read(in, ZORV_PORT_OUTPUT);
    r.bits.push_back(static_cast<uint32_t>(Bits(static_cast<float>(Zorv_GetPort(in, ZORV_PORT_OUTPUT, 1)))));
    read(pass, ZORV_PORT_OUTPUT);
    EXPECT_EQ(Zorv_Terminate(), 0);
    return r;
}

TEST_P(VectorPaths, SubnormalValuesAreZerosOfTheirSignOnEveryPath) {
    const SubnormalReads want = RenderSubnormals(ZVU_SIMD_SCALAR);
    const SubnormalReads got = RenderSubnormals(GetParam());
    constexpr uint32_t kZero = 0x00000000u;
    constexpr uint32_t kMinusZero = 0x80000000u;
    const std::vector<uint32_t> ports = {kZero, kMinusZero, kMinusZero, kMinusZero, kZero, kZero, kZero, 0x00800000u};
    ASSERT_EQ(want.bits.size(), ports.size() + 2 * 16 + 4);
    for (size_t i = 0; i < ports.size(); ++i) EXPECT_EQ(want.bits[i], ports[i]) << "port value " << i;
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(want.bits[ports.size() + 2 * k], 0x3f800000u) << "filter " << k << ": its lowpass clipped to 1";
        EXPECT_EQ(want.bits[ports.size() + 2 * k + 1], k % 2 == 0 ? kMinusZero : kZero) << "filter " << k;
    }
    const size_t tail = ports.size() + 2 * 16;
    EXPECT_EQ(want.bits[tail], kZero) << "the input reading filter 5's Output";
    EXPECT_EQ(want.bits[tail + 1], kZero) << "the line input's left";
    EXPECT_EQ(want.bits[tail + 2], kMinusZero) << "the line input's right";
    EXPECT_EQ(want.bits[tail + 3], kMinusZero) << "passed on by a maximum";
    EXPECT_EQ(got.bits, want.bits);
}

// Outside the ticks' flush mode (the front converts defaults at creation)
// and inside it, a conversion gives the same bits.
TEST(SubnormalConversions, TheSameInEveryFlushMode) {
    const struct {
        uint32_t type;
        float value;
    } cases[] = {{ZV_SIGNAL_RAW, 1e-40f}, {ZV_SIGNAL_RAW, kSubnormal}, {ZV_SIGNAL_SIGNED, -1e-45f},
                 {ZV_SIGNAL_UNSIGNED, -1e-40f}, {ZV_SIGNAL_RAMP_TIME, 1e35f}, {ZV_SIGNAL_HALF_LIFE, 1e36f},
                 {ZV_SIGNAL_FILTER_FREQUENCY, 1e-37f}, {ZV_SIGNAL_FREQUENCY, 0x1p-126f}};
    ASSERT_EQ(Zorv_Initialize(), 0);
    ASSERT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0), 0);
    for (const auto& c : cases) {
        float plain = 1.0f;
        float flushed = 1.0f;
        ASSERT_EQ(ZVU_ConvertSignal(c.type, c.value, &plain), 0);
        {
            ZorvS_DenormalScope scope;
            ASSERT_EQ(ZVU_ConvertSignal(c.type, c.value, &flushed), 0);
        }
        EXPECT_EQ(Bits(plain), Bits(flushed)) << "type " << c.type << ", " << c.value;
        EXPECT_TRUE(plain == 0.0f || std::fabs(plain) >= 0x1p-126f) << "type " << c.type << ": " << plain;
    }
    EXPECT_EQ(Zorv_Terminate(), 0);
}

// ZORV_SIMD forces a path; one the processor cannot run, or a name that is
// no path, leaves the choice to the processor's features.
TEST(SimdChoice, TheEnvironmentForcesARunnablePath) {
    auto best = ZVU_SIMD_SCALAR;
    for (int p = 0; p < ZVU_SIMD_PATHS; ++p) {
        if (ZVU_SimdPathRuns(static_cast<ZVU_SimdPath>(p))) best = static_cast<ZVU_SimdPath>(p);
    }
    const char* saved = std::getenv("ZORV_SIMD");
    const std::string keep = saved != nullptr ? saved : "";
    struct Case {
        const char* value;
        ZVU_SimdPath expected;
    };
    const Case cases[] = {{"scalar", ZVU_SIMD_SCALAR}, {"sse2", ZVU_SimdPathRuns(ZVU_SIMD_SSE2) ? ZVU_SIMD_SSE2 : best},
                          {"avx512", ZVU_SimdPathRuns(ZVU_SIMD_AVX512) ? ZVU_SIMD_AVX512 : best},
                          {"AVX2", best}, {"", best}};
    for (const Case& c : cases) {
        setenv("ZORV_SIMD", c.value, 1);
        EXPECT_EQ(ZVU_ChooseSimdPath(), c.expected) << "ZORV_SIMD=" << c.value;
    }
    unsetenv("ZORV_SIMD");
    EXPECT_EQ(ZVU_ChooseSimdPath(), best);
    if (saved != nullptr) setenv("ZORV_SIMD", keep.c_str(), 1);
}

}  // namespace
