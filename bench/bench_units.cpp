// Cost of computing units inside the engine: N running units of one kind,
// ticks computed through the same path as non-real-time mode. Reported as
// unit-frames per second (items) so kinds and counts compare directly. Inputs
// are unconnected (their set values); a kind that reads data has it: a table
// attached, an envelope or sample queued and looped, a delay line of 0.1 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/kind_setup.h"
#include "zorv.h"

namespace {
using bench::KindName;
using bench::kKindNames;
constexpr int kFramesPerSleep = 128;  // a non-real-time sleep computes two ticks

void StartEngine() {
    Zorv_SetTrace(0);
    Zorv_Initialize();
    Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0);
}

void RunUnits(benchmark::State& state, int32_t typeId, int count) {
    StartEngine();
    if (const char* failed = bench::StartUnits(typeId, count)) {
        state.SkipWithError(failed);
        Zorv_StopEngine();
        return;
    }
    for (auto _ : state) Zorv_SleepForTicks(0);
    state.SetItemsProcessed(state.iterations() * count * kFramesPerSleep);
    Zorv_StopEngine();
}

// One benchmark per registered kind and unit count, named after the kind.
const bool gRegistered = [] {
    for (const KindName& kind : kKindNames) {
        for (int count : {1, 100, 500, 1000}) {
            const std::string name = std::string("Unit/") + kind.name + "/units:" + std::to_string(count);
            const auto typeId = static_cast<int32_t>(kind.typeId);
            benchmark::RegisterBenchmark(name.c_str(), [typeId, count](benchmark::State& state) {
                RunUnits(state, typeId, count);
            });
        }
    }
    return true;
}();

// What a caller pays per timed change, engine not started (commands pile up
// in the FIFO and the posting caller drains it when it is full).
void BM_SetPortAt(benchmark::State& state) {
    Zorv_SetTrace(0);
    Zorv_Initialize();
    const int32_t sine = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
    int32_t tick = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Zorv_SetPortAt(tick++, sine, ZORV_PORT_FREQUENCY, 0, 440.0));
    }
    state.SetItemsProcessed(state.iterations());
    Zorv_Terminate();
}
BENCHMARK(BM_SetPortAt);
}  // namespace
