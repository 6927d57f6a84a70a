// KindLimit/<Kind>/units:N, the limit of Unit/<Kind>/units:N
// (bench_units.cpp) for every kind on every path: the same N units, made and
// started the same way (bench/kind_setup.h), computed by the kind's own
// computes called directly, block after block, with nothing of a tick
// around them: no command drain, no scheduler, no plan preparation or walk,
// no mix conversion. On a path where the kind has lanes (its ZVU_LaneKind
// in gZorvCompute.laneKinds, found by its one-unit compute as the planner
// finds it) the computes are its batch computes over the batches the
// engine's plan formed, with the lane states the plan gave them; elsewhere,
// and for units the plan computes alone, the one-unit compute of each unit.
// The batches are read back from the roles the plan left in the units'
// records and checked against the plan's shape, so the limit computes the
// same batches as the engine's ticks. Items are unit-frames.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "back/back.h"
#include "bench/kind_limit.h"
#include "bench/kind_setup.h"
#include "core/memory.h"
#include "zorv.h"

namespace {
using bench::Limit;
constexpr int kBlocksPerSleep = 2 * ZORV_BLOCKS_PER_TICK;  // what a non-real-time sleep computes

void RunKindLimit(benchmark::State& state, int32_t typeId, int count) {
    Zorv_SetTrace(0);
    Zorv_Initialize();
    Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0);
    const char* failed = bench::StartUnits(typeId, count);
    Zorv_SleepForTicks(0);  // the engine's plan, warm, as Unit/<Kind> computes it
    Limit limit;
    if (failed == nullptr) failed = bench::ReadPlan(limit);
    if (failed == nullptr && static_cast<int>(limit.units.size()) != count) failed = "not every unit is running";
    if (failed != nullptr) {
        state.SkipWithError(failed);
        Zorv_StopEngine();
        return;
    }
    {
        // As the back: no tick runs meanwhile (non-real-time mode computes
        // ticks only in a sleep), and denormals are flushed as in a tick.
        ZorvS_BackScope back;
        ZorvS_DenormalScope flushDenormals;
        bench::ComputeSleep(limit);  // warm
        for (auto _ : state) {
            bench::ComputeSleep(limit);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * count * kBlocksPerSleep * ZORV_BLOCK);
    state.counters["lane_kind"] = limit.laneKind;
    state.counters["width"] = limit.width;
    state.counters["batched"] = static_cast<double>(limit.batched) / count;
    state.counters["calls"] = static_cast<double>(limit.calls.size());
    Zorv_StopEngine();
}

const bool gRegistered = [] {
    for (const bench::KindName& kind : bench::kKindNames) {
        for (int count : {100, 500, 1000}) {
            const std::string name = std::string("KindLimit/") + kind.name + "/units:" + std::to_string(count);
            const auto typeId = static_cast<int32_t>(kind.typeId);
            benchmark::RegisterBenchmark(name.c_str(), [typeId, count](benchmark::State& state) {
                RunKindLimit(state, typeId, count);
            });
        }
    }
    return true;
}();
}  // namespace
