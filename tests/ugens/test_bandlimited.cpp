// The SawMulti wavetable set and the band-limited oscillators: tables, level
// and lookup against references computed here from the construction rules,
// the five kinds frame by frame (bit for bit), the band limit itself, and
// the guards: reads stay inside the tables whatever reaches the lookup, and
// the kinds keep sounding when the set could not be built.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <algorithm>
#include <limits>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "back/back.h"
#include "core/plain_math.h"
#include "core/front.h"
#include "core/memory.h"
#include "tests/support/engine.h"
#include "tests/support/units.h"
#include "ugens/sawmulti.h"
#include "zorv.h"

namespace {
using zorv_test::ApplyNow;
using zorv_test::ComputeBlock;
using zorv_test::Create;
using zorv_test::Feed;
using zorv_test::InputOf;
using zorv_test::OutputBlock;
using zorv_test::VariableValue;

constexpr float kA = zorv_test::kFullScale;
constexpr double kPi = 3.141592653589793;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kCount = 8;
constexpr int kPoints = 1024;

// ---- References -------------------------------------------------------------------

// floor(t) as the engine takes it: t - 0.5 rounded to the nearest integer.
int32_t Floor(double t) { return static_cast<int32_t>(std::nearbyint(t - 0.5)); }

double Clip(double x, double lo, double hi) {
    if (!(x >= lo)) return lo;
    return x > hi ? hi : x;
}

using Tables = std::vector<std::vector<float>>;

// The set as its construction rules give it: a sine, then for each table the
// tapered harmonics summed point by point (each sum rounded to single
// precision), then scaled to peak 1.
Tables ReferenceTables(int count, int n) {
    Tables t(count, std::vector<float>(n + 1, 0.0f));
    for (int j = 0; j <= n; ++j) t[0][j] = static_cast<float>(ZorvM_Sin((static_cast<double>(j) / n) * 6.283185307179586 - kPi));
    for (int k = 1; k < count; ++k) {
        const int d = 1 << k;
        const double f = static_cast<double>(3.1415927f) / (2.0 * d);
        for (int h = 1; h <= d; ++h) {
            const double c = ZorvM_Cos(f * (h - 1));
            const double w = c * c / h;
            for (int j = 0; j <= n; ++j) {
                t[k][j] = static_cast<float>(t[k][j] + w * t[0][(static_cast<int64_t>(j) * h) % n]);
            }
        }
        float m = 0.0f;
        for (float v : t[k]) m = std::max(m, std::fabs(v));
        if (m < 1e-7f) m = 1e-7f;
        for (float& v : t[k]) v = static_cast<float>(v * (1.0 / m));
    }
    return t;
}

float ReferenceLevel(float inc) {
    uint32_t bits;
    std::memcpy(&bits, &inc, 4);
    const double e = (bits >> 23) & 0xff;
    const double m = bits & 0x7fffff;
    return static_cast<float>(126.0 - (e + m * 1.1920930376163766e-07));
}

// The lookup on the engine's eight tables of a shape whose exact value at
// the phase is `exact`; nullptr tables stand for an empty set, which gives
// the exact shape. The phase must lie in -1..+1 and the level must be a
// number (the guards are tested against this reference with their inputs
// clipped here).
double ReferenceShapeLookup(float* const* tables, float phase, double exact, float inc, float level) {
    if (tables == nullptr) return exact;
    const float half = kPoints * 0.5f;
    const float t = static_cast<float>(static_cast<double>(phase) * half + half);
    int32_t i = Floor(t);
    if (i > kPoints - 1) i = kPoints - 1;
    const float f = static_cast<float>(t - i);
    const int32_t k = Floor(level);
    const float g = static_cast<float>(level - k);
    const double a = std::fabs(inc);
    auto read = [&](int table) {
        const double lo = tables[table][i];
        return lo + (static_cast<double>(tables[table][i + 1]) - lo) * f;
    };
    if (k > 6) {
        const double v = read(7);
        return exact + (v - exact) * (a * 256.0);
    }
    if (k >= 0) {
        const double lo = read(k);
        const double hi = read(k + 1);
        return lo + (hi - lo) * g;
    }
    if (k == -1) return read(0) * g;
    return 0.0;
}

double ReferenceLookup(float* const* tables, float phase, float inc, float level) {
    return ReferenceShapeLookup(tables, phase, phase, inc, level);
}

// The exact triangle: +1 at phase 0, -1 at phase -1 and +1.
double ExactTriangle(float phase) { return phase >= 0.0f ? 1.0 - 2.0 * phase : 1.0 + 2.0 * phase; }

// The triangle set as its construction rules give it: for each table the odd
// harmonics up to 2^k, each weighted by the sawtooths' taper over h^2,
// summed in double precision point by point, then scaled to peak 1.
Tables ReferenceTriangleTables(int count, int n) {
    Tables t(count, std::vector<float>(n + 1, 0.0f));
    for (int k = 0; k < count; ++k) {
        const int d = 1 << k;
        const double f = static_cast<double>(3.1415927f) / (2.0 * d);
        for (int j = 0; j <= n; ++j) {
            const double x = (static_cast<double>(j) / n) * 6.283185307179586 - kPi;
            double sum = 0.0;
            for (int h = 1; h <= d; h += 2) sum += std::pow(std::cos(f * (h - 1)), 2) / (h * h) * std::cos(h * x);
            t[k][j] = static_cast<float>(sum);
        }
        float m = 0.0f;
        for (float v : t[k]) m = std::max(m, std::fabs(v));
        for (float& v : t[k]) v = static_cast<float>(v * (1.0 / m));
    }
    return t;
}

enum class Kind { Sawtooth, Square, Pulse, Impulse, Triangle };

uint32_t TypeOf(Kind kind) {
    switch (kind) {
        case Kind::Sawtooth: return ZORV_UNIT_WAVE_BAND_SAWTOOTH;
        case Kind::Square: return ZORV_UNIT_WAVE_BAND_SQUARE;
        case Kind::Pulse: return ZORV_UNIT_WAVE_BAND_PULSE;
        case Kind::Impulse: return ZORV_UNIT_WAVE_BAND_IMPULSE;
        case Kind::Triangle: return ZORV_UNIT_WAVE_BAND_TRIANGLE;
    }
    return 0;
}

const char* NameOf(Kind kind) {
    switch (kind) {
        case Kind::Sawtooth: return "sawtooth";
        case Kind::Square: return "square";
        case Kind::Pulse: return "pulse";
        case Kind::Impulse: return "impulse";
        case Kind::Triangle: return "triangle";
    }
    return "?";
}

constexpr Kind kKinds[] = {Kind::Sawtooth, Kind::Square, Kind::Pulse, Kind::Impulse, Kind::Triangle};

// One band-limited unit, frame by frame: the single-precision phase step, then
// the kind's formula on the reference lookup. The width is used as given.
struct KindReference {
    Kind kind;
    float* const* tables;  // nullptr: the set is empty
    double twoOverRate;
    float phase = 0.0f;
    float previous = 0.0f;

    double S(float p, float inc) const { return ReferenceLookup(tables, p, inc, ReferenceLevel(inc)); }

