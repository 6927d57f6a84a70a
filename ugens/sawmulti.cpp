// The SawMulti wavetable set. Table 0 is one period of a sine; table k holds
// the rising sawtooth built from its first 2^k harmonics with a cos^2 taper,
// scaled to peak magnitude 1. A lookup picks two adjacent tables from the
// phase increment and crossfades them, so the harmonic content follows the
// frequency smoothly and stays below half the frame rate. The triangle set
// has the same shape and is read the same way.
// Shared: the front builds and frees the sets at initialisation and
// termination; the back's computes only read them.
#include "ugens/sawmulti.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/memory.h"
#include "core/plain_math.h"
#include "ugens/kind.h"
#include "ugens/sawmulti_read.h"
#include "zorv.h"

namespace {

// The engine asks for 8 tables of 1024 points. Far larger shapes are refused
// as memory that cannot be had, so that a wrong argument can neither stall
// initialisation (table k sums 2^k harmonics over every point) nor ask for
// gigabytes.
constexpr int32_t kMaxTables = 16;
constexpr int32_t kMaxPoints = 1 << 20;

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
constexpr float kSinglePi = 3.1415927f;
constexpr float kSmallestPeak = 1e-7f;  // a silent table is not blown up

// One table of n + 1 values, zero-filled; nullptr when it cannot be had.
float* AllocateTable(int32_t n, const char* tag) {
    if (n < 1 || n > kMaxPoints) return nullptr;
    return static_cast<float*>(ZorvF_AllocateMemory((n + 1) * static_cast<int32_t>(sizeof(float)), tag));
}

// The pointer array, with the interleaved copy of the tables (units/compute.h)
// after it in the same block, so that a set takes as many allocations as it
// has tables plus one. The copy starts on a cache line of the block.
constexpr int64_t kQuadsAt = 64;

int64_t QuadLevels(int32_t count) { return count > 1 ? count - 1 : 1; }

float** AllocatePointers(ZorvSawMulti* set, int32_t count, int32_t n, const char* tag = "SawMulti tables") {
    if (count < 1 || count > kMaxTables || n < 1 || n > kMaxPoints) return nullptr;
    const int64_t pointers = (int64_t{count} * int64_t{sizeof(float*)} + kQuadsAt - 1) / kQuadsAt * kQuadsAt;
    const int64_t bytes = pointers + int64_t{4} * int64_t{sizeof(float)} * n * QuadLevels(count);
    if (bytes > INT32_MAX) return nullptr;
    auto* block = static_cast<char*>(ZorvF_AllocateMemory(static_cast<int32_t>(bytes), tag));
    if (block == nullptr) return nullptr;
    set->quads = reinterpret_cast<float*>(block + pointers);
    return reinterpret_cast<float**>(block);
}

void FillSine(float* sine, int32_t n) {
    for (int32_t j = 0; j <= n; ++j) {
        sine[j] = static_cast<float>(ZorvM_Sin(static_cast<double>(j) / n * kTwoPi - kPi));
    }
}

// Adds harmonics 1..2^k of the sawtooth, read from the sine at h times its
// speed: sine[(j * h) mod n] is (-1)^(h+1) sin(h x), which makes the sum the
// Fourier series of the rising sawtooth x / pi.
void SumHarmonics(float* table, const float* sine, int32_t n, int32_t k) {
    const int32_t harmonics = int32_t{1} << k;
    const double taper = static_cast<double>(kSinglePi) / (2.0 * harmonics);
    for (int32_t h = 1; h <= harmonics; ++h) {
        const double c = ZorvM_Cos(taper * (h - 1));
        const double weight = c * c / h;
        int32_t position = 0;  // (j * h) mod n
        for (int32_t j = 0; j <= n; ++j) {
            table[j] = static_cast<float>(table[j] + weight * sine[position]);
            position += h;
            if (position >= n) position %= n;
        }
    }
}

// Sums the odd harmonics 1..2^k of the triangle 1 - 2|x| / pi, each weighted
// by the sawtooth's taper and 1/h^2, in double precision point by point. The
// triangle's harmonics are in phase at x = 0, so every table peaks there.
double TriangleWeight(double taper, int32_t h) {
    const double c = ZorvM_Cos(taper * (h - 1));
    return c * c / (static_cast<double>(h) * h);
}

void SumTriangleHarmonics(float* table, int32_t n, int32_t k) {
    const int32_t harmonics = int32_t{1} << k;
    const double taper = static_cast<double>(kSinglePi) / (2.0 * harmonics);
    // The weights of the first 64 odd harmonics (all that the engine's
    // tables have) are taken once per table, any further ones at each point.
    constexpr int32_t kKeptWeights = 64;
    double weights[kKeptWeights];
    for (int32_t h = 1; h <= harmonics && h / 2 < kKeptWeights; h += 2) weights[h / 2] = TriangleWeight(taper, h);
    for (int32_t j = 0; j <= n; ++j) {
        const double x = static_cast<double>(j) / n * kTwoPi - kPi;
        double sum = 0.0;
        for (int32_t h = 1; h <= harmonics; h += 2) {
            const double weight = h / 2 < kKeptWeights ? weights[h / 2] : TriangleWeight(taper, h);
            sum += weight * ZorvM_Cos(h * x);
        }
        table[j] = static_cast<float>(sum);
    }
}

void Normalise(float* table, int32_t n) {
    float peak = 0.0f;
    for (int32_t j = 0; j <= n; ++j) {
        const float magnitude = std::fabs(table[j]);
        if (magnitude > peak) peak = magnitude;
    }
    if (peak < kSmallestPeak) peak = kSmallestPeak;
    const double scale = 1.0 / peak;
    for (int32_t j = 0; j <= n; ++j) table[j] = static_cast<float>(table[j] * scale);
}

// Fills the interleaved copy of a built set's tables (units/compute.h), in
// the block AllocatePointers gave.
void FillQuads(ZorvSawMulti* set) {
    const int32_t n = set->n;
    const int64_t levels = QuadLevels(set->count);
    float* quads = set->quads;
    const int32_t top = set->count - 1;
    for (int32_t m = 0; m < levels; ++m) {
        const float* low = set->tables[m];
        const float* high = set->tables[m < top ? m + 1 : top];
        for (int32_t j = 0; j < n; ++j) {
            float* entry = quads + 4 * (int64_t{n} * m + j);
            entry[0] = low[j];
            entry[1] = low[j + 1];
            entry[2] = high[j];
            entry[3] = high[j + 1];
        }
    }
}

}  // namespace

