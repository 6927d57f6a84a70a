// The band-limited voice's computes against the arithmetic they replaced,
// bit for bit: the sawtooth read from the SawMulti set (one unit by blocks on
// every path) and the state-variable filter (one unit, and batches of filters
// in vector lanes). The reference computes below are the frame-by-frame
// versions, writing every output and the phase as each frame is made and
// reading the tables through a lookup with the library's floor; they replace
// the computes of the reference units, so both renders run in the same
// engine and an input connected to a unit's own output reads the same block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "back/back.h"
#include "tests/support/units.h"
#include "ugens/kind.h"
#include "ugens/phase.h"
#include "ugens/sawmulti.h"
#include "ugens/simd.h"
#include "ugens/state_variable.h"
#include "units/lane_states.h"
#include "zorv.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kBelowOne = 0.99999994f;

using zorv_test::Bits;

// ---- The reference computes ------------------------------------------------------------

float ReferenceLevel(float inc) {
    constexpr double kMantissaScale = 1.1920930376163766e-07;
    uint32_t bits;
    std::memcpy(&bits, &inc, sizeof bits);
    return static_cast<float>(126.0 - (((bits >> 23) & 0xffu) + (bits & 0x7fffffu) * kMantissaScale));
}

double ReadAt(const float* table, int32_t i, float f) {
    const double low = table[i];
    return low + (static_cast<double>(table[i + 1]) - low) * f;
}

double ReferenceLookup(const ZorvSawMulti* set, float phase, float inc, float level) {
    const float p = static_cast<float>(ZVU_Clip(phase, -1.0, 1.0));
    if (set->count < 1 || set->tables == nullptr) return p;
    const int32_t n = set->n;
    const float t = static_cast<float>(static_cast<double>(p) * set->half + set->half);
    int32_t i = ZVU_FloorIndex(t);
    if (i > n - 1) i = n - 1;
    if (i < 0) i = 0;
    const float f = static_cast<float>(static_cast<double>(t) - i);
    const double clippedLevel = ZVU_Clip(level, -2.0, 127.0);
    const int32_t k = ZVU_FloorIndex(clippedLevel);
    const float g = static_cast<float>(clippedLevel - k);
    const double a = std::fabs(static_cast<double>(inc));
    const int32_t top = set->count - 1;
    if (k > top - 1) {
        const double v = ReadAt(set->tables[top], i, f);
        return p + (v - p) * (a * static_cast<double>(int64_t{1} << set->count));
    }
    if (k >= 0) {
        const double low = ReadAt(set->tables[k], i, f);
        return low + (ReadAt(set->tables[k + 1], i, f) - low) * g;
    }
    if (k == -1) return ReadAt(set->tables[0], i, f) * g;
    return 0.0;
}

using BandSawtoothUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_BAND_SAWTOOTH>;

void ReferenceBandSawtooth(ZorvUnit* unit) {
    auto* self = reinterpret_cast<BandSawtoothUnit*>(unit);
    const float* frequency = ZVU_Block(self->frequency);
    const float* amplitude = ZVU_Block(self->amplitude);
    const double twoOverRate = ZVU_TwoOverRate();
    float phase = self->phase.zvv_Value;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        ZVU_StepPhaseSingle(phase, twoOverRate, frequency[i]);
        self->phase.zvv_Value = phase;
        const float increment = static_cast<float>(ZVU_PhaseIncrement(twoOverRate, frequency[i]));
        const double saw = ReferenceLookup(&gZorvCompute.sawMulti, phase, increment, ReferenceLevel(increment));
        self->output.zvo_Values[i] = static_cast<float>(saw * amplitude[i]);
    }
}

// Whether every frame's F and D lie where the linear recursion is stable.
bool ReferenceStable(const float* frequency, const float* damping) {
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const double f = frequency[i];
        const double fd = f * damping[i];
        if (!(fd >= 0.0 && fd <= 2.0 && f * f + 2.0 * fd <= 4.0)) return false;
    }
    return true;
}