    float Frame(float frequency, float amplitude, float width) {
        const double inc = Clip(twoOverRate * frequency, -1.0, 1.0);
        phase = static_cast<float>(phase + inc);
        if (phase >= 1.0f) {
            phase = static_cast<float>(phase - 2.0);
        } else if (phase < -1.0f) {
            phase = static_cast<float>(phase + 2.0);
        }
        const float i1 = static_cast<float>(inc);
        switch (kind) {
            case Kind::Sawtooth: return static_cast<float>(S(phase, i1) * amplitude);
            case Kind::Square: {
                const float s1 = static_cast<float>(S(phase, i1));
                float p2 = static_cast<float>(phase + 1.0);
                if (p2 > 1.0f) p2 = static_cast<float>(p2 - 2.0);
                const double g = i1 >= 0.0f ? 0.92f - static_cast<double>(i1) : i1 + static_cast<double>(0.92f);
                return static_cast<float>((s1 - S(p2, i1)) * amplitude * g);
            }
            case Kind::Pulse: {
                const float s1 = static_cast<float>(S(phase, i1));
                float p2 = static_cast<float>(phase + 1.0 - width);
                if (p2 > 1.0f) p2 = static_cast<float>(p2 - 2.0);
                const double g = 1.0 - std::fabs(static_cast<double>(i1));
                return static_cast<float>((s1 - S(p2, i1) - width) * amplitude * g);
            }
            case Kind::Impulse: {
                const double s = S(phase, i1);
                const float out = static_cast<float>((previous - s) * amplitude * 0.5);
                previous = static_cast<float>(s);
                return out;
            }
            case Kind::Triangle: {
                // Its own set, emptied with the sawtooths' in these tests.
                float* const* triangles = tables == nullptr ? nullptr : gZorvCompute.triangleMulti.tables;
                return static_cast<float>(
                    ReferenceShapeLookup(triangles, phase, ExactTriangle(phase), i1, ReferenceLevel(i1)) * amplitude);
            }
        }
        return 0.0f;
    }
};

// A copy of the engine's set whose every table, and the pointer array
// itself, is fenced by not-a-number values: a read just outside a table, or
// of a table beyond the eight, turns the result into not a number (even at
// interpolation weight 0). While installed it replaces the engine's set.
class FencedSet {
public:
    FencedSet() {
        const int n = gZorvCompute.sawMulti.n;
        fence_.assign(n + 3, kNaN);
        storage_.assign(kCount, std::vector<float>(n + 3, kNaN));
        pointers_.push_back(fence_.data() + 1);
        for (int k = 0; k < kCount; ++k) {
            std::copy(gZorvCompute.sawMulti.tables[k], gZorvCompute.sawMulti.tables[k] + n + 1, storage_[k].begin() + 1);
            pointers_.push_back(storage_[k].data() + 1);
        }
        pointers_.push_back(fence_.data() + 1);
        set_ = gZorvCompute.sawMulti;
        set_.tables = pointers_.data() + 1;
    }
    const ZorvSawMulti* set() const { return &set_; }
    // Puts the fenced copy in the engine's place for the guard's lifetime.
    struct Installed {
        explicit Installed(const FencedSet& fenced) : saved(gZorvCompute.sawMulti) { gZorvCompute.sawMulti = fenced.set_; }
        ~Installed() { gZorvCompute.sawMulti = saved; }
        ZorvSawMulti saved;
    };

private:
    std::vector<float> fence_;
    std::vector<std::vector<float>> storage_;
    std::vector<float*> pointers_;
    ZorvSawMulti set_{};
};

class BandLimited : public zorv_test::EngineTest {
protected:
    static double TwoOverRate() { return static_cast<double>(gZorvFront.zvf_TwoOverRate); }

