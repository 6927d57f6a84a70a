// The engine's own sine, cosine and powers of one half: the correctly rounded
// values at chosen points (taken with 2000-bit arithmetic), on every
// processor; within one unit in the last place of the C library's
// everywhere else; the same bits inside the back's flush-to-zero scope.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "back/back.h"
#include "core/front.h"
#include "core/plain_math.h"
#include "units/unit.h"

namespace {

// Distance in units in the last place between two finite doubles.
uint64_t UlpDistance(double a, double b) {
    auto ordered = [](double d) {
        int64_t i;
        std::memcpy(&i, &d, sizeof i);
        return i < 0 ? std::numeric_limits<int64_t>::min() - i : i;
    };
    const int64_t x = ordered(a);
    const int64_t y = ordered(b);
    return x > y ? static_cast<uint64_t>(x - y) : static_cast<uint64_t>(y - x);
}

struct SinCosCase {
    double x;
    double sin;
    double cos;
};

// Both reductions (below and above 2^20) and their border, multiples of
// pi/2 as doubles, the largest double, and the double nearest a multiple of
// pi/2 (6381956970095103 * 2^797, within 2^-61 of one).
const SinCosCase kSinCosCases[] = {
    {0x1p-30, 0x1p-30, 1.0},
    {-0.375, -0x1.7710255764214p-2, 0x1.dc6b7eb995912p-1},
    {1.0, 0x1.aed548f090ceep-1, 0x1.14a280fb5068cp-1},
    {0x1.921fb54442d18p+0, 1.0, 0x1.1a62633145c07p-54},
    {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -1.0},
    {-2.5, -0x1.326af0dcfcab1p-1, -0x1.9a2f7ef858b7dp-1},
    {500.0, -0x1.deff92776755fp-2, -0x1.c487e457f68f0p-1},
    {1048575.5, -0x1.4cb305757fa66p-3, 0x1.f932ec65b1d71p-1},
    {1048576.0, 0x1.526ccb2fc8656p-2, 0x1.e33ada92fe2aep-1},
    {-235847680.0, -0x1.0ef46c2857311p-1, 0x1.b26d8405901f3p-1},
    {1e22, -0x1.b453ab76bf397p-1, 0x1.0be2cef01c8f4p-1},
    {0x1.8p+500, -0x1.3c2350588bed1p-1, -0x1.92bdd9c8ed44fp-1},
    {0x1.fffffffffffffp+1023, 0x1.452fc98b34e97p-8, -0x1.fffe62ecfab75p-1},
    {0x1.6ac5b262ca1ffp+849, 1.0, -0x1.14ae72e6ba22fp-61},
};

TEST(PlainMath, SinAndCosAreCorrectlyRoundedAtChosenPoints) {
    for (const SinCosCase& c : kSinCosCases) {
        EXPECT_EQ(ZorvM_Sin(c.x), c.sin) << std::hexfloat << "sin " << c.x;
        EXPECT_EQ(ZorvM_Cos(c.x), c.cos) << std::hexfloat << "cos " << c.x;
        EXPECT_EQ(ZorvM_Sin(-c.x), -c.sin) << std::hexfloat << "sin is odd at " << c.x;
        EXPECT_EQ(ZorvM_Cos(-c.x), c.cos) << std::hexfloat << "cos is even at " << c.x;
    }
}

TEST(PlainMath, ZerosInfinitiesAndNaNs) {
    EXPECT_TRUE(std::signbit(ZorvM_Sin(-0.0)));
    EXPECT_EQ(ZorvM_Sin(0.0), 0.0);
    EXPECT_EQ(ZorvM_Cos(-0.0), 1.0);
    const double inf = std::numeric_limits<double>::infinity();
    for (double x : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(ZorvM_Sin(x))) << x;
        EXPECT_TRUE(std::isnan(ZorvM_Cos(x))) << x;
    }
}

// Arguments at every scale from 2^-40 to 2^1000, and many near the
// wavetables' and the filter frequencies' arguments.
TEST(PlainMath, SinAndCosWithinOneUlpOfTheCLibrary) {
    std::mt19937_64 random(22);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> scale(-40, 1000);
    for (int i = 0; i < 200000; ++i) {
        const double x = i % 2 == 0 ? std::ldexp(unit(random), scale(random)) : 400.0 * unit(random);
        ASSERT_LE(UlpDistance(ZorvM_Sin(x), std::sin(x)), 1u) << std::hexfloat << "sin " << x;
        ASSERT_LE(UlpDistance(ZorvM_Cos(x), std::cos(x)), 1u) << std::hexfloat << "cos " << x;
    }
}

