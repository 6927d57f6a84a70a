// Long mixed patches rendered in non-real-time mode, summed into checksums
// of every mix value (the single-precision values the units add into the
// mix, not only the 16-bit frames, which would hide a difference of one unit
// in the last place). The checksums were taken from the scalar computes
// before any of them was vectorised (the filtered one after filters began
// to restart from rest when their state stops being finite, which its
// biquads reach once B1 is -0.99, then again after those reached it kept
// silent while unstable and the bus took their last infinite frames as 0):
// they pin today's output bit for bit while the computes change shape, on
// every path the processor runs, and on every processor. Beside them every
// value of every tick (the mix, the frames, every unit's outputs) is
// compared with the scalar path's in the same process. A NaN in the mix
// counts as one value in the checksums (0xffc00000, the NaN x86-64 makes),
// since a NaN's sign is the processor's own (aarch64 makes 0x7fc00000 where
// x86-64 makes 0xffc00000); every NaN frame is 0.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/plain_math.h"
#include "tests/support/same_bits.h"
#include "tests/support/units.h"
#include "ugens/simd.h"
#include "zorv.h"

namespace {

using zorv_test::Patch;
using zorv_test::Trace;

// A connection these patches make only where it is free, so it must
// succeed with 0 (not the warning of an input already set).
void Connect(int32_t from, uint32_t fromPort, int32_t to, uint32_t toPort, int32_t fromPart = 0, int32_t toPart = 0) {
    EXPECT_EQ(Zorv_ConnectUnits(from, fromPort, fromPart, to, toPort, toPart), 0);
}
void ToLineOut(int32_t from, int32_t out) {
    Connect(from, ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT, 0, 0);
    Connect(from, ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT, 0, 1);
}

// FNV-1a over the bits of every mix value and output frame, tick by tick.
uint64_t Checksum(const Trace& trace) {
    uint64_t hash = 0xcbf29ce484222325ull;
    auto add = [&hash](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) hash = (hash ^ ((value >> (8 * i)) & 0xff)) * 0x100000001b3ull;
    };
    for (size_t at = 0; at < trace.bits.size(); ++at) {
        const uint32_t bits = trace.bits[at];
        switch (trace.labels[at].source) {
            case zorv_test::TraceSource::MixLeft:
            case zorv_test::TraceSource::MixRight:
                add(std::isnan(std::bit_cast<float>(bits)) ? 0xffc00000u : bits, 4);
                break;
            case zorv_test::TraceSource::Frames: add(bits, 2); break;
            case zorv_test::TraceSource::Unit:
            case zorv_test::TraceSource::State: break;
        }
    }
    return hash;
}

// Each patch on the path of the test, against its pinned checksum, and
// frame by frame against the scalar path.
class LongPatches : public zorv_test::PathTest {
protected:
    void ExpectPinnedAndScalar(const zorv_test::PatchBuild& build, const zorv_test::PatchAtTick& atTick,
                               uint64_t pinned) {
        constexpr int kTicks = 1500;
        const Trace got = zorv_test::RenderOnPath(GetParam(), build, atTick, kTicks);
        EXPECT_GT(got.peak, 3000) << "a quiet patch would pin little";
        const uint64_t hash = Checksum(got);
        EXPECT_EQ(hash, pinned) << std::hex << "0x" << hash;
        const Trace scalar = zorv_test::RenderOnPath(ZVU_SIMD_SCALAR, build, atTick, kTicks);
        EXPECT_TRUE(zorv_test::SameTrace(got, scalar));
    }
};

// 48 sines summed on a bus: frequencies up to beyond half the rate, some
// negative, different amplitudes and starting phases; one sine is frequency-
// modulated at audio rate by another; frequencies and phases change at ticks.
TEST_P(LongPatches, SinesOnABus) {
    std::vector<int32_t> sines;
    const auto build = [&sines](Patch& p) {
        sines.clear();
        const int32_t reader = p.Unit(ZORV_UNIT_BUS_READER);
        const int32_t pan = p.Unit(ZORV_UNIT_MIX_PAN);
        const int32_t out = p.Unit(ZORV_UNIT_LINE_OUT);
        Connect(reader, ZORV_PORT_OUTPUT, pan, ZORV_PORT_INPUT);
        Connect(pan, ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT);
        Connect(pan, ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT, 1, 1);
        Patch::Set(pan, ZORV_PORT_PAN, 0.3);
        for (int k = 0; k < 48; ++k) {
            const int32_t sine = p.Unit(ZORV_UNIT_WAVE_SINE);
            const int32_t writer = p.Unit(ZORV_UNIT_BUS_WRITER);
            const double f = (100.0 + 517.0 * k) * (k % 5 == 0 ? -1.0 : 1.0);
            Patch::Set(sine, ZORV_PORT_FREQUENCY, k == 47 ? 22050.0 : f);
            Patch::Set(sine, ZORV_PORT_AMPLITUDE, 0.02 * (1.0 + (k % 7)) / 4.0);
            Patch::Set(sine, ZORV_PORT_PHASE, -1.0 + k / 24.0);
            Connect(sine, ZORV_PORT_OUTPUT, writer, ZORV_PORT_INPUT);
            Connect(writer, ZORV_PORT_BUS_OUT, reader, ZORV_PORT_BUS_IN);
            sines.push_back(sine);
        }
        const int32_t modulator = p.Unit(ZORV_UNIT_WAVE_SINE);
        const int32_t depth = p.Unit(ZORV_UNIT_MATH_MULTIPLY_ADD);
        Patch::Set(modulator, ZORV_PORT_FREQUENCY, 3.7);
        Connect(modulator, ZORV_PORT_OUTPUT, depth, ZORV_PORT_INPUT_A);
        Patch::Set(depth, ZORV_PORT_INPUT_B, 30000.0);
        Connect(depth, ZORV_PORT_OUTPUT, sines[3], ZORV_PORT_FREQUENCY);
        p.StartAll();
    };
    const auto atTick = [&sines](const Patch&, int t) {
        if (t % 97 == 0) Patch::Set(sines[(t / 97) % 48], ZORV_PORT_FREQUENCY, 50.0 + 41.0 * t);
        if (t % 131 == 0) Patch::Set(sines[(t / 131 + 5) % 48], ZORV_PORT_PHASE, 0.999);
    };
    ExpectPinnedAndScalar(build, atTick, 0xd8a713825a71e6a6ull);
}