    // Runs `blocks` blocks of a unit against its reference; the input blocks
    // are set per frame beforehand. Returns the number of frames that differ.
    static int CompareBlocks(int32_t unit, KindReference& reference, int blocks) {
        const float* frequency = InputOf(unit, ZORV_PORT_FREQUENCY)->zvi_Values;
        const float* amplitude = InputOf(unit, ZORV_PORT_AMPLITUDE)->zvi_Values;
        const float* width = reference.kind == Kind::Pulse ? InputOf(unit, ZORV_PORT_WIDTH)->zvi_Values : nullptr;
        int mismatches = 0;
        for (int block = 0; block < blocks; ++block) {
            ComputeBlock(unit);
            const zorv_test::Block out = OutputBlock(unit, ZORV_PORT_OUTPUT);
            for (int i = 0; i < ZORV_BLOCK; ++i) {
                const float expected = reference.Frame(frequency[i], amplitude[i], width ? width[i] : 0.0f);
                if (!(out[i] == expected) && mismatches++ < 3) {
                    ADD_FAILURE() << "block " << block << " frame " << i << ": " << out[i] << " expected " << expected;
                }
            }
            if (VariableValue(unit, ZORV_PORT_PHASE) != reference.phase && mismatches++ < 3) {
                ADD_FAILURE() << "phase after block " << block;
            }
        }
        return mismatches;
    }
};

// ---- The set ----------------------------------------------------------------------

// Both sets' 16400 values, bit for bit as the C library's sine and cosine
// built them on x86-64 before the engine had its own: FNV-1a over the bytes
// of every point of every table. The same on every processor.
TEST_F(BandLimited, SetsKeepTheirValuesOnEveryProcessor) {
    auto hash = [](const ZorvSawMulti& set) {
        uint64_t h = 0xcbf29ce484222325ull;
        for (int k = 0; k < set.count; ++k) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(set.tables[k]);
            for (size_t i = 0; i < (set.n + 1) * sizeof(float); ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
        }
        return h;
    };
    ASSERT_EQ(gZorvCompute.sawMulti.count, kCount);
    ASSERT_EQ(gZorvCompute.triangleMulti.count, kCount);
    EXPECT_EQ(hash(gZorvCompute.sawMulti), 0x6ac51286c8a3c75full) << std::hex << hash(gZorvCompute.sawMulti);
    EXPECT_EQ(hash(gZorvCompute.triangleMulti), 0xdb18f445d19e4b35ull) << std::hex << hash(gZorvCompute.triangleMulti);
}

TEST_F(BandLimited, SetHoldsASineAndSawtoothsOfDoublingHarmonics) {
    const ZorvSawMulti& set = gZorvCompute.sawMulti;
    ASSERT_EQ(set.count, kCount);
    ASSERT_EQ(set.n, kPoints);
    ASSERT_NE(set.tables, nullptr);
    EXPECT_EQ(set.half, 512.0f);

    const Tables reference = ReferenceTables(kCount, kPoints);
    for (int k = 0; k < kCount; ++k) {
        SCOPED_TRACE(::testing::Message() << "table " << k);
        const float* table = set.tables[k];
        ASSERT_NE(table, nullptr);
        int differing = 0;
        for (int j = 0; j <= kPoints; ++j) differing += table[j] != reference[k][j];
        EXPECT_EQ(differing, 0);
        if (k == 0) {
            for (int j = 0; j <= kPoints; ++j) {
                EXPECT_NEAR(table[j], std::sin(2.0 * kPi * j / kPoints - kPi), 6e-8) << "point " << j;
            }
            // The ends are sin(-pi) and sin(pi) in double precision: both
            // vanish, with opposite signs.
            EXPECT_LT(std::fabs(table[0]), 1e-15);
            EXPECT_LT(std::fabs(table[kPoints]), 1e-15);
            continue;
        }
        EXPECT_EQ(table[kPoints], table[0]);
        float peak = 0.0f;
        for (int j = 0; j <= kPoints; ++j) peak = std::max(peak, std::fabs(table[j]));
        EXPECT_EQ(peak, 1.0f);

        // Harmonics 1..2^k are there, with the taper's weights relative to
        // the fundamental; the next ones are absent.
        auto harmonic = [&](int h) {
            std::complex<double> sum = 0.0;
            for (int j = 0; j < kPoints; ++j) sum += static_cast<double>(table[j]) * std::polar(1.0, -2.0 * kPi * h * j / kPoints);
            return std::abs(sum) * 2.0 / kPoints;
        };
        const int d = 1 << k;
        const double fundamental = harmonic(1);
        for (int h : {2, d / 2, d}) {
            if (h < 2) continue;
            const double c = std::cos(kPi * (h - 1) / (2.0 * d));
            EXPECT_NEAR(harmonic(h) / fundamental, c * c / h, 1e-4) << "harmonic " << h;
        }
        for (int h : {d + 1, d + 2, 2 * d + 1, 500}) EXPECT_LT(harmonic(h), 1e-5) << "harmonic " << h;
        // A rising sawtooth: increasing through the middle of the period.
        for (int j = kPoints / 4; j < 3 * kPoints / 4; ++j) EXPECT_LT(table[j], table[j + 1]) << "point " << j;
    }
}

// The interleaved copy holds, for each level m, each entry j's points
// j and j + 1 of table m, then of table m + 1 (of table m itself when the
// set has one table), bit for bit.
void ExpectQuadsOf(const ZorvSawMulti& set) {
    ASSERT_NE(set.quads, nullptr);
    const int levels = set.count > 1 ? set.count - 1 : 1;
    int wrong = 0;
    for (int m = 0; m < levels; ++m) {
        const float* low = set.tables[m];
        const float* high = set.tables[std::min(m + 1, set.count - 1)];
        for (int j = 0; j < set.n; ++j) {
            const float expected[4] = {low[j], low[j + 1], high[j], high[j + 1]};
            wrong += std::memcmp(expected, set.quads + 4 * (set.n * m + j), sizeof expected) != 0;
        }
    }
    EXPECT_EQ(wrong, 0) << "entries unlike their tables";
}

TEST_F(BandLimited, BuildAndFreeCountTheirMemory) {
    // The engine's own set: freeing it releases its nine blocks (the tables,
    // and their pointers with the interleaved copy in one block); a rebuild
    // takes nine and gives the same tables.
    const Tables before = [] {
        Tables t;
        for (int k = 0; k < kCount; ++k) t.emplace_back(gZorvCompute.sawMulti.tables[k], gZorvCompute.sawMulti.tables[k] + kPoints + 1);
        return t;
    }();
    const int32_t live = gZorvFront.zvf_AllocCount;
    SawMulti_Free(&gZorvCompute.sawMulti);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, live - 9);
    EXPECT_EQ(gZorvCompute.sawMulti.count, 0);
    EXPECT_EQ(gZorvCompute.sawMulti.tables, nullptr);
    EXPECT_EQ(gZorvCompute.sawMulti.quads, nullptr);
    SawMulti_Free(&gZorvCompute.sawMulti);  // an empty set is left alone
    EXPECT_EQ(gZorvFront.zvf_AllocCount, live - 9);
    ASSERT_EQ(SawMulti_Build(&gZorvCompute.sawMulti, kCount, kPoints), 0);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, live);
    for (int k = 0; k < kCount; ++k) {
        EXPECT_TRUE(std::equal(before[k].begin(), before[k].end(), gZorvCompute.sawMulti.tables[k])) << "table " << k;
    }
    ExpectQuadsOf(gZorvCompute.sawMulti);
    ExpectQuadsOf(gZorvCompute.triangleMulti);

    // Other shapes follow the same rules.
    struct Shape {
        int count, n;
    };
    for (Shape s : {Shape{1, 16}, Shape{3, 64}, Shape{5, 7}, Shape{16, 32}}) {
        SCOPED_TRACE(::testing::Message() << s.count << " tables of " << s.n);
        ZorvSawMulti set{};
        ASSERT_EQ(SawMulti_Build(&set, s.count, s.n), 0);
        EXPECT_EQ(gZorvFront.zvf_AllocCount, live + s.count + 1);
        EXPECT_EQ(set.count, s.count);
        EXPECT_EQ(set.n, s.n);
        EXPECT_EQ(set.half, s.n * 0.5f);
        const Tables reference = ReferenceTables(s.count, s.n);
        for (int k = 0; k < s.count; ++k) {
            EXPECT_TRUE(std::equal(reference[k].begin(), reference[k].end(), set.tables[k])) << "table " << k;
        }
        ExpectQuadsOf(set);
        SawMulti_Free(&set);
        EXPECT_EQ(gZorvFront.zvf_AllocCount, live);
        EXPECT_EQ(set.tables, nullptr);
    }
}

TEST_F(BandLimited, BuildThatCannotHaveItsMemoryLeavesAnEmptySet) {
    struct Case {
        int32_t count, n;
    };
    // Pointer arrays or tables beyond what the allocator can give, and shapes
    // that hold nothing. With a valid n the sine is allocated first and must
    // be given back.
    const Case cases[] = {{INT32_MAX, 1024}, {1 << 29, 1024}, {17, 1024}, {0, 1024},       {-3, 1024},
                          {8, INT32_MAX},    {8, (1 << 20) + 1}, {8, 0},  {8, -1}, {INT32_MAX, INT32_MAX}};
    const int32_t live = gZorvFront.zvf_AllocCount;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "count " << c.count << ", n " << c.n);
        float stale = 0.0f;
        float* stalePointer = &stale;
        ZorvSawMulti set{5, 64, 32.0f, &stalePointer, &stale};  // whatever it held before
        EXPECT_EQ(SawMulti_Build(&set, c.count, c.n), ZORV_ERR_MEMORY);
        EXPECT_EQ(set.count, 0);
        EXPECT_EQ(set.n, 0);
        EXPECT_EQ(set.tables, nullptr);
        EXPECT_EQ(set.quads, nullptr);
        EXPECT_EQ(gZorvFront.zvf_AllocCount, live);
        EXPECT_EQ(SawMulti_Lookup(&set, 0.25f, 0.01f, SawMulti_Level(0.01f)), 0.25);
    }
    EXPECT_STREQ(Zorv_ErrorCodeToText(ZORV_ERR_MEMORY), "Memory allocation failed.");
}

// The interleaved copy shares the pointer array's block, a build's largest
// allocation (5 tables of 2^20 + 1 points take 20 MB, the block with their
// copy 64 MB). In a child whose address space is bounded between the two,
// the tables could be had and the block cannot: the build must give
// everything back and leave the set empty, as for any other allocation that
// fails. (The sanitizers' own
// allocators do not return null under such a bound, so it runs without.)
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
int BuildInBoundedMemory() {
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) return 10;
    std::fclose(statm);
    const rlim_t bound = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (40 << 20);
    const rlimit limit{bound, bound};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 11;
    const int32_t live = gZorvFront.zvf_AllocCount;
    ZorvSawMulti set{};
    if (SawMulti_Build(&set, 5, 1 << 20) != ZORV_ERR_MEMORY) return 12;
    if (set.count != 0 || set.tables != nullptr || set.quads != nullptr) return 13;
    if (gZorvFront.zvf_AllocCount != live) return 14;
    // What is left of the bound still holds a set of the engine's shape.
    if (SawMulti_Build(&set, kCount, kPoints) != 0 || set.quads == nullptr) return 15;
    SawMulti_Free(&set);
    return gZorvFront.zvf_AllocCount == live ? 0 : 16;
}

