// The SawMulti wavetable set. Table 0 is one period of a sine; table k holds
// the rising sawtooth built from its first 2^k harmonics with a cos^2 taper,
// scaled to peak magnitude 1. A lookup picks two adjacent tables from the
// phase increment and crossfades them, so the harmonic content follows the
// frequency smoothly and stays below half the frame rate. The triangle set
// has the same shape and is read the same way.
#include "ugens/sawmulti.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/memory.h"
#include "ugens/kind.h"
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

float** AllocatePointers(int32_t count, const char* tag = "SawMulti tables") {
    if (count < 1 || count > kMaxTables) return nullptr;
    return static_cast<float**>(ZorvF_AllocateMemory(count * static_cast<int32_t>(sizeof(float*)), tag));
}

void FillSine(float* sine, int32_t n) {
    for (int32_t j = 0; j <= n; ++j) {
        sine[j] = static_cast<float>(std::sin(static_cast<double>(j) / n * kTwoPi - kPi));
    }
}

// Adds harmonics 1..2^k of the sawtooth, read from the sine at h times its
// speed: sine[(j * h) mod n] is (-1)^(h+1) sin(h x), which makes the sum the
// Fourier series of the rising sawtooth x / pi.
void SumHarmonics(float* table, const float* sine, int32_t n, int32_t k) {
    const int32_t harmonics = int32_t{1} << k;
    const double taper = static_cast<double>(kSinglePi) / (2.0 * harmonics);
    for (int32_t h = 1; h <= harmonics; ++h) {
        const double c = std::cos(taper * (h - 1));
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
void SumTriangleHarmonics(float* table, int32_t n, int32_t k) {
    const int32_t harmonics = int32_t{1} << k;
    const double taper = static_cast<double>(kSinglePi) / (2.0 * harmonics);
    for (int32_t j = 0; j <= n; ++j) {
        const double x = static_cast<double>(j) / n * kTwoPi - kPi;
        double sum = 0.0;
        for (int32_t h = 1; h <= harmonics; h += 2) {
            const double c = std::cos(taper * (h - 1));
            sum += c * c / (static_cast<double>(h) * h) * std::cos(h * x);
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

// Linear interpolation between points i and i + 1 of a table.
double ReadAt(const float* table, int32_t i, float f) {
    const double low = table[i];
    return low + (static_cast<double>(table[i + 1]) - low) * f;
}

}  // namespace

int32_t SawMulti_Build(ZorvSawMulti* set, int32_t count, int32_t n) {
    *set = ZorvSawMulti{};
    float* sine = AllocateTable(n, "SawMulti sine");
    if (sine == nullptr) return ZORV_ERR_MEMORY;
    float** tables = AllocatePointers(count);
    if (tables == nullptr) {
        ZorvF_FreeMemory(sine);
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
    return 0;
}

int32_t SawMulti_BuildTriangles(ZorvSawMulti* set, int32_t count, int32_t n) {
    *set = ZorvSawMulti{};
    float** tables = AllocatePointers(count, "Triangle tables");
    if (tables == nullptr) return ZORV_ERR_MEMORY;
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
    return 0;
}

void SawMulti_Free(ZorvSawMulti* set) {
    if (set->tables != nullptr) {
        for (int32_t k = 0; k < set->count; ++k) ZorvF_FreeMemory(set->tables[k]);
        ZorvF_FreeMemory(set->tables);
    }
    *set = ZorvSawMulti{};
}

float SawMulti_Level(float inc) {
    constexpr double kMantissaScale = 1.1920930376163766e-07;  // 1 / (2^23 - 1)
    uint32_t bits;
    std::memcpy(&bits, &inc, sizeof bits);
    const uint32_t exponent = (bits >> 23) & 0xffu;
    const uint32_t mantissa = bits & 0x7fffffu;
    return static_cast<float>(126.0 - (exponent + mantissa * kMantissaScale));
}

namespace {

// Callers pass phases of -1..+1; anything else reads as the nearer end.
float ClipPhase(float phase) { return static_cast<float>(ZVU_Clip(phase, -1.0, 1.0)); }

// The lookup of a set whose tables hold one band-limited period of a shape
// whose exact value at the (clipped) phase p is `exact`: below the top
// table's increment the result moves on to it, and an empty set yields it.
double LookupShape(const ZorvSawMulti* set, float p, double exact, float inc, float level) {
    if (set->count < 1 || set->tables == nullptr) return exact;

    const int32_t n = set->n;
    const float t = static_cast<float>(static_cast<double>(p) * set->half + set->half);
    int32_t i = ZVU_FloorIndex(t);
    if (i > n - 1) i = n - 1;  // phase +1 reads up to the guard point
    if (i < 0) i = 0;
    const float f = static_cast<float>(static_cast<double>(t) - i);

    // Levels run from about -130 (huge increments) to 126 (increment 0); the
    // limits keep floor() defined and send a level that is not a number to
    // silence.
    const double clippedLevel = ZVU_Clip(level, -2.0, 127.0);
    const int32_t k = ZVU_FloorIndex(clippedLevel);
    const float g = static_cast<float>(clippedLevel - k);
    const double a = std::fabs(static_cast<double>(inc));
    const int32_t top = set->count - 1;

    if (k > top - 1) {
        // Below the top table's increment the result moves on to the exact
        // sawtooth, reached at increment 0.
        const double v = ReadAt(set->tables[top], i, f);
        const double topIncrement = static_cast<double>(int64_t{1} << set->count);
        return exact + (v - exact) * (a * topIncrement);
    }
    if (k >= 0) {
        const double low = ReadAt(set->tables[k], i, f);
        const double high = ReadAt(set->tables[k + 1], i, f);
        return low + (high - low) * g;
    }
    if (k == -1) return ReadAt(set->tables[0], i, f) * g;  // the fundamental, fading out
    return 0.0;
}

}  // namespace

double SawMulti_Lookup(const ZorvSawMulti* set, float phase, float inc, float level) {
    const float p = ClipPhase(phase);
    return LookupShape(set, p, p, inc, level);
}

double SawMulti_LookupTriangle(const ZorvSawMulti* set, float phase, float inc, float level) {
    const float p = ClipPhase(phase);
    const double exact = p >= 0.0f ? 1.0 - 2.0 * p : 1.0 + 2.0 * p;
    return LookupShape(set, p, exact, inc, level);
}
