// Units that add into a sum, computed by one call: bus writers, each adding
// its block into its target, and line outputs, each adding its two blocks
// into the mix. Every unit adds in the list's order (a batch lists its units
// in that order), exactly as alone, but the running sums stay in registers
// instead of going through memory from one unit to the next. These units
// have no outputs and their inputs never read a sum (inputs read only
// units' outputs), so none of a batch reads what another writes. A batch
// keeps the blocks and sums it reads from block to block
// (units/lane_states.h).
#include "units/compute.h"
#include "ugens/lanes.h"
#include "ugens/sum_units.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"
#include "units/lane_states.h"

namespace {

// Built for AVX2 (which every processor of the vector paths runs), where a
// block is one register; on the baseline it would pass through the stack.
#if defined(__x86_64__)
#define ZVU_SUMS_TARGET __attribute__((target("avx2")))
#else
#define ZVU_SUMS_TARGET
#endif

// What a batch of bus writers keeps from block to block
// (units/lane_states.h): the blocks its inputs read and the sums they add
// into (both change only with the plan).
template <int W>
struct WritersKept {
    const float* input[W];
    float* target[W];
};

// Adds the blocks of writers [first, end), which add into one sum, into it
// (each frame that is not finite as 0).
ZVU_SUMS_TARGET ZVU_ALWAYS_INLINE void AddIntoOneSum(const float* const* input, int first, int end, float* at) {
    ZVU_Floats8 sum[1];
    std::memcpy(sum, at, sizeof sum);
    ZVU_SumFinite(sum, [input, first, end](ZVU_Floats8(&s)[1], auto finite) {
        for (int k = first; k < end; ++k) ZVU_AddBlock<decltype(finite)::value>(s[0], input[k]);
    });
    std::memcpy(at, sum, sizeof sum);
}

// Writers in their order, each run of them that adds into one sum at once.
ZVU_SUMS_TARGET ZVU_ALWAYS_INLINE void AddWriters(const float* const* input, float* const* target, int count) {
    for (int first = 0; first < count;) {
        int end = first + 1;
        while (end < count && target[end] == target[first]) ++end;
        AddIntoOneSum(input, first, end, target[first]);
        first = end;
    }
}

template <int W>
ZVU_SUMS_TARGET void WriterBatch(ZorvUnit* const* units) {
    if (const WritersKept<W>* kept = ZVU_KeptLanes<WritersKept<W>>(units[0])) {
        AddWriters(kept->input, kept->target, W);
        return;
    }
    WritersKept<W> now;
    for (int k = 0; k < W; ++k) {
        auto* self = reinterpret_cast<BusWriterUnit*>(units[k]);
        now.input[k] = ZVU_Block(self->input);
        now.target[k] = ZVU_Target(self->busOut);
    }
    if (WritersKept<W>* kept = ZVU_KeepLanes<WritersKept<W>>(units[0])) *kept = now;
    AddWriters(now.input, now.target, W);
}

// Adds the line outputs' blocks into the current block of the mix (each
// frame that is not finite as 0).
template <typename Blocks>
ZVU_SUMS_TARGET ZVU_ALWAYS_INLINE void AddIntoTheMix(int count, Blocks blocks) {
    ZVU_Floats8 mix[2];
    std::memcpy(&mix[0], gZorvCompute.mixLeftBlock, sizeof mix[0]);
    std::memcpy(&mix[1], gZorvCompute.mixRightBlock, sizeof mix[1]);
    ZVU_SumFinite(mix, [count, blocks](ZVU_Floats8(&m)[2], auto finite) {
        for (int k = 0; k < count; ++k) {
            ZVU_MixBlock<decltype(finite)::value>(m[0], blocks(k, 0));
            ZVU_MixBlock<decltype(finite)::value>(m[1], blocks(k, 1));
        }
    });
    std::memcpy(gZorvCompute.mixLeftBlock, &mix[0], sizeof mix[0]);
    std::memcpy(gZorvCompute.mixRightBlock, &mix[1], sizeof mix[1]);
}

template <int W>
ZVU_SUMS_TARGET void LineOutBatch(ZorvUnit* const* units) {
    AddIntoTheMix(W, [units](int k, int channel) {
        return ZVU_Block(reinterpret_cast<LineOutUnit*>(units[k])->input[channel]);
    });
}

// ---- Long runs ---------------------------------------------------------------
// More sums in a row than a pair of batches (a bus's writers, stage by
// stage or voice by voice) add in one call too, which keeps the running sum
// in a register over the whole run: the leader's zvu_BatchSize counts the
// run's units, and its lane state (units/lane_states.h), which the plan
// always gives it, keeps the blocks and sums they read, gathered again after
// a port value was applied.

// A run's writers grouped by the sum they add into, each group in the run's
// order: the sums are apart, and nothing reads one while the run adds, so
// each sum gets its writers' blocks in the order it gets them unit by unit,
// while it stays in a register through its group (writers that alternate
// between two buses, a voice's left and right, would otherwise take it
// through memory at every unit).
struct WriterRunState {
    int32_t groups;
    int32_t end[ZVU_LONGEST_RUN];    // of each group in `input`
    float* target[ZVU_LONGEST_RUN];  // the sum each group adds into
    const float* input[ZVU_LONGEST_RUN];
};

struct LineOutRunState {
    const float* input[ZVU_LONGEST_RUN][2];  // left, right
};

ZVU_SUMS_TARGET void AddWriterRun(const WriterRunState& run) {
    for (int g = 0, first = 0; g < run.groups; first = run.end[g], ++g) {
        AddIntoOneSum(run.input, first, run.end[g], run.target[g]);
    }
}

ZVU_SUMS_TARGET void AddLineOutRun(const LineOutRunState& run, int count) {
    AddIntoTheMix(count, [&run](int k, int channel) { return run.input[k][channel]; });
}

// The state of the run `units[0]` leads, its blocks and sums gathered anew
// when a port value was applied since they were (or at its first block).
template <typename Run, typename Gather>
ZVU_ALWAYS_INLINE Run& CurrentRun(ZorvUnit* const* units, int count, Gather gather) {
    static_assert(sizeof(Run) <= ZVU_LANE_STATE_BYTES);
    ZVU_LaneState* state = units[0]->zvu_LaneState;
    Run& run = *reinterpret_cast<Run*>(state->lanes);
    if (state->epoch != gZorvProcess.laneEpoch) {
        for (int k = 0; k < count; ++k) gather(run, k, units[k]);
        state->epoch = gZorvProcess.laneEpoch;
    }
    return run;
}

// Groups the run's writers by their sums, keeping their order within each.
void GatherWriterRun(WriterRunState& run, ZorvUnit* const* units, int count) {
    float* target[ZVU_LONGEST_RUN];
    int32_t group[ZVU_LONGEST_RUN];
    run.groups = 0;
    for (int k = 0; k < count; ++k) {
        target[k] = ZVU_Target(reinterpret_cast<BusWriterUnit*>(units[k])->busOut);
        int g = 0;
        while (g < run.groups && run.target[g] != target[k]) ++g;
        if (g == run.groups) {
            run.target[g] = target[k];
            run.end[g] = 0;
            ++run.groups;
        }
        group[k] = g;
        ++run.end[g];  // counts, for now
    }
    for (int g = 1; g < run.groups; ++g) run.end[g] += run.end[g - 1];
    int32_t next[ZVU_LONGEST_RUN];
    for (int g = 0; g < run.groups; ++g) next[g] = g == 0 ? 0 : run.end[g - 1];
    for (int k = 0; k < count; ++k) {
        run.input[next[group[k]]++] = ZVU_Block(reinterpret_cast<BusWriterUnit*>(units[k])->input);
    }
}

ZVU_SUMS_TARGET void WriterRun(ZorvUnit* const* units) {
    static_assert(sizeof(WriterRunState) <= ZVU_LANE_STATE_BYTES);
    const int count = units[0]->zvu_BatchSize;
    ZVU_LaneState* state = units[0]->zvu_LaneState;
    auto& run = *reinterpret_cast<WriterRunState*>(state->lanes);
    if (state->epoch != gZorvProcess.laneEpoch) {
        GatherWriterRun(run, units, count);
        state->epoch = gZorvProcess.laneEpoch;
    }
    AddWriterRun(run);
}

ZVU_SUMS_TARGET void LineOutRun(ZorvUnit* const* units) {
    const int count = units[0]->zvu_BatchSize;
    AddLineOutRun(CurrentRun<LineOutRunState>(units, count,
                                              [](LineOutRunState& run, int k, ZorvUnit* unit) {
                                                  auto* self = reinterpret_cast<LineOutUnit*>(unit);
                                                  run.input[k][0] = ZVU_Block(self->input[0]);
                                                  run.input[k][1] = ZVU_Block(self->input[1]);
                                              }),
                  count);
}

// Batches as wide as the path's oscillators and filters, or twice as wide
// (as those compute pairs of vectors), and runs longer than that.
template <int W>
ZVU_LaneKind WriterKind() {
    ZVU_LaneKind kind = ZVU_BatchKind<W>(nullptr, nullptr, WriterBatch<W>, WriterBatch<2 * W>);
    kind.runs = WriterRun;
    return kind;
}
template <int W>
ZVU_LaneKind LineOutKind() {
    ZVU_LaneKind kind = ZVU_BatchKind<W>(nullptr, nullptr, LineOutBatch<W>, LineOutBatch<2 * W>);
    kind.runs = LineOutRun;
    return kind;
}

}  // namespace

// The scalar and baseline paths keep every compute one unit at a time.
ZVU_LaneKind ZVU_BusWriterBatchesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    return ZVU_LanesOnVectorPaths(path, single, &WriterKind<4>, &WriterKind<8>);
}

ZVU_LaneKind ZVU_LineOutBatchesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    return ZVU_LanesOnVectorPaths(path, single, &LineOutKind<4>, &LineOutKind<8>);
}