TEST(SawMultiBuild, CopyThatCannotHaveItsMemoryLeavesAnEmptySet) {
    EXPECT_EXIT(std::_Exit(BuildInBoundedMemory()), ::testing::ExitedWithCode(0), "");
}
#endif

// ---- Level and lookup ----------------------------------------------------------------

TEST_F(BandLimited, LevelIsMinusOneMinusTheLogOfTheIncrement) {
    struct Case {
        float inc;
        float level;
    };
    const Case cases[] = {{1.0f / 256, 7.0f}, {0.5f, 0.0f}, {1.0f, -1.0f}, {0.0f, 126.0f},   {-0.0f, 126.0f},
                          {-0.5f, 0.0f},      {0.25f, 1.0f}, {2.0f, -2.0f}, {1.0f / 128, 6.0f}};
    for (const Case& c : cases) EXPECT_EQ(SawMulti_Level(c.inc), c.level) << "inc " << c.inc;

    // One unit an octave, linear in the mantissa in between, within 0.09 of
    // the logarithm; bit for bit the formula on the float's fields.
    for (float inc = 1e-6f; inc < 1.0f; inc *= 1.0137f) {
        SCOPED_TRACE(::testing::Message() << "inc " << inc);
        const float level = SawMulti_Level(inc);
        EXPECT_EQ(level, ReferenceLevel(inc));
        EXPECT_EQ(SawMulti_Level(-inc), level);
        EXPECT_NEAR(level - SawMulti_Level(2.0f * inc), 1.0, 4e-6);
        const double exact = -1.0 - std::log2(inc);
        EXPECT_GE(level, exact - 1e-5);
        EXPECT_LE(level, exact + 0.087);
    }
    // 440 Hz at 44100 frames per second.
    const float inc = static_cast<float>(static_cast<double>(static_cast<float>(2.0 / 44100.0)) * 440.0);
    EXPECT_NEAR(inc, 0.019955, 1e-6);
    EXPECT_NEAR(SawMulti_Level(inc), 4.7229, 1e-4);
}

TEST_F(BandLimited, LookupCrossfadesTheTablesOfTheIncrement) {
    float* const* tables = gZorvCompute.sawMulti.tables;
    std::vector<float> phases;
    for (int j = 0; j <= kPoints; ++j) phases.push_back(j / 512.0f - 1.0f);  // every point, fraction 0 or 1
    uint32_t state = 12345;
    for (int j = 0; j < 400; ++j) {
        state = state * 1664525u + 1013904223u;
        phases.push_back(static_cast<float>(state >> 8) / (1 << 23) - 1.0f);
    }
    const float incs[] = {0.0f,  1e-7f, 1.0f / 2048, 0.003f, 1.0f / 256, 0.0039f, 0.019955f, 0.05f, 1.0f / 16,
                          0.1f,  0.25f, 0.3f,        0.5f,   0.51f,      0.75f,   0.99f,     1.0f,  -0.02f, -0.6f};
    for (float inc : incs) {
        SCOPED_TRACE(::testing::Message() << "inc " << inc);
        const float level = SawMulti_Level(inc);
        int differing = 0;
        for (float phase : phases) {
            const double value = SawMulti_Lookup(&gZorvCompute.sawMulti, phase, inc, level);
            if (value != ReferenceLookup(tables, phase, inc, level) && differing++ < 3) {
                ADD_FAILURE() << "phase " << phase;
            }
        }
    }

    for (float phase : phases) {
        SCOPED_TRACE(::testing::Message() << "phase " << phase);
        // Increment 0: the exact sawtooth, the phase itself.
        EXPECT_EQ(SawMulti_Lookup(&gZorvCompute.sawMulti, phase, 0.0f, SawMulti_Level(0.0f)), phase);
        // Increment 1 and beyond: nothing is left below half the frame rate.
        EXPECT_EQ(SawMulti_Lookup(&gZorvCompute.sawMulti, phase, 1.0f, SawMulti_Level(1.0f)), 0.0);
        EXPECT_EQ(SawMulti_Lookup(&gZorvCompute.sawMulti, phase, -1.5f, SawMulti_Level(-1.5f)), 0.0);
    }

    // 440 Hz at 44100: between the tables of 16 and 32 harmonics, about 0.72
    // of the way to the latter.
    const float inc = 0.019955f;
    const float level = SawMulti_Level(inc);
    const double g = static_cast<float>(level - 4.0);
    EXPECT_NEAR(g, 0.72, 0.01);
    for (int j = 0; j < kPoints; j += 37) {
        const float phase = j / 512.0f - 1.0f + 0.3f / 512;
        const float t = static_cast<float>(phase * 512.0 + 512.0);
        const float f = static_cast<float>(t - j);
        const double t4 = tables[4][j] + (static_cast<double>(tables[4][j + 1]) - tables[4][j]) * f;
        const double t5 = tables[5][j] + (static_cast<double>(tables[5][j + 1]) - tables[5][j]) * f;
        EXPECT_EQ(SawMulti_Lookup(&gZorvCompute.sawMulti, phase, inc, level), t4 + (t5 - t4) * g) << "point " << j;
    }
}

TEST_F(BandLimited, LookupReadsStayInsideTheTablesWhateverItIsGiven) {
    const FencedSet fenced;
    float* const* tables = gZorvCompute.sawMulti.tables;
    const float big = std::numeric_limits<float>::max();
    const float denormal = std::numeric_limits<float>::denorm_min();
    // Phases beyond -1..+1 read as the nearer end, not a number as -1.
    const float phases[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 1.5f, -1.5f, std::nextafter(1.0f, 2.0f),
                            std::nextafter(-1.0f, -2.0f), 3.0f, 1.0f, -1.0f};
    const float incs[] = {0.0f, 1e-5f, 0.02f, 0.3f, 0.7f, kNaN, kInf, -kInf, 1e30f, -big, denormal, -0.0f, 2.0f};
    const float levels[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 127.5f, 126.0f, 7.0f, 6.999f, -1.0f, -1.5f, -0.25f, -2.5f};
    struct Probe {
        float phase, inc, level;
    };
    std::vector<Probe> probes;
    for (float phase : phases) {
        for (float inc : incs) probes.push_back({phase, inc, SawMulti_Level(inc)});
        for (float level : levels) probes.push_back({phase, 0.001f, level});
    }
    for (const ZorvSawMulti* set : {fenced.set(), static_cast<const ZorvSawMulti*>(&gZorvCompute.sawMulti)}) {
        for (const Probe& p : probes) {
            SCOPED_TRACE(::testing::Message() << "phase " << p.phase << " inc " << p.inc << " level " << p.level);
            const double value = SawMulti_Lookup(set, p.phase, p.inc, p.level);
            const float phase = static_cast<float>(Clip(p.phase, -1.0, 1.0));
            const float level = static_cast<float>(Clip(p.level, -2.0, 127.0));
            const double expected = ReferenceLookup(tables, phase, p.inc, level);
            EXPECT_FALSE(std::isnan(value));
            EXPECT_EQ(value, expected);
        }
    }
    // The fence is live: one step outside a table shows.
    std::vector<float*> shifted(fenced.set()->tables, fenced.set()->tables + kCount);
    shifted[7] += 1;  // the last point of T7 is now the fence
    ZorvSawMulti broken = *fenced.set();
    broken.tables = shifted.data();
    EXPECT_TRUE(std::isnan(SawMulti_Lookup(&broken, 1.0f, 0.0f, SawMulti_Level(0.0f))));
}

