// The limit: the sine oscillator's arithmetic over 1000 phases in a tight
// loop, with no engine around it (no run lists, no ports, no ticks), built
// with the same flags. Engine cost / this cost is the engine's overhead.
#include <benchmark/benchmark.h>

#include <vector>

#include "ugens/phase.h"

namespace {
constexpr int kUnits = 1000;
constexpr int kFrames = 8;
constexpr int kBlocksPerSleep = 16;  // two ticks, as one non-real-time sleep computes

void BM_SineLimit(benchmark::State& state) {
    std::vector<float> phases(kUnits, 0.0f);
    std::vector<float> outputs(static_cast<size_t>(kUnits) * kFrames, 0.0f);
    const float frequency[kFrames] = {440, 440, 440, 440, 440, 440, 440, 440};
    const float amplitude[kFrames] = {0.999969482421875f, 0.999969482421875f, 0.999969482421875f,
                                      0.999969482421875f, 0.999969482421875f, 0.999969482421875f,
                                      0.999969482421875f, 0.999969482421875f};
    const double twoOverRate = static_cast<float>(2.0 / 44100.0);
    for (auto _ : state) {
        for (int block = 0; block < kBlocksPerSleep; ++block) {
            for (int u = 0; u < kUnits; ++u) {
                double phase = phases[u];
                float* out = &outputs[static_cast<size_t>(u) * kFrames];
                for (int i = 0; i < kFrames; ++i) {
                    ZVU_StepPhase(phase, twoOverRate, frequency[i]);
                    out[i] = static_cast<float>(ZVU_SinePi(phase) * amplitude[i]);
                }
                phases[u] = static_cast<float>(phase);
            }
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kUnits * kBlocksPerSleep * kFrames);
}
BENCHMARK(BM_SineLimit);
}  // namespace