int32_t SawMulti_Build(ZorvSawMulti* set, int32_t count, int32_t n) {
    *set = ZorvSawMulti{};
    float* sine = AllocateTable(n, "SawMulti sine");
    if (sine == nullptr) return ZORV_ERR_MEMORY;
    float** tables = AllocatePointers(set, count, n);
    if (tables == nullptr) {
        ZorvF_FreeMemory(sine);
        *set = ZorvSawMulti{};
        return ZORV_ERR_MEMORY;
    }
    set->count = count;
    set->n = n;
    set->tables = tables;
    tables[0] = sine;
    set->half = static_cast<float>(n * 0.5);
    FillSine(sine, n);
    for (int32_t k = 1; k < count; ++k) {
        tables[k] = AllocateTable(n, "SawMulti table");
        if (tables[k] == nullptr) {
            SawMulti_Free(set);
            return ZORV_ERR_MEMORY;
        }
    }
    for (int32_t k = 1; k < count; ++k) {
        SumHarmonics(tables[k], sine, n, k);
        Normalise(tables[k], n);
    }
    FillQuads(set);
    return 0;
}

int32_t SawMulti_BuildTriangles(ZorvSawMulti* set, int32_t count, int32_t n) {
    *set = ZorvSawMulti{};
    float** tables = AllocatePointers(set, count, n, "Triangle tables");
    if (tables == nullptr) {
        *set = ZorvSawMulti{};
        return ZORV_ERR_MEMORY;
    }
    set->count = count;
    set->n = n;
    set->tables = tables;
    set->half = static_cast<float>(n * 0.5);
    for (int32_t k = 0; k < count; ++k) {
        tables[k] = AllocateTable(n, "Triangle table");
        if (tables[k] == nullptr) {
            SawMulti_Free(set);
            return ZORV_ERR_MEMORY;
        }
        SumTriangleHarmonics(tables[k], n, k);
        Normalise(tables[k], n);
    }
    FillQuads(set);
    return 0;
}

void SawMulti_Free(ZorvSawMulti* set) {
    if (set->tables != nullptr) {
        for (int32_t k = 0; k < set->count; ++k) ZorvF_FreeMemory(set->tables[k]);
        ZorvF_FreeMemory(set->tables);
    }
    *set = ZorvSawMulti{};  // the interleaved copy went with the pointer array
}

float SawMulti_Level(float inc) { return SawMulti_LevelOf(inc); }

double SawMulti_Lookup(const ZorvSawMulti* set, float phase, float inc, float level) {
    return SawMulti_Read(set, phase, inc, level);
}

double SawMulti_LookupTriangle(const ZorvSawMulti* set, float phase, float inc, float level) {
    return SawMulti_ReadTriangle(set, phase, inc, level);
}