// ---- The five kinds ------------------------------------------------------------------

TEST_F(BandLimited, KindsFollowTheirFormulasFrameByFrame) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, 44100.0);
    struct Program {
        const char* name;
        float phase;
        float frequency[ZORV_BLOCK];
    };
    // Constant programs cover every table level (5 Hz uses the top table,
    // 16 kHz the fading fundamental); the last changes every frame and holds
    // clipped, reversed and not-a-number frequencies.
    const Program programs[] = {
        {"440 Hz", 0.0f, {440, 440, 440, 440, 440, 440, 440, 440}},
        {"5 Hz from 0.9", 0.9f, {5, 5, 5, 5, 5, 5, 5, 5}},
        {"1234.5 Hz down from -0.3", -0.3f, {-1234.5f, -1234.5f, -1234.5f, -1234.5f, -1234.5f, -1234.5f, -1234.5f, -1234.5f}},
        {"9 kHz", 0.25f, {9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000}},
        {"16 kHz", -0.75f, {16000, 16000, 16000, 16000, 16000, 16000, 16000, 16000}},
        {"mixed", 0.5f, {440, 25000, -30000, kNaN, 0, 1e9f, 3000, -0.5f}},
    };
    const float amplitudes[ZORV_BLOCK] = {kA, 0.5f, -0.75f, 1.0f, 0.25f, 2.0f, -1.0f, 0.8125f};
    const float widths[ZORV_BLOCK] = {0.0f, 0.5f, -0.5f, 0.9f, -0.9f, 0.25f, -1.0f, 1.0f};
    for (Kind kind : kKinds) {
        for (const Program& program : programs) {
            SCOPED_TRACE(::testing::Message() << NameOf(kind) << ", " << program.name);
            const int32_t unit = Create(TypeOf(kind));
            ApplyNow(unit, ZORV_PORT_PHASE, 0, program.phase);
            Feed(unit, ZORV_PORT_FREQUENCY, program.frequency);
            Feed(unit, ZORV_PORT_AMPLITUDE, amplitudes);
            if (kind == Kind::Pulse) Feed(unit, ZORV_PORT_WIDTH, widths);
            KindReference reference{kind, gZorvCompute.sawMulti.tables, TwoOverRate(), program.phase};
            EXPECT_EQ(CompareBlocks(unit, reference, 60), 0);
            EXPECT_EQ(Zorv_Delete(unit), 0);
        }
    }
}

TEST_F(BandLimited, SlowWavesApproachTheirExactShapes) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, 44100.0);
    // At 0.1 Hz the lookup is nearly the phase itself: the square sits at
    // about -0.92 and +0.92 of its amplitude, the triangle and the sawtooth
    // follow the plain shapes.
    struct Case {
        Kind kind;
        float phase;
        double expected;  // of the first frame, times the amplitude
    };
    const Case cases[] = {
        {Kind::Square, -0.5f, -0.92},    {Kind::Square, 0.5f, 0.92},       {Kind::Square, 0.1f, 0.92},
        {Kind::Sawtooth, -0.6f, -0.6},   {Kind::Sawtooth, 0.3f, 0.3},      {Kind::Triangle, 0.25f, 0.5},
        {Kind::Triangle, -0.5f, 0.0},    {Kind::Triangle, -0.9f, -0.8},    {Kind::Pulse, 0.6f, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << NameOf(c.kind) << " at " << c.phase);
        const int32_t unit = Create(TypeOf(c.kind));
        ApplyNow(unit, ZORV_PORT_FREQUENCY, 0, 0.1f);
        ApplyNow(unit, ZORV_PORT_PHASE, 0, c.phase);
        if (c.kind == Kind::Pulse) ApplyNow(unit, ZORV_PORT_WIDTH, 0, 0.5f);
        ComputeBlock(unit);
        EXPECT_NEAR(OutputBlock(unit, ZORV_PORT_OUTPUT)[0], c.expected * kA, 1e-3);
    }

    // The impulse is the sawtooth's negative difference: a fresh one starts
    // at -S(phase) * A / 2, and at frequency 0 it is silent after that.
    const int32_t still = Create(TypeOf(Kind::Impulse));
    ApplyNow(still, ZORV_PORT_FREQUENCY, 0, 0.0f);
    ApplyNow(still, ZORV_PORT_PHASE, 0, 0.4f);
    ComputeBlock(still);
    zorv_test::Block out = OutputBlock(still, ZORV_PORT_OUTPUT);
    EXPECT_EQ(out[0], static_cast<float>(-0.4f * static_cast<double>(kA) * 0.5));
    for (int i = 1; i < ZORV_BLOCK; ++i) EXPECT_EQ(out[i], 0.0f) << "frame " << i;
    ComputeBlock(still);
    EXPECT_EQ(OutputBlock(still, ZORV_PORT_OUTPUT), zorv_test::Block{});

    // At 441 Hz: -inc/2 between resets, one positive spike per period, and no
    // offset over whole periods.
    const int32_t running = Create(TypeOf(Kind::Impulse));
    ApplyNow(running, ZORV_PORT_FREQUENCY, 0, 441.0f);
    ApplyNow(running, ZORV_PORT_AMPLITUDE, 0, 1.0f);
    ComputeBlock(running);  // past the fresh start
    double sum = 0.0;
    int spikes = 0;
    int atRest = 0;
    float last = 0.0f;
    for (int block = 0; block < 125; ++block) {  // 1000 frames: 10 periods
        ComputeBlock(running);
        for (float v : OutputBlock(running, ZORV_PORT_OUTPUT)) {
            sum += v;
            spikes += v > 0.1f && last <= 0.1f;
            atRest += std::fabs(v + 0.01) < 1e-3;
            last = v;
        }
    }
    EXPECT_EQ(spikes, 10);
    EXPECT_GT(atRest, 500);
    EXPECT_NEAR(sum, 0.0, 0.05);
}

// Fraction of a signal's energy outside the harmonics of its fundamental,
// for a fundamental on the bin `bin` of a transform as long as the signal.
double EnergyOffHarmonics(const std::vector<float>& x, int bin) {
    const auto n = static_cast<int>(x.size());
    double mean = 0.0;
    for (float v : x) mean += v;
    mean /= n;
    double total = 0.0;
    for (float v : x) total += (v - mean) * (v - mean);
    double harmonic = 0.0;
    for (int k = bin; k < n / 2; k += bin) {
        std::complex<double> sum = 0.0;
        for (int j = 0; j < n; ++j) sum += (x[j] - mean) * std::polar(1.0, -2.0 * kPi * k * j / n);
        harmonic += 2.0 * std::norm(sum) / n;
    }
    return 1.0 - harmonic / total;
}

