// Long mixed patches rendered in non-real-time mode, summed into checksums
// of every mix value (the single-precision values the units add into the
// mix, not only the 16-bit frames, which would hide a difference of one unit
// in the last place). The checksums were taken from the scalar computes
// before any of them was vectorised (the filtered one after filters began
// to restart from rest when their state stops being finite, which its
// biquads reach once B1 is -0.99, then again after those reached it kept
// silent while unstable and the bus took their last infinite frames as 0):
// they pin today's output bit for bit while the computes change shape, on
// every path the processor runs, and on every processor: a NaN in the mix
// counts as one value (0xffc00000, the NaN x86-64 makes), since a NaN's sign
// is the processor's own (aarch64 makes 0x7fc00000 where x86-64 makes
// 0xffc00000); every NaN frame is 0.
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
#include "core/plain_math.h"
#include "tests/support/engine.h"
#include "ugens/simd.h"
#include "zorv.h"

namespace {

class LongPatches : public zorv_test::EngineTest, public ::testing::WithParamInterface<ZVU_SimdPath> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!ZVU_SimdPathRuns(GetParam())) {
            GTEST_SKIP() << ZVU_SimdPathName(GetParam()) << " does not run on this processor";
        }
        ASSERT_EQ(ZVU_UseSimdPath(GetParam()), GetParam());  // for the units created from here on
        StartNonRealTime();
    }

    int32_t Unit(int32_t typeId) {
        const int32_t token = Zorv_CreateUnit(typeId, 0, 0);
        EXPECT_GT(token, 0);
        units_.push_back(token);
        return token;
    }
    void Set(int32_t unit, int32_t port, double value, int32_t part = 0) {
        EXPECT_GE(Zorv_SetPort(unit, port, part, value), 0);
    }
    void Connect(int32_t from, int32_t fromPort, int32_t to, int32_t toPort, int32_t toPart = 0) {
        EXPECT_EQ(Zorv_ConnectUnits(from, fromPort, 0, to, toPort, toPart), 0);
    }
    void ToLineOut(int32_t from, int32_t out) {
        Connect(from, ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT, 0);
        Connect(from, ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT, 1);
    }
    void StartAll() {
        for (int32_t unit : units_) EXPECT_EQ(Zorv_StartUnit(unit), 0);
    }

    // Ticks computed as the stream and the sleeps compute them (denormals
    // flushed); FNV-1a over the bits of every mix value and output frame.
    uint64_t Render(int ticks, const std::function<void(int tick)>& atTick = nullptr) {
        int peak = 0;
        uint64_t hash = 0xcbf29ce484222325ull;
        auto add = [&hash](const void* data, size_t size) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
        };
        auto addMix = [&add](const float* mix) {
            for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
                uint32_t bits = 0xffc00000u;
                if (!std::isnan(mix[i])) std::memcpy(&bits, &mix[i], sizeof bits);
                add(&bits, sizeof bits);
            }
        };
        int16_t frames[2 * ZORV_TICK_FRAMES];
        for (int t = 0; t < ticks; ++t) {
            if (atTick) atTick(t);
            ZorvS_DenormalScope flush;
            ZorvS_Tick(nullptr, frames);
            addMix(gZorvBack.mixLeft);
            addMix(gZorvBack.mixRight);
            add(frames, sizeof frames);
            for (int16_t f : frames) peak = std::max(peak, std::abs(static_cast<int>(f)));
        }
        EXPECT_GT(peak, 3000) << "a quiet patch would pin little";
        return hash;
    }

    std::vector<int32_t> units_;
};

// 48 sines summed on a bus: frequencies up to beyond half the rate, some
// negative, different amplitudes and starting phases; one sine is frequency-
// modulated at audio rate by another; frequencies and phases change at ticks.
TEST_P(LongPatches, SinesOnABus) {
    const int32_t reader = Unit(ZORV_UNIT_BUS_READER);
    const int32_t pan = Unit(ZORV_UNIT_MIX_PAN);
    const int32_t out = Unit(ZORV_UNIT_LINE_OUT);
    Connect(reader, ZORV_PORT_OUTPUT, pan, ZORV_PORT_INPUT);
    Connect(pan, ZORV_PORT_OUTPUT, out, ZORV_PORT_INPUT, 0);
    EXPECT_EQ(Zorv_ConnectUnits(pan, ZORV_PORT_OUTPUT, 1, out, ZORV_PORT_INPUT, 1), 0);
    Set(pan, ZORV_PORT_PAN, 0.3);
    std::vector<int32_t> sines;
    for (int k = 0; k < 48; ++k) {
        const int32_t sine = Unit(ZORV_UNIT_WAVE_SINE);
        const int32_t writer = Unit(ZORV_UNIT_BUS_WRITER);
        const double f = (100.0 + 517.0 * k) * (k % 5 == 0 ? -1.0 : 1.0);
        Set(sine, ZORV_PORT_FREQUENCY, k == 47 ? 22050.0 : f);
        Set(sine, ZORV_PORT_AMPLITUDE, 0.02 * (1.0 + (k % 7)) / 4.0);
        Set(sine, ZORV_PORT_PHASE, -1.0 + k / 24.0);
        Connect(sine, ZORV_PORT_OUTPUT, writer, ZORV_PORT_INPUT);
        Connect(writer, ZORV_PORT_BUS_OUT, reader, ZORV_PORT_BUS_IN);
        sines.push_back(sine);
    }
    const int32_t modulator = Unit(ZORV_UNIT_WAVE_SINE);
    const int32_t depth = Unit(ZORV_UNIT_MATH_MULTIPLY_ADD);
    Set(modulator, ZORV_PORT_FREQUENCY, 3.7);
    Connect(modulator, ZORV_PORT_OUTPUT, depth, ZORV_PORT_INPUT_A);
    Set(depth, ZORV_PORT_INPUT_B, 30000.0);
    Connect(depth, ZORV_PORT_OUTPUT, sines[3], ZORV_PORT_FREQUENCY);
    StartAll();
    const uint64_t hash = Render(1500, [&](int t) {
        if (t % 97 == 0) Set(sines[(t / 97) % 48], ZORV_PORT_FREQUENCY, 50.0 + 41.0 * t);
        if (t % 131 == 0) Set(sines[(t / 131 + 5) % 48], ZORV_PORT_PHASE, 0.999);
    });
    EXPECT_EQ(hash, 0xd8a713825a71e6a6ull) << std::hex << "0x" << hash;
}