void ReferenceStateVariable(ZorvUnit* unit) {
    auto* self = reinterpret_cast<FilterStateVariableUnit*>(unit);
    const float* input = ZVU_Block(self->input);
    const float* frequency = ZVU_Block(self->frequency);
    const float* amplitude = ZVU_Block(self->amplitude);
    const float* damping = ZVU_Block(self->damping);
    if (self->held && !ReferenceStable(frequency, damping)) {  // silent at rest
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            self->lowpass.zvo_Values[i] = 0.0f;
            self->bandpass.zvo_Values[i] = 0.0f;
            self->highpass.zvo_Values[i] = 0.0f;
            self->output.zvo_Values[i] = 0.0f;
        }
        return;
    }
    self->held = 0;
    double low = self->low;
    float band = self->band;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const float x = input[i];
        const double f = frequency[i];
        const double d = damping[i];
        const double a = amplitude[i];
        low = ZVU_Clip(low + f * band, -1.0, 1.0);
        self->lowpass.zvo_Values[i] = static_cast<float>(low);
        self->output.zvo_Values[i] = static_cast<float>(a * low);
        const double high = x - d * band - low;
        self->highpass.zvo_Values[i] = static_cast<float>(high);
        band = static_cast<float>(band + f * high);
        self->bandpass.zvo_Values[i] = band;
    }
    self->low = static_cast<float>(low);
    self->band = band;
    if (ZVU_RestIfNotFinite(self->low, self->band)) self->held = !ReferenceStable(frequency, damping);
}

// ---- The render ----------------------------------------------------------------------

struct Render {
    ZVU_SimdPath path;
    bool reference;     // the reference computes in place of the engine's
    double rate;
    bool emptyTables;   // the sawtooths read an empty set (the exact sawtooth)
    bool repeated;      // every unconnected control block repeats one value
};

// Enough voices that, with every control block repeated, full batches of 8
// sawtooths and of 8 filters read only repeated blocks (the connections
// below end or mix the batches before them).
constexpr int kVoices = 43;
constexpr int kBlocks = 300;
constexpr uint32_t kFilterOutputs[4] = {ZORV_PORT_LOWPASS, ZORV_PORT_BANDPASS, ZORV_PORT_HIGHPASS, ZORV_PORT_OUTPUT};

// Frequencies that reach the sawtooth's branches at 32768 frames/s, where
// 2/r is 2^-14 and a power of two in Hz is one as an increment: 64 Hz is the
// top table's increment (below it the blend to the exact sawtooth), 128 Hz a
// level edge, 8192 Hz level 0, 12288 Hz the fading fundamental, 16384 Hz and
// beyond the clip at half a period (silence); the rest wrap the phase either
// way, or are not numbers.
const float kSpecials[] = {64.0f, std::nextafter(64.0f, 0.0f), std::nextafter(64.0f, 1e9f), 128.0f, 8192.0f,
                           12288.0f, 16384.0f, 16383.0f, 22050.0f, 30000.0f, -22050.0f, -1e30f, kNaN, kInf, -kInf,
                           0.0f, -0.0f, 1e-3f, 2.0f, -64.0f, 440.0f, -8192.0f, 24576.0f, 32.0f};
constexpr int kSpecialCount = sizeof kSpecials / sizeof kSpecials[0];

// Filter settings that are not numbers, infinite, zeros of either sign,
// beyond 2, negative.
const float kFilterSpecials[] = {kNaN, kInf, -kInf, 0.0f, -0.0f, 2.5f, -0.5f, 1e-3f};

// Writes frame i's value into frame i, or (repeated) frame 0's into every
// frame.
template <typename Value>
void Fill(ZorvInputPart* in, bool repeated, Value value) {
    for (int i = 0; i < ZORV_BLOCK; ++i) in->zvi_Values[i] = value(repeated ? 0 : i);
    ZVU_NewLaneEpoch();  // as an applied value does: a batch may keep the values it read
}