TEST_F(BandLimited, HighWavesKeepTheirEnergyOnTheirHarmonics) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, 44100.0);
    // 5 kHz over 3528 frames is bin 400: only harmonics 1..4 lie below half
    // the frame rate; the plain waves fold the rest onto other bins.
    struct Pair {
        Kind kind;
        uint32_t plain;
    };
    const Pair pairs[] = {{Kind::Sawtooth, ZORV_UNIT_WAVE_SAWTOOTH},
                          {Kind::Square, ZORV_UNIT_WAVE_SQUARE},
                          {Kind::Pulse, ZORV_UNIT_WAVE_PULSE}};
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(NameOf(pair.kind));
        auto record = [&pair](int32_t unit) {
            ApplyNow(unit, ZORV_PORT_FREQUENCY, 0, 5000.0f);
            if (pair.kind == Kind::Pulse) ApplyNow(unit, ZORV_PORT_WIDTH, 0, 0.3f);
            std::vector<float> x;
            for (int block = 0; block < 3528 / ZORV_BLOCK; ++block) {
                ComputeBlock(unit);
                for (float v : OutputBlock(unit, ZORV_PORT_OUTPUT)) x.push_back(v);
            }
            return x;
        };
        const double band = EnergyOffHarmonics(record(Create(TypeOf(pair.kind))), 400);
        const int32_t plainUnit = Zorv_CreateUnit(static_cast<int32_t>(pair.plain), 0, 0);
        ASSERT_GT(plainUnit, 0);
        const double plain = EnergyOffHarmonics(record(plainUnit), 400);
        EXPECT_GT(plain, 0.05);
        EXPECT_LT(band, 1e-3);
        EXPECT_LT(band, plain / 100);
    }
}

// ---- The triangle ---------------------------------------------------------------------

TEST_F(BandLimited, TriangleSetHoldsTrianglesOfDoublingHarmonicsPeakedInTheMiddle) {
    const ZorvSawMulti& set = gZorvCompute.triangleMulti;
    ASSERT_EQ(set.count, kCount);
    ASSERT_EQ(set.n, kPoints);
    ASSERT_NE(set.tables, nullptr);
    EXPECT_EQ(set.half, 512.0f);
    const Tables reference = ReferenceTriangleTables(kCount, kPoints);
    for (int k = 0; k < kCount; ++k) {
        SCOPED_TRACE(::testing::Message() << "table " << k);
        const float* table = set.tables[k];
        int differing = 0;
        for (int j = 0; j <= kPoints; ++j) differing += table[j] != reference[k][j];
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(table[kPoints], table[0]);
        EXPECT_EQ(table[kPoints / 2], 1.0f);  // every harmonic peaks at phase 0
        for (int j = 0; j < kPoints / 2; ++j) EXPECT_LT(table[j], table[j + 1]) << "point " << j;
        for (int j = kPoints / 2; j < kPoints; ++j) EXPECT_GT(table[j], table[j + 1]) << "point " << j;
    }
    // A shape the allocator cannot give leaves the set empty and takes nothing.
    const int32_t live = gZorvFront.zvf_AllocCount;
    for (int32_t n : {0, (1 << 20) + 1}) {
        ZorvSawMulti empty{};
        EXPECT_EQ(SawMulti_BuildTriangles(&empty, kCount, n), ZORV_ERR_MEMORY);
        EXPECT_EQ(empty.tables, nullptr);
        EXPECT_EQ(gZorvFront.zvf_AllocCount, live);
    }
}

// In-place radix-2 transform; the size is a power of 2.
void Transform(std::vector<std::complex<double>>& x) {
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * kPi / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (size_t m = 0; m < len / 2; ++m) {
                const std::complex<double> u = x[i + m], v = x[i + m + len / 2] * w;
                x[i + m] = u + v;
                x[i + m + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Power off the harmonics of `cycles` (fundamental periods per signal
// length) against the power on them, in dB, through a Kaiser window whose
// sidelobes lie near -190 dB: a tone's power stays within 12 bins of it.
double OffHarmonicDecibels(const std::vector<float>& x, double cycles) {
    constexpr double kBeta = 20.0;
    constexpr double kLobe = 12.0;
    const size_t n = x.size();
    std::vector<std::complex<double>> spectrum(n);
    for (size_t j = 0; j < n; ++j) {
        const double r = 2.0 * static_cast<double>(j) / static_cast<double>(n - 1) - 1.0;
        const double window = std::cyl_bessel_i(0.0, kBeta * std::sqrt(std::max(0.0, 1.0 - r * r)));
        spectrum[j] = static_cast<double>(x[j]) * window;
    }
    Transform(spectrum);
    double on = 0.0, off = 0.0;
    for (size_t bin = 0; bin <= n / 2; ++bin) {
        const double harmonic = std::round(static_cast<double>(bin) / cycles);
        const bool near = std::fabs(static_cast<double>(bin) - harmonic * cycles) <= kLobe;
        (near ? on : off) += std::norm(spectrum[bin]);
    }
    return 10.0 * std::log10(off / on);
}

// The band-limited triangle summed harmonic by harmonic at the phases a unit
// runs through: the odd harmonics below half the frame rate, 8 / (pi h)^2.
std::vector<float> AdditiveTriangle(float increment, size_t frames) {
    std::vector<float> x;
    float phase = 0.0f;
    for (size_t j = 0; j < frames; ++j) {
        phase = static_cast<float>(phase + static_cast<double>(increment));
        if (phase >= 1.0f) phase = static_cast<float>(phase - 2.0);
        double sum = 0.0;
        for (int h = 1; h * std::fabs(increment) < 1.0; h += 2) sum += std::cos(h * kPi * phase) / (h * h);
        x.push_back(static_cast<float>(sum * 8.0 / (kPi * kPi)));
    }
    return x;
}

std::vector<float> Render(int32_t unit, size_t frames) {
    std::vector<float> x;
    while (x.size() < frames) {
        ComputeBlock(unit);
        for (float v : OutputBlock(unit, ZORV_PORT_OUTPUT)) x.push_back(v);
    }
    return x;
}

// A unit of `kind` at a set frequency and amplitude.
int32_t Playing(uint32_t type, float hz, float amplitude) {
    const int32_t unit = Create(type);
    ApplyNow(unit, ZORV_PORT_FREQUENCY, 0, hz);
    ApplyNow(unit, ZORV_PORT_AMPLITUDE, 0, amplitude);
    return unit;
}

double Correlation(const std::vector<float>& a, const std::vector<float>& b) {
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t j = 0; j < a.size(); ++j) {
        ab += static_cast<double>(a[j]) * b[j];
        aa += static_cast<double>(a[j]) * a[j];
        bb += static_cast<double>(b[j]) * b[j];
    }
    return ab / std::sqrt(aa * bb);
}

TEST_F(BandLimited, TriangleKeepsItsPowerOnItsHarmonics) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, 44100.0);
    constexpr size_t kFrames = 1 << 15;
    for (float hz : {110.0f, 440.0f, 1000.0f, 2500.0f, 5000.0f}) {
        SCOPED_TRACE(::testing::Message() << hz << " Hz");
        const float inc = static_cast<float>(TwoOverRate() * hz);
        const double cycles = inc * 0.5 * kFrames;
        const std::vector<float> ideal = AdditiveTriangle(inc, kFrames);
        const std::vector<float> band = Render(Playing(ZORV_UNIT_WAVE_BAND_TRIANGLE, hz, 1.0f), kFrames);
        // The measurement's own floor, on the ideal, lies far below the bound.
        EXPECT_LT(OffHarmonicDecibels(ideal, cycles), -120.0);
        EXPECT_LT(OffHarmonicDecibels(band, cycles), -80.0);
        // The same wave, in phase with the ideal; its upper harmonics are
        // tapered and it is scaled to peak 1, so it is close but not equal.
        EXPECT_GT(Correlation(band, ideal), 0.99);
    }
    // The plain triangle folds its upper harmonics back: from 440 Hz on it
    // is well above the bound, which is what the band-limited one is for.
    const float hz = 440.0f;
    const std::vector<float> plain = Render(Playing(ZORV_UNIT_WAVE_TRIANGLE, hz, 1.0f), kFrames);
    EXPECT_GT(OffHarmonicDecibels(plain, TwoOverRate() * hz * 0.5 * kFrames), -70.0);
}

TEST_F(BandLimited, TriangleHoldsItsPeakWithoutSpikesAtEveryFrequency) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, 44100.0);
    constexpr float kAmplitude = 0.5f;
    for (float hz : {20.0f, 55.0f, 110.0f, 440.0f, 2000.0f, 5000.0f, 10000.0f, -3000.0f}) {
        SCOPED_TRACE(::testing::Message() << hz << " Hz");
        const double inc = std::fabs(static_cast<float>(TwoOverRate() * hz));
        const std::vector<float> x = Render(Playing(ZORV_UNIT_WAVE_BAND_TRIANGLE, hz, kAmplitude), 1 << 14);
        EXPECT_NEAR(*std::max_element(x.begin(), x.end()), kAmplitude, 0.01 * kAmplitude);
        EXPECT_NEAR(*std::min_element(x.begin(), x.end()), -kAmplitude, 0.01 * kAmplitude);
        // No wave of peak A with its harmonics moves faster than a sine of
        // peak A at the highest frequency it can hold: pi * inc * A a frame.
        double step = 0.0;
        for (size_t j = 1; j < x.size(); ++j) step = std::max(step, std::fabs(static_cast<double>(x[j]) - x[j - 1]));
        EXPECT_LE(step, kPi * inc * kAmplitude);
    }
}