TEST(PlainMath, PowHalfIsCorrectlyRoundedAtChosenPoints) {
    const struct {
        double y;
        double power;
    } cases[] = {
        {0.0, 1.0},
        {0x1p-59, 1.0},  // nearer 1 than any double below it
        {0x1p-10, 0x1.ffa74ea381efcp-1},
        {0x1.5d867c3ece2a5p-13, 0x1.fff0dbdd292a0p-1},
        {0x1.23456789abcdep-3, 0x1.cfef44f220f67p-1},
        {0.5, 0x1.6a09e667f3bcdp-1},
        {1.0, 0.5},
    };
    for (const auto& c : cases) EXPECT_EQ(ZorvM_PowHalf(c.y), c.power) << std::hexfloat << c.y;
    for (double y : {-0x1p-60, 1.0 + 0x1p-52, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(ZorvM_PowHalf(y))) << y;
    }
}

TEST(PlainMath, PowHalfWithinOneUlpOfTheCLibrary) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> scale(-70, 0);
    for (int i = 0; i < 200000; ++i) {
        const double y = std::ldexp(unit(random), scale(random));
        ASSERT_LE(UlpDistance(ZorvM_PowHalf(y), std::pow(0.5, y)), 1u) << std::hexfloat << y;
    }
}

// The back converts port values inside its flush-to-zero scope, where x86-64
// and aarch64 flush differently at the edge of the subnormals: no step of
// these functions comes near them, so the bits are the same inside and out.
TEST(PlainMath, SameBitsInsideTheFlushScope) {
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> scale(-200, 130);
    for (int i = 0; i < 20000; ++i) {
        const double x = std::ldexp(unit(random), scale(random));
        const double y = std::fabs(x) > 1.0 ? 1.0 / std::fabs(x) : std::fabs(x);
        const double plain[3] = {ZorvM_Sin(x), ZorvM_Cos(x), ZorvM_PowHalf(y)};
        double flushed[3];
        {
            ZorvS_DenormalScope flush;
            flushed[0] = ZorvM_Sin(x);
            flushed[1] = ZorvM_Cos(x);
            flushed[2] = ZorvM_PowHalf(y);
        }
        for (int k = 0; k < 3; ++k) ASSERT_EQ(flushed[k], plain[k]) << std::hexfloat << k << " at " << x;
    }
}

// The conversions built on them, over a spread of 2 x 65536 floats at two
// frame rates: FNV-1a over the bits of every result (NaNs as one value), as
// the C library gave them before on x86-64 (either variant) and aarch64.
// Inputs below 1e-30 in magnitude are left out: how subnormals are flushed
// is another matter.
TEST(PlainMath, HalfLifeAndFilterFrequencyConversionsKeepTheirBits) {
    const double savedRate = gZorvFront.zvf_FrameRate;
    uint64_t hash = 0xcbf29ce484222325ull;
    int converted = 0;
    for (double rate : {44100.0, 48000.0}) {
        gZorvFront.zvf_FrameRate = rate;
        for (uint64_t bits = 0; bits < (uint64_t{1} << 32); bits += 65537) {
            float x;
            const uint32_t b = static_cast<uint32_t>(bits);
            std::memcpy(&x, &b, sizeof x);
            if (!(std::fabs(x) >= 1e-30f) && !std::isnan(x)) continue;
            for (uint32_t type : {ZV_SIGNAL_HALF_LIFE, ZV_SIGNAL_FILTER_FREQUENCY}) {
                float y = 0.0f;
                ASSERT_EQ(ZVU_ConvertSignal(type, x, &y), 0);
                uint32_t out = 0x7fc00000u;
                if (!std::isnan(y)) std::memcpy(&out, &y, sizeof out);
                for (int i = 0; i < 4; ++i) hash = (hash ^ ((out >> (8 * i)) & 0xff)) * 0x100000001b3ull;
                ++converted;
            }
        }
    }
    gZorvFront.zvf_FrameRate = savedRate;
    EXPECT_GT(converted, 200000);
    EXPECT_EQ(hash, 0xa058428b97db245full) << std::hex << "0x" << hash;
}

}  // namespace
