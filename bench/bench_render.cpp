// Offline rendering of one patch three ways, per rendered frame: pulling
// ticks into the caller's buffer (16-bit or single precision), against the
// older route of a stereo recorder filling a sample during non-real-time
// sleeps, read back afterwards.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zorv.h"

namespace {
constexpr int32_t kTicks = 256;
constexpr int32_t kFrames = kTicks * ZORV_FRAMES_PER_TICK;

// Four band-limited sawtooth voices into the line output (and a recorder).
int32_t BuildPatch() {
    Zorv_SetTrace(0);
    Zorv_StartEngine(ZORV_START_NON_REAL_TIME, 44100.0);
    const int32_t out = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
    const int32_t recorder = Zorv_CreateUnit(ZORV_UNIT_RECORDER_SAMPLE_STEREO, 0, 0);
    for (int i = 0; i < 4; ++i) {
        const int32_t saw = Zorv_CreateUnit(ZORV_UNIT_WAVE_BAND_SAWTOOTH, 0, 0);
        Zorv_SetPort(saw, ZORV_PORT_FREQUENCY, 0, 110.0 * (i + 1));
        Zorv_SetPort(saw, ZORV_PORT_AMPLITUDE, 0, 0.2);
        Zorv_ConnectUnits(saw, ZORV_PORT_OUTPUT, 0, out, ZORV_PORT_INPUT, i % 2);
        Zorv_ConnectUnits(saw, ZORV_PORT_OUTPUT, 0, recorder, ZORV_PORT_INPUT, i % 2);
        Zorv_StartUnit(saw);
    }
    Zorv_StartUnit(out);
    return recorder;
}

void BM_RenderTicks(benchmark::State& state) {
    BuildPatch();
    std::vector<int16_t> frames(2 * kFrames);
    for (auto _ : state) {
        Zorv_RenderTicks(kTicks, nullptr, frames.data());
        benchmark::DoNotOptimize(frames.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    Zorv_StopEngine();
}

void BM_RenderTicksFloat(benchmark::State& state) {
    BuildPatch();
    std::vector<float> frames(2 * kFrames);
    for (auto _ : state) {
        Zorv_RenderTicksFloat(kTicks, nullptr, frames.data());
        benchmark::DoNotOptimize(frames.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    Zorv_StopEngine();
}

void BM_RecorderAndSleep(benchmark::State& state) {
    const int32_t recorder = BuildPatch();
    const int32_t sample = Zorv_CreateSample(kFrames, 2);
    Zorv_StartUnit(recorder);
    std::vector<int16_t> frames(2 * kFrames);
    for (auto _ : state) {
        Zorv_QueueData(recorder, ZORV_PORT_DATA_QUEUE, sample, 0, kFrames, 0);
        Zorv_SleepForTicks(kTicks - 2);  // passes of two ticks: kTicks in all
        Zorv_ReadSample(sample, 0, frames.data(), kFrames);
        benchmark::DoNotOptimize(frames.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    Zorv_StopEngine();
}
}  // namespace

BENCHMARK(BM_RenderTicks);
BENCHMARK(BM_RenderTicksFloat);
BENCHMARK(BM_RecorderAndSleep);