TEST_F(BandLimited, TriangleSweepsWithoutSpikes) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, 44100.0);
    // One second up from 50 Hz to 10 kHz and back, a new frequency every frame.
    const int32_t unit = Playing(ZORV_UNIT_WAVE_BAND_TRIANGLE, 50.0f, 1.0f);
    constexpr int kBlocks = 44100 / ZORV_BLOCK;
    float last = 0.0f;
    double lastInc = 0.0;
    double worst = 0.0;
    for (int block = 0; block < 2 * kBlocks; ++block) {
        float frequency[ZORV_BLOCK];
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            const double t = static_cast<double>(block * ZORV_BLOCK + i) / (kBlocks * ZORV_BLOCK);
            frequency[i] = static_cast<float>(50.0 * std::pow(200.0, t <= 1.0 ? t : 2.0 - t));
        }
        Feed(unit, ZORV_PORT_FREQUENCY, frequency);
        ComputeBlock(unit);
        const zorv_test::Block out = OutputBlock(unit, ZORV_PORT_OUTPUT);
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            const double inc = TwoOverRate() * frequency[i];
            if (block + i > 0) worst = std::max(worst, std::fabs(out[i] - last) / (kPi * std::max(inc, lastInc)));
            last = out[i];
            lastInc = inc;
        }
    }
    EXPECT_LE(worst, 1.0);
}

// ---- Guards ---------------------------------------------------------------------------

TEST_F(BandLimited, PulseClipsAWidthBeyondItsRange) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, 44100.0);
    const FencedSet fenced;
    const FencedSet::Installed installed(fenced);
    // A connected width is not clipped by a signal type: beyond -1..+1 (or
    // not a number) it reads as the nearer end, where the pulse stays low
    // (+1) or high (-1).
    const float widths[ZORV_BLOCK] = {kNaN, 5.0f, -5.0f, kInf, -kInf, 1.5f, std::nextafter(-1.0f, -2.0f), 1e30f};
    float clipped[ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) clipped[i] = static_cast<float>(Clip(widths[i], -1.0, 1.0));
    for (float frequency : {440.0f, 9000.0f, 0.3f, -3000.0f}) {
        SCOPED_TRACE(::testing::Message() << frequency << " Hz");
        const int32_t pulse = Create(TypeOf(Kind::Pulse));
        ApplyNow(pulse, ZORV_PORT_FREQUENCY, 0, frequency);
        Feed(pulse, ZORV_PORT_WIDTH, widths);
        KindReference reference{Kind::Pulse, gZorvCompute.sawMulti.tables, TwoOverRate()};
        const float inc = static_cast<float>(TwoOverRate() * frequency);
        for (int block = 0; block < 40; ++block) {
            ComputeBlock(pulse);
            const zorv_test::Block out = OutputBlock(pulse, ZORV_PORT_OUTPUT);
            for (int i = 0; i < ZORV_BLOCK; ++i) {
                ASSERT_EQ(out[i], reference.Frame(frequency, kA, clipped[i])) << "block " << block << " frame " << i;
                const double level = kA * (1.0 - std::fabs(inc));
                EXPECT_NEAR(out[i], clipped[i] > 0.0f ? -level : level, 1e-4) << "frame " << i;
            }
        }
    }

    // A real connection: a sawtooth of amplitude 4 drives the width.
    const int32_t saw = Zorv_CreateUnit(ZORV_UNIT_WAVE_SAWTOOTH, 0, 0);
    const int32_t pulse = Create(TypeOf(Kind::Pulse));
    ASSERT_EQ(Zorv_SetPort(saw, ZORV_PORT_AMPLITUDE, 0, 4.0), 0);
    ASSERT_EQ(Zorv_SetPort(saw, ZORV_PORT_FREQUENCY, 0, 300.0), 0);
    ASSERT_EQ(Zorv_ConnectUnits(saw, ZORV_PORT_OUTPUT, 0, pulse, ZORV_PORT_WIDTH, 0), 0);
    zorv_test::RunOneTick();  // applies the set values
    KindReference reference{Kind::Pulse, gZorvCompute.sawMulti.tables, TwoOverRate()};
    float beyond = 0.0f;
    for (int block = 0; block < 40; ++block) {
        ComputeBlock(saw);
        ComputeBlock(pulse);
        const zorv_test::Block width = OutputBlock(saw, ZORV_PORT_OUTPUT);
        const zorv_test::Block out = OutputBlock(pulse, ZORV_PORT_OUTPUT);
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            beyond = std::max(beyond, std::fabs(width[i]));
            const float w = static_cast<float>(Clip(width[i], -1.0, 1.0));
            ASSERT_EQ(out[i], reference.Frame(440.0f, kA, w)) << "block " << block << " frame " << i;
        }
    }
    EXPECT_GT(beyond, 3.0f);
}