// Sawtooths started one after another, then state-variable filters each
// reading one of them (started one after another too, so that they form
// batches): frequencies per frame from the list above and at random, new
// every block for a third of the sawtooths; phases at the wrap; filters with
// coefficients of every kind (stable, beyond 2 and unstable, negative
// damping, not a number, fed infinity). One filter reads the filter before
// it (which ends a batch), one a later one, one its own output. Repeated:
// one value a block in every control input, one per unit (specials among
// them) and new every block for the sawtooths' thirds, except one sawtooth
// and one filter whose amplitude blocks differ only in the sign of a zero.
// Every output value, the phase and the filter state after every block, as
// one list.
std::vector<uint32_t> RenderVoices(const Render& r) {
    using zorv_test::InputOf;
    std::vector<uint32_t> trace;
    EXPECT_EQ(Zorv_Initialize(), 0);
    EXPECT_EQ(ZVU_UseSimdPath(r.path), r.path);
    EXPECT_EQ(Zorv_Start(ZORV_START_NON_REAL_TIME, r.rate), 0);
    const ZorvSawMulti saved = gZorvCompute.sawMulti;
    if (r.emptyTables) gZorvCompute.sawMulti = ZorvSawMulti{};
    std::mt19937 random(2026);
    std::uniform_real_distribution<float> anyFrequency(-25000.0f, 25000.0f);
    std::vector<int32_t> saws, filters;
    for (int k = 0; k < kVoices; ++k) {
        const int32_t saw = Zorv_CreateUnit(ZORV_UNIT_WAVE_BAND_SAWTOOTH, 0, 0);
        saws.push_back(saw);
        ZorvInputPart* f = InputOf(saw, ZORV_PORT_FREQUENCY);
        ZorvInputPart* a = InputOf(saw, ZORV_PORT_AMPLITUDE);
        if (r.repeated) {
            Fill(f, true, [k](int) { return kSpecials[(7 * k) % kSpecialCount]; });
            Fill(a, true, [k](int) { return (k % 5 == 0) ? kSpecials[(11 * k) % kSpecialCount] : 0.03f * k - 0.4f; });
            if (k == 26) Fill(a, false, [](int i) { return i == 7 ? -0.0f : 0.0f; });
        } else {
            Fill(f, false, [k](int i) {
                return (k % 2 == 0) ? kSpecials[(3 * k + i) % kSpecialCount] : 37.0f + 311.0f * k + 5.0f * i;
            });
            Fill(a, false, [k](int i) { return (k % 5 == 0) ? kSpecials[(k + 7 * i) % kSpecialCount] : 0.03f * k - 0.4f; });
        }
        zorv_test::ApplyNow(saw, ZORV_PORT_PHASE, 0, (k % 4 == 0) ? kBelowOne : (k % 4 == 1 ? -1.0f : 0.07f * k - 0.9f));
        if (r.reference) zorv_test::UnitOf(saw)->zvu_Compute = &ReferenceBandSawtooth;
    }
    for (int k = 0; k < kVoices; ++k) {
        const int32_t filter = Zorv_CreateUnit(ZORV_UNIT_FILTER_STATE_VARIABLE, 0, 0);
        filters.push_back(filter);
        ZorvInputPart* f = InputOf(filter, ZORV_PORT_FREQUENCY);
        ZorvInputPart* d = InputOf(filter, ZORV_PORT_DAMPING);
        ZorvInputPart* a = InputOf(filter, ZORV_PORT_AMPLITUDE);
        Fill(f, r.repeated, [k, &r](int i) {
            if (r.repeated && k % 2 == 1) return kFilterSpecials[(k / 2) % 8];
            return k == 6 ? 2.5f : (k == 9 && i == 3 ? kNaN : 0.02f + 0.07f * (k % 27) + 0.01f * i);
        });
        Fill(d, r.repeated, [k, &r](int) {
            if (r.repeated && k % 4 == 0) return kFilterSpecials[(k / 4 + 4) % 8];
            return k == 13 ? -0.5f : (k == 22 ? kInf : 0.1f + 0.05f * (k % 7));
        });
        Fill(a, r.repeated, [k, &r](int i) {
            if (r.repeated && k % 3 == 0) return kFilterSpecials[(k / 3 + 1) % 8];
            return k % 8 == 3 ? kSpecials[(k + i) % kSpecialCount] : 0.9f - 0.02f * k;
        });
        if (r.repeated && k == 30) Fill(a, false, [](int i) { return i == 5 ? -0.0f : 0.0f; });
        if (r.reference) zorv_test::UnitOf(filter)->zvu_Compute = &ReferenceStateVariable;
        EXPECT_EQ(Zorv_ConnectUnits(saws[k], ZORV_PORT_OUTPUT, 0, filter, ZORV_PORT_INPUT, 0), 0);
    }
    // The one before (100: it replaces the sawtooth), a later one, itself.
    EXPECT_GE(Zorv_ConnectUnits(filters[4], ZORV_PORT_BANDPASS, 0, filters[5], ZORV_PORT_INPUT, 0), 0);
    EXPECT_GE(Zorv_ConnectUnits(filters[20], ZORV_PORT_HIGHPASS, 0, filters[17], ZORV_PORT_DAMPING, 0), 0);
    EXPECT_GE(Zorv_ConnectUnits(filters[11], ZORV_PORT_LOWPASS, 0, filters[11], ZORV_PORT_FREQUENCY, 0), 0);
    // Fed infinity from the start.
    InputOf(filters[25], ZORV_PORT_AMPLITUDE)->zvi_Values[0] = kInf;
    EXPECT_GE(Zorv_ConnectUnits(filters[24], ZORV_PORT_OUTPUT, 0, filters[25], ZORV_PORT_INPUT, 0), 0);
    for (int i = 0; i < ZORV_BLOCK; ++i) InputOf(filters[24], ZORV_PORT_AMPLITUDE)->zvi_Values[i] = kInf;
    for (int32_t unit : saws) EXPECT_EQ(Zorv_StartUnit(unit), 0);
    for (int32_t unit : filters) EXPECT_EQ(Zorv_StartUnit(unit), 0);
    ZorvS_Tick(nullptr, nullptr);
    for (int block = 0; block < kBlocks; ++block) {
        for (int k = 0; k < kVoices; k += 3) {
            ZorvInputPart* f = InputOf(saws[k], ZORV_PORT_FREQUENCY);
            float drawn[ZORV_BLOCK];
            for (float& v : drawn) v = random() % 4 == 0 ? kSpecials[random() % kSpecialCount] : anyFrequency(random);
            Fill(f, r.repeated, [&drawn](int i) { return drawn[i]; });
        }
        {
            ZorvS_DenormalScope flush;
            ZorvS_RunUnitList(&gZorvCompute.runLists[1]);
        }
        for (int32_t unit : saws) {
            for (float v : zorv_test::OutputBlock(unit, ZORV_PORT_OUTPUT)) trace.push_back(Bits(v));
            trace.push_back(Bits(zorv_test::VariableValue(unit, ZORV_PORT_PHASE)));
        }
        for (int32_t unit : filters) {
            for (uint32_t port : kFilterOutputs) {
                for (float v : zorv_test::OutputBlock(unit, port)) trace.push_back(Bits(v));
            }
            const auto* self = reinterpret_cast<const FilterStateVariableUnit*>(zorv_test::UnitOf(unit));
            trace.push_back(Bits(self->low));
            trace.push_back(Bits(self->band));
        }
    }
    gZorvCompute.sawMulti = saved;
    EXPECT_EQ(Zorv_Terminate(), 0);
    return trace;
}

