// The limit of N running units of one kind: the kind's own computes called
// directly over the batches the engine's plan formed, block after block,
// with nothing of a tick around them (bench_kind_limits.cpp times it,
// tests/bench/test_kind_limit.cpp checks it computes what the ticks do).
// Back only: called where no tick runs (a started non-real-time engine
// outside its sleeps), after a sleep has planned the run lists.
#pragma once

#include <vector>

#include "units/unit.h"

namespace bench {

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
    int laneKind = -1;  // the registered lane kind of the first unit; -1: none on this path
    int width = 0;
    int batched = 0;  // units computed in batches
};

// The lane kind whose one-unit compute the unit computes with (as the
// planner recognises a kind), or -1.
int LaneKindOf(const ZorvUnit* unit);

// The compute the planner gives a batch of `size` units of the kind: a run
// beyond a pair where the kind has runs, a pair, or W units; nullptr for a
// size the kind has no batch of.
ZVU_BatchCompute BatchComputeFor(const ZVU_LaneKind& kind, int size);

// The plan's steps, read from the roles it left in the running units'
// records and checked against its shape; nullptr, or what does not add up.
const char* ReadPlan(Limit& limit);

// The blocks of one non-real-time sleep (two ticks), each with the block of
// the mix and of the line input its units read and add into, the mix
// cleared at each tick as a tick clears it. Call inside a back scope and a
// denormal scope, as a tick runs.
void ComputeSleep(const Limit& limit);

}  // namespace bench