TEST_F(BandLimited, WithoutTablesTheKindsPlayTheirExactShapes) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, 44100.0);
    const int32_t live = gZorvFront.zvf_AllocCount;
    SawMulti_Free(&gZorvCompute.sawMulti);  // as after builds that failed
    ASSERT_EQ(gZorvCompute.sawMulti.count, 0);
    ASSERT_EQ(gZorvCompute.sawMulti.tables, nullptr);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, live - 9);
    SawMulti_Free(&gZorvCompute.triangleMulti);
    ASSERT_EQ(gZorvCompute.triangleMulti.tables, nullptr);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, live - 18);
    for (float phase : {-1.0f, -0.3f, 0.0f, 0.7f, 1.0f, 1.5f, -kInf, kNaN}) {
        const float clipped = static_cast<float>(Clip(phase, -1.0, 1.0));
        EXPECT_EQ(SawMulti_LookupTriangle(&gZorvCompute.triangleMulti, phase, 0.02f, SawMulti_Level(0.02f)),
                  ExactTriangle(clipped))
            << "phase " << phase;
    }

    // The lookup gives the exact sawtooth, its phase clipped to -1..+1.
    for (float phase : {-1.0f, -0.3f, 0.0f, 0.7f, 1.0f, 1.5f, -kInf, kNaN}) {
        for (float inc : {0.0f, 0.02f, 0.7f, 1.0f, kNaN}) {
            EXPECT_EQ(SawMulti_Lookup(&gZorvCompute.sawMulti, phase, inc, SawMulti_Level(inc)), Clip(phase, -1.0, 1.0))
                << "phase " << phase << " inc " << inc;
        }
    }

    const float amplitudes[ZORV_BLOCK] = {kA, 0.5f, -0.75f, 1.0f, 0.25f, 2.0f, -1.0f, 0.8125f};
    for (Kind kind : kKinds) {
        for (float frequency : {440.0f, 9000.0f, -2500.0f}) {
            SCOPED_TRACE(::testing::Message() << NameOf(kind) << " at " << frequency << " Hz");
            const int32_t unit = Create(TypeOf(kind));
            ApplyNow(unit, ZORV_PORT_FREQUENCY, 0, frequency);
            ApplyNow(unit, ZORV_PORT_PHASE, 0, 0.125f);
            Feed(unit, ZORV_PORT_AMPLITUDE, amplitudes);
            if (kind == Kind::Pulse) ApplyNow(unit, ZORV_PORT_WIDTH, 0, 0.25f);
            KindReference reference{kind, nullptr, TwoOverRate(), 0.125f};
            EXPECT_EQ(CompareBlocks(unit, reference, 40), 0);
            EXPECT_EQ(Zorv_Delete(unit), 0);
        }
    }

    // The shapes are the plain ones at the band-limited kinds' levels: the
    // sawtooth and the triangle as their plain kinds, the square at
    // 0.92 - |inc| of its amplitude.
    const double inc = TwoOverRate() * 440.0;
    struct Pair {
        Kind kind;
        uint32_t plain;
        float phase;
        double gain;
    };
    for (const Pair& pair : {Pair{Kind::Sawtooth, ZORV_UNIT_WAVE_SAWTOOTH, 0.0f, 1.0},
                             Pair{Kind::Triangle, ZORV_UNIT_WAVE_TRIANGLE, 0.0f, 1.0},
                             Pair{Kind::Square, ZORV_UNIT_WAVE_SQUARE, 0.001f, 0.92 - inc}}) {
        SCOPED_TRACE(NameOf(pair.kind));
        const int32_t band = Create(TypeOf(pair.kind));
        const int32_t plain = Zorv_CreateUnit(static_cast<int32_t>(pair.plain), 0, 0);
        ASSERT_GT(plain, 0);
        for (int32_t unit : {band, plain}) ApplyNow(unit, ZORV_PORT_PHASE, 0, pair.phase);
        for (int block = 0; block < 30; ++block) {
            ComputeBlock(band);
            ComputeBlock(plain);
            const zorv_test::Block b = OutputBlock(band, ZORV_PORT_OUTPUT);
            const zorv_test::Block p = OutputBlock(plain, ZORV_PORT_OUTPUT);
            for (int i = 0; i < ZORV_BLOCK; ++i) EXPECT_NEAR(b[i], p[i] * pair.gain, 1e-5) << "block " << block << " frame " << i;
        }
    }

    // Built again, the kinds are band-limited again.
    const int32_t beforeBuild = gZorvFront.zvf_AllocCount;
    ASSERT_EQ(SawMulti_Build(&gZorvCompute.sawMulti, kCount, kPoints), 0);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, beforeBuild + 9);
    ASSERT_EQ(SawMulti_BuildTriangles(&gZorvCompute.triangleMulti, kCount, kPoints), 0);
    EXPECT_EQ(gZorvFront.zvf_AllocCount, beforeBuild + 18);
    for (Kind kind : {Kind::Square, Kind::Triangle}) {
        const int32_t unit = Create(TypeOf(kind));
        KindReference reference{kind, gZorvCompute.sawMulti.tables, TwoOverRate()};
        EXPECT_EQ(CompareBlocks(unit, reference, 20), 0);
    }
}

// ---- Through the engine -----------------------------------------------------------------

TEST_F(BandLimited, UnitsPlayIntoTheMixWithOrWithoutTheSet) {
    StartNonRealTime(ZORV_START_NON_REAL_TIME, 44100.0);
    for (bool withSet : {true, false}) {
        SCOPED_TRACE(withSet ? "with the set" : "without the set (left freed up to termination)");
        if (!withSet) {
            SawMulti_Free(&gZorvCompute.sawMulti);
            SawMulti_Free(&gZorvCompute.triangleMulti);
        }
        for (Kind kind : kKinds) {
            SCOPED_TRACE(NameOf(kind));
            const int32_t unit = Create(TypeOf(kind));
            const int32_t out = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
            ASSERT_GT(out, 0);
            ASSERT_EQ(Zorv_SetPort(unit, ZORV_PORT_FREQUENCY, 0, 3000.0), 0);
            ASSERT_EQ(Zorv_SetPort(unit, ZORV_PORT_AMPLITUDE, 0, 0.5), 0);
            if (kind == Kind::Pulse) {
                ASSERT_EQ(Zorv_SetPort(unit, ZORV_PORT_WIDTH, 0, -0.25), 0);
            }
            ASSERT_EQ(Zorv_ConnectUnits(unit, ZORV_PORT_OUTPUT, 0, out, ZORV_PORT_INPUT, 0), 0);
            ASSERT_EQ(Zorv_SetPriority(out, 0), 0);  // after the oscillator in every block
            ASSERT_EQ(Zorv_StartUnit(unit), 0);
            ASSERT_EQ(Zorv_StartUnit(out), 0);
            const int32_t heapUses = ZorvS_BackHeapUses();
            KindReference reference{kind, gZorvCompute.sawMulti.tables, TwoOverRate()};
            for (int tick = 0; tick < 3; ++tick) {
                const std::vector<int16_t> frames = zorv_test::RunOneTick();
                for (int i = 0; i < ZORV_TICK_FRAMES; ++i) {
                    const float expected = reference.Frame(3000.0f, 0.5f, -0.25f);
                    ASSERT_EQ(gZorvBack.mixLeft[i], expected) << "tick " << tick << " frame " << i;
                    ASSERT_EQ(frames[2 * i], ZorvS_FloatToShort(expected));
                }
            }
            EXPECT_EQ(Zorv_GetPort(unit, ZORV_PORT_PHASE, 0), reference.phase);
            EXPECT_EQ(ZorvS_BackHeapUses(), heapUses);
            EXPECT_EQ(Zorv_Delete(out), 0);
            EXPECT_EQ(Zorv_Delete(unit), 0);
        }
    }
}

}  // namespace