// Whether a trace value (a float's bits) is not a number.
bool IsNaN(uint32_t bits) { return (bits & 0x7fffffffu) > 0x7f800000u; }

// Where two traces part: the block, the unit and the value. Two values that
// are both not numbers match: which of two not-a-numbers a sum or a product
// yields, and the sign of one the compiler negates in place of a product by
// -1, follow the operand order the compiler picks, in the one-unit computes
// as much as in the lanes, and change between builds (optimisation levels,
// sanitizers); nothing the engine outputs turns on it (the line output makes
// any not-a-number silence).
std::string FirstDifference(const std::vector<uint32_t>& want, const std::vector<uint32_t>& got) {
    constexpr size_t kSaw = ZORV_BLOCK + 1;
    constexpr size_t kFilter = 4 * ZORV_BLOCK + 2;
    constexpr size_t kPerBlock = kVoices * (kSaw + kFilter);
    if (want.size() != got.size()) return "lengths " + std::to_string(want.size()) + " and " + std::to_string(got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] == got[i] || (IsNaN(want[i]) && IsNaN(got[i]))) continue;
        const size_t at = i % kPerBlock;
        const std::string where =
            at < kVoices * kSaw
                ? "sawtooth " + std::to_string(at / kSaw) + " value " + std::to_string(at % kSaw) + " (8: the phase)"
                : "filter " + std::to_string((at - kVoices * kSaw) / kFilter) + " value " +
                      std::to_string((at - kVoices * kSaw) % kFilter) + " (8 per output, then low and band)";
        char bits[40];
        std::snprintf(bits, sizeof bits, ": %08x, not %08x", got[i], want[i]);
        return "block " + std::to_string(i / kPerBlock) + ", " + where + bits;
    }
    return "";
}

class BandVoicePaths : public zorv_test::PathTest {};

// The tables, at two rates (one where the level edges fall on exact
// increments), and an empty set; control blocks varied frame by frame, and
// repeated.
TEST_P(BandVoicePaths, SawtoothsAndFiltersMatchTheReferenceComputes) {
    for (bool repeated : {false, true}) {
        const Render renders[] = {{GetParam(), false, 44100.0, false, repeated},
                                  {GetParam(), false, 32768.0, false, repeated},
                                  {GetParam(), false, 32768.0, true, repeated}};
        for (const Render& r : renders) {
            const std::vector<uint32_t> want =
                RenderVoices(Render{ZVU_SIMD_SCALAR, true, r.rate, r.emptyTables, r.repeated});
            const std::vector<uint32_t> got = RenderVoices(r);
            EXPECT_EQ(FirstDifference(want, got), "") << "at " << r.rate << " frames/s"
                                                      << (r.emptyTables ? ", no tables" : "")
                                                      << (r.repeated ? ", repeated blocks" : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, BandVoicePaths,
                         ::testing::Values(ZVU_SIMD_SCALAR, ZVU_SIMD_SSE2, ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const auto& info) { return std::string(ZVU_SimdPathName(info.param)); });

}  // namespace
