// KindLimit/<Kind>/units:N, the limit of Unit/<Kind>/units:N
// (bench_units.cpp) for every kind on every path: the same N units, made and
// started the same way (bench/kind_setup.h), computed by the kind's own
// computes called directly, block after block, with nothing of a tick
// around them: no command drain, no scheduler, no plan preparation or walk,
// no mix conversion. On a path where the kind has lanes (its ZVU_LaneKind
// in gZorvBack.laneKinds, found by its one-unit compute as the planner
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
#include "bench/kind_setup.h"
#include "core/memory.h"
#include "core/process.h"
#include "units/batches.h"
#include "units/planner.h"
#include "zorv.h"

namespace {
constexpr int kBlocksPerSleep = 2 * ZORV_BLOCKS_PER_TICK;  // what a non-real-time sleep computes

// One call of the limit: a batch compute over units side by side in the
// plan's order, or one unit's compute.
struct Call {
    ZVU_BatchCompute batch;
    ZorvComputeFunction single;
    ZorvUnit* const* units;  // into Limit::units
};

// What the limit computes, and what it found.
struct Limit {
    std::vector<ZorvUnit*> units;  // every running unit, in list order, priorities from the highest
    std::vector<Call> calls;
    int laneKind = -1;  // the registered lane kind of the units, -1: none on this path
    int width = 0;
    int batched = 0;  // units computed in batches
};

// The lane kind whose one-unit compute the unit computes with (as the
// planner recognises a kind), or -1.
int LaneKindOf(const ZorvUnit* unit) {
    for (int k = 0; k < ZVU_LANE_KINDS; ++k) {
        const ZVU_LaneKind& kind = gZorvBack.laneKinds[k];
        if (kind.width > 0 && kind.lanes != nullptr && unit->zvu_Compute == kind.single) return k;
    }
    return -1;
}

// The compute the planner gives a batch of `size` units of the kind: a run
// beyond a pair where the kind has runs, a pair, or W units; nullptr for a
// size the kind has no batch of.
ZVU_BatchCompute BatchComputeFor(const ZVU_LaneKind& kind, int size) {
    const int pair = kind.pairs != nullptr ? 2 * kind.width : kind.width;
    if (kind.runs != nullptr && size > pair && size <= ZVU_LONGEST_RUN) return kind.runs;
    if (kind.pairs != nullptr && size == 2 * kind.width) return kind.pairs;
    if (size == kind.width) return kind.lanes;
    return nullptr;
}

// The plan's steps, read from the roles it left in the running units'
// records; nullptr, or what does not add up.
const char* ReadPlan(Limit& limit) {
    for (int priority = ZORV_PRIORITIES - 1; priority >= 0; --priority) {
        ZorvNode* list = &gZorvBack.runLists[priority];
        for (ZorvNode* n = list->next; n != list; n = n->next) {
            ZorvUnit* unit = ZVU_FromLink(n);
            if (unit->zvu_IsCircuit != 0) return "a circuit in the run list";
            limit.units.push_back(unit);
        }
    }
    limit.calls.reserve(limit.units.size());
    const int32_t count = static_cast<int32_t>(limit.units.size());
    int32_t listStart = 0;
    for (int priority = ZORV_PRIORITIES - 1; priority >= 0; --priority) {
        const ZVU_PlanShape shape = ZVU_PlanShapeOf(priority);
        const int32_t listEnd = listStart + shape.units;
        if (listEnd > count) return "the plan holds more units than the run lists";
        int32_t steps = 0, batches = 0, batched = 0;
        for (int32_t i = listStart; i < listEnd;) {
            ZorvUnit* unit = limit.units[i];
            const bool planned = !shape.listOrder && unit->zvu_PlanGeneration == gZorvProcess.passGeneration;
            if (planned && unit->zvu_BatchRole == ZVU_BATCH_MEMBER) return "a batch member without its leader";
            const int size = planned && unit->zvu_BatchRole == ZVU_BATCH_LEADER ? unit->zvu_BatchSize : 1;
            if (size > 1) {
                const int k = LaneKindOf(unit);
                if (k < 0) return "a batch of a kind without lanes";
                const ZVU_LaneKind& kind = gZorvBack.laneKinds[k];
                const ZVU_BatchCompute batch = BatchComputeFor(kind, size);
                if (batch == nullptr || i + size > listEnd) return "a batch the kind does not make";
                for (int m = 1; m < size; ++m) {
                    const ZorvUnit* member = limit.units[i + m];
                    if (member->zvu_BatchRole != ZVU_BATCH_MEMBER || member->zvu_Compute != unit->zvu_Compute) {
                        return "a batch not side by side in list order";
                    }
                }
                limit.calls.push_back(Call{batch, nullptr, &limit.units[i]});
                batches += 1;
                batched += size;
            } else {
                limit.calls.push_back(Call{nullptr, unit->zvu_Compute, &limit.units[i]});
            }
            steps += 1;
            i += size;
        }
        if (!shape.listOrder && (steps != shape.steps || batches != shape.batches || batched != shape.batched)) {
            return "the batches read differ from the plan's shape";
        }
        limit.batched += batched;
        listStart = listEnd;
    }
    if (listStart != count) return "the run lists hold units the plan does not";
    if (count > 0) {
        limit.laneKind = LaneKindOf(limit.units[0]);
        if (limit.laneKind >= 0) limit.width = gZorvBack.laneKinds[limit.laneKind].width;
    }
    return nullptr;
}

// The blocks of one non-real-time sleep, each with the block of the mix and
// of the line input its units read and add into, the mix cleared at each
// tick as a tick clears it.
void ComputeSleep(const Limit& limit) {
    for (int block = 0; block < kBlocksPerSleep; ++block) {
        const int at = (block % ZORV_BLOCKS_PER_TICK) * ZORV_BLOCK;
        if (at == 0) {
            for (int i = 0; i < ZORV_TICK_FRAMES; ++i) gZorvBack.mixLeft[i] = gZorvBack.mixRight[i] = 0.0f;
        }
        gZorvBack.mixLeftBlock = gZorvBack.mixLeft + at;
        gZorvBack.mixRightBlock = gZorvBack.mixRight + at;
        gZorvBack.inputLeftBlock = gZorvBack.inputLeft + at;
        gZorvBack.inputRightBlock = gZorvBack.inputRight + at;
        for (const Call& call : limit.calls) {
            if (call.batch != nullptr) {
                call.batch(call.units);
            } else {
                call.single(call.units[0]);
            }
        }
    }
}

void RunKindLimit(benchmark::State& state, int32_t typeId, int count) {
    Zorv_SetTrace(0);
    Zorv_Initialize();
    Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0);
    const char* failed = bench::StartUnits(typeId, count);
    Zorv_SleepForTicks(0);  // the engine's plan, warm, as Unit/<Kind> computes it
    Limit limit;
    if (failed == nullptr) failed = ReadPlan(limit);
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
        ComputeSleep(limit);  // warm
        for (auto _ : state) {
            ComputeSleep(limit);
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
        for (int count : {100, 1000}) {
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
