// How many stored values the engine's own sine, cosine and powers of one half
// change against the C library's, which built them before: every float
// input of the half-life and filter-frequency conversions at a few frame
// rates, converted by the engine and by the formula on the C library, and
// the C library's sine and cosine at the wavetables' arguments. Run it with
// and without GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4,-AVX to
// compare with both of the C library's variants on x86-64.
//   zorv_libm_agreement [threads]
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/front.h"
#include "core/plain_math.h"
#include "units/unit.h"
#include "zorv.h"

namespace {

constexpr double kPiSingle = static_cast<double>(3.14159265358979323846f);

float Bits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// The conversions as they were computed before, on the C library.
float LibraryHalfLife(float value, double fs) {
    const double x = value;
    return static_cast<float>((x < 2.0 / fs) ? 1.0 : 1.0 - std::pow(0.5, 1.0 / (x * fs)));
}
float LibraryFilterFrequency(float value, double fs) {
    return static_cast<float>(2.0 * std::sin(static_cast<double>(value) * kPiSingle * (1.0 / fs)));
}

bool SameBits(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;  // a NaN's sign is the processor's
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Sweep {
    uint64_t inputs = 0;
    uint64_t differ = 0;
    uint32_t firstDiffer = 0;
};

// Every float whose bits lie in [first, last], over threads.
Sweep SweepFloats(uint32_t signalType, double fs, uint32_t first, uint32_t last, int threads) {
    std::atomic<uint64_t> differ{0};
    std::atomic<uint32_t> firstDiffer{0xffffffffu};
    std::vector<std::thread> workers;
    const uint64_t count = uint64_t{last} - first + 1;
    for (int w = 0; w < threads; ++w) {
        workers.emplace_back([&, w] {
            uint64_t mine = 0;
            uint32_t earliest = 0xffffffffu;
            for (uint64_t i = w; i < count; i += threads) {
                const uint32_t bits = static_cast<uint32_t>(first + i);
                const float x = Bits(bits);
                float engine = 0.0f;
                ZVU_ConvertSignal(signalType, x, &engine);
                const float library = signalType == ZV_SIGNAL_HALF_LIFE ? LibraryHalfLife(x, fs)
                                                                          : LibraryFilterFrequency(x, fs);
                if (!SameBits(engine, library)) {
                    ++mine;
                    if (bits < earliest) earliest = bits;
                }
            }
            differ += mine;
            uint32_t seen = firstDiffer.load();
            while (earliest < seen && !firstDiffer.compare_exchange_weak(seen, earliest)) {
            }
        });
    }
    for (std::thread& t : workers) t.join();
    return {count, differ.load(), firstDiffer.load()};
}

void Report(const char* what, double fs, const Sweep& s) {
    std::printf("%-28s fs %6.0f: %llu inputs, %llu differ", what, fs, static_cast<unsigned long long>(s.inputs),
                static_cast<unsigned long long>(s.differ));
    if (s.differ > 0) std::printf(" (first at x = %a)", static_cast<double>(Bits(s.firstDiffer)));
    std::printf("\n");
}

// The wavetables' arguments, as the tables are built (1024 points, 8 tables):
// the sine's, the tapers', the triangles'.
void CompareTableArguments() {
    constexpr int n = 1024;
    constexpr double kTwoPi = 6.283185307179586;
    constexpr double kPi = 3.141592653589793;
    uint64_t calls = 0;
    uint64_t doubles = 0;
    uint64_t floats = 0;
    auto compare = [&](double engine, double library) {
        ++calls;
        if (engine != library) ++doubles;
        if (static_cast<float>(engine) != static_cast<float>(library)) ++floats;
    };
    for (int j = 0; j <= n; ++j) {
        const double x = static_cast<double>(j) / n * kTwoPi - kPi;
        compare(ZorvM_Sin(x), std::sin(x));
    }
    for (int k = 0; k < 8; ++k) {
        const int harmonics = 1 << k;
        const double taper = static_cast<double>(3.1415927f) / (2.0 * harmonics);
        for (int h = 1; h <= harmonics; ++h) compare(ZorvM_Cos(taper * (h - 1)), std::cos(taper * (h - 1)));
        for (int j = 0; j <= n; ++j) {
            const double x = static_cast<double>(j) / n * kTwoPi - kPi;
            for (int h = 1; h <= harmonics; h += 2) compare(ZorvM_Cos(h * x), std::cos(h * x));
        }
    }
    std::printf("table arguments: %llu calls, %llu differ as doubles, %llu after rounding to float\n",
                static_cast<unsigned long long>(calls), static_cast<unsigned long long>(doubles),
                static_cast<unsigned long long>(floats));
}

}  // namespace

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("C library variant: GLIBC_TUNABLES=%s\n", tunables != nullptr ? tunables : "(unset)");
    CompareTableArguments();
    for (double fs : {44100.0, 48000.0}) {
        gZorvFront.zvf_FrameRate = fs;
        // Half-lives: the positive floats (every value below 2/fs gives 1.0 on
        // both, the negative ones and -0 among them); NaNs included.
        Report("half-life (x >= 0)", fs, SweepFloats(ZV_SIGNAL_HALF_LIFE, fs, 0x00000000u, 0x7fffffffu, threads));
        Report("filter frequency (all)", fs, SweepFloats(ZV_SIGNAL_FILTER_FREQUENCY, fs, 0x00000000u, 0xffffffffu, threads));
    }
    return 0;
}