// 24 sawtooths through biquads of different coefficients (one resonant, one
// at the clip), summed on a bus, beside the other plain waveforms and a
// state-variable filter. (No noise: the random generator is shared by the
// whole process, so its values would depend on the tests run before.)
TEST_P(LongPatches, FilteredSawsAndWaveforms) {
    const int32_t reader = Unit(ZORV_UNIT_BUS_READER);
    const int32_t out = Unit(ZORV_UNIT_LINE_OUT);
    ToLineOut(reader, out);
    std::vector<int32_t> filters;
    for (int k = 0; k < 24; ++k) {
        const int32_t saw = Unit(ZORV_UNIT_WAVE_SAWTOOTH);
        const int32_t filter = Unit(ZORV_UNIT_FILTER_BIQUAD);
        const int32_t writer = Unit(ZORV_UNIT_BUS_WRITER);
        Set(saw, ZORV_PORT_FREQUENCY, k == 23 ? 40000.0 : 55.0 * (k + 1) * (k % 4 == 1 ? -1.0 : 1.0));
        Set(saw, ZORV_PORT_AMPLITUDE, 0.03);
        const double r = 0.9 + 0.004 * k;  // pole radius
        const double w = 0.05 + 0.1 * k;
        Set(filter, ZORV_PORT_A0, 0.5 * (1.0 - r));
        Set(filter, ZORV_PORT_A1, k % 3 == 0 ? 0.0 : 0.1);
        Set(filter, ZORV_PORT_A2, k == 5 ? 1.5 : -0.05);  // 1.5 clips to 1
        Set(filter, ZORV_PORT_B1, -r * ZorvM_Cos(w));
        Set(filter, ZORV_PORT_B2, 0.5 * r * r);
        Connect(saw, ZORV_PORT_OUTPUT, filter, ZORV_PORT_INPUT);
        Connect(filter, ZORV_PORT_OUTPUT, writer, ZORV_PORT_INPUT);
        Connect(writer, ZORV_PORT_BUS_OUT, reader, ZORV_PORT_BUS_IN);
        filters.push_back(filter);
    }
    const int32_t kinds[] = {ZORV_UNIT_WAVE_SQUARE, ZORV_UNIT_WAVE_TRIANGLE, ZORV_UNIT_WAVE_PULSE,
                             ZORV_UNIT_WAVE_IMPULSE};
    for (int k = 0; k < 4; ++k) {
        const int32_t wave = Unit(kinds[k]);
        Set(wave, ZORV_PORT_FREQUENCY, 333.0 + 101.0 * k);
        Set(wave, ZORV_PORT_AMPLITUDE, 0.05);
        ToLineOut(wave, Unit(ZORV_UNIT_LINE_OUT));
    }
    const int32_t square = Unit(ZORV_UNIT_WAVE_SQUARE);
    const int32_t svf = Unit(ZORV_UNIT_FILTER_STATE_VARIABLE);
    Set(square, ZORV_PORT_FREQUENCY, 1234.5);
    Set(square, ZORV_PORT_AMPLITUDE, 0.1);
    Set(svf, ZORV_PORT_FREQUENCY, 900.0);
    Connect(square, ZORV_PORT_OUTPUT, svf, ZORV_PORT_INPUT);
    ToLineOut(svf, Unit(ZORV_UNIT_LINE_OUT));
    StartAll();
    const uint64_t hash = Render(1500, [&](int t) {
        if (t % 113 == 0) Set(filters[(t / 113) % 24], ZORV_PORT_B1, -0.99);
    });
    EXPECT_EQ(hash, 0x1280447f0991dfb5ull) << std::hex << "0x" << hash;
}

INSTANTIATE_TEST_SUITE_P(Paths, LongPatches,
                         ::testing::Values(ZVU_SIMD_SCALAR, ZVU_SIMD_SSE2, ZVU_SIMD_AVX2, ZVU_SIMD_AVX512),
                         [](const auto& info) { return std::string(ZVU_SimdPathName(info.param)); });

}  // namespace