// 24 sawtooths through biquads of different coefficients (one resonant, one
// at the clip), summed on a bus, beside the other plain waveforms and a
// state-variable filter. (No noise: the random generator is shared by the
// whole process, so its values would depend on the tests run before.)
TEST_P(LongPatches, FilteredSawsAndWaveforms) {
    std::vector<int32_t> filters;
    const auto build = [&filters](Patch& p) {
        filters.clear();
        const int32_t reader = p.Unit(ZORV_UNIT_BUS_READER);
        const int32_t out = p.Unit(ZORV_UNIT_LINE_OUT);
        ToLineOut(reader, out);
        for (int k = 0; k < 24; ++k) {
            const int32_t saw = p.Unit(ZORV_UNIT_WAVE_SAWTOOTH);
            const int32_t filter = p.Unit(ZORV_UNIT_FILTER_BIQUAD);
            const int32_t writer = p.Unit(ZORV_UNIT_BUS_WRITER);
            Patch::Set(saw, ZORV_PORT_FREQUENCY, k == 23 ? 40000.0 : 55.0 * (k + 1) * (k % 4 == 1 ? -1.0 : 1.0));
            Patch::Set(saw, ZORV_PORT_AMPLITUDE, 0.03);
            const double r = 0.9 + 0.004 * k;  // pole radius
            const double w = 0.05 + 0.1 * k;
            Patch::Set(filter, ZORV_PORT_A0, 0.5 * (1.0 - r));
            Patch::Set(filter, ZORV_PORT_A1, k % 3 == 0 ? 0.0 : 0.1);
            Patch::Set(filter, ZORV_PORT_A2, k == 5 ? 1.5 : -0.05);  // 1.5 clips to 1
            Patch::Set(filter, ZORV_PORT_B1, -r * ZorvM_Cos(w));
            Patch::Set(filter, ZORV_PORT_B2, 0.5 * r * r);
            Connect(saw, ZORV_PORT_OUTPUT, filter, ZORV_PORT_INPUT);
            Connect(filter, ZORV_PORT_OUTPUT, writer, ZORV_PORT_INPUT);
            Connect(writer, ZORV_PORT_BUS_OUT, reader, ZORV_PORT_BUS_IN);
            filters.push_back(filter);
        }
        const int32_t kinds[] = {ZORV_UNIT_WAVE_SQUARE, ZORV_UNIT_WAVE_TRIANGLE, ZORV_UNIT_WAVE_PULSE,
                                 ZORV_UNIT_WAVE_IMPULSE};
        for (int k = 0; k < 4; ++k) {
            const int32_t wave = p.Unit(kinds[k]);
            Patch::Set(wave, ZORV_PORT_FREQUENCY, 333.0 + 101.0 * k);
            Patch::Set(wave, ZORV_PORT_AMPLITUDE, 0.05);
            ToLineOut(wave, p.Unit(ZORV_UNIT_LINE_OUT));
        }
        const int32_t square = p.Unit(ZORV_UNIT_WAVE_SQUARE);
        const int32_t svf = p.Unit(ZORV_UNIT_FILTER_STATE_VARIABLE);
        Patch::Set(square, ZORV_PORT_FREQUENCY, 1234.5);
        Patch::Set(square, ZORV_PORT_AMPLITUDE, 0.1);
        Patch::Set(svf, ZORV_PORT_FREQUENCY, 900.0);
        Connect(square, ZORV_PORT_OUTPUT, svf, ZORV_PORT_INPUT);
        ToLineOut(svf, p.Unit(ZORV_UNIT_LINE_OUT));
        p.StartAll();
    };
    const auto atTick = [&filters](const Patch&, int t) {
        if (t % 113 == 0) Patch::Set(filters[(t / 113) % 24], ZORV_PORT_B1, -0.99);
    };
    ExpectPinnedAndScalar(build, atTick, 0x1280447f0991dfb5ull);
}

INSTANTIATE_TEST_SUITE_P(Paths, LongPatches,
                         ::testing::Values(ZVU_SIMD_SCALAR, ZVU_SIMD_SSE2, ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const auto& info) { return std::string(ZVU_SimdPathName(info.param)); });

}  // namespace
