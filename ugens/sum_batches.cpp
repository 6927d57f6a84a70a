// Units that add into a sum and follow one another in a run list or a
// circuit (passing by units their batches computed earlier), computed by one
// call: bus writers, each adding its block into its target, and line
// outputs, each adding its two blocks into the mix. Every unit adds in the
// list's order, exactly as alone, but the running sums stay in registers
// instead of going through memory from one unit to the next. These units
// have no outputs and their inputs never read a sum (inputs read only
// units' outputs), so none of a batch reads what another writes. A batch
// keeps the blocks and sums it reads from block to block
// (units/lane_states.h).
#include "back/back.h"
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
    std::memcpy(&mix[0], gZorvBack.mixLeftBlock, sizeof mix[0]);
    std::memcpy(&mix[1], gZorvBack.mixRightBlock, sizeof mix[1]);
    ZVU_SumFinite(mix, [count, blocks](ZVU_Floats8(&m)[2], auto finite) {
        for (int k = 0; k < count; ++k) {
            ZVU_MixBlock<decltype(finite)::value>(m[0], blocks(k, 0));
            ZVU_MixBlock<decltype(finite)::value>(m[1], blocks(k, 1));
        }
    });
    std::memcpy(gZorvBack.mixLeftBlock, &mix[0], sizeof mix[0]);
    std::memcpy(gZorvBack.mixRightBlock, &mix[1], sizeof mix[1]);
}

template <int W>
ZVU_SUMS_TARGET void LineOutBatch(ZorvUnit* const* units) {
    AddIntoTheMix(W, [units](int k, int channel) {
        return ZVU_Block(reinterpret_cast<LineOutUnit*>(units[k])->input[channel]);
    });
}

bool ReadsNoneOfThem(ZorvUnit*, ZorvUnit* const*, int) { return false; }

// ---- Long runs ---------------------------------------------------------------
// More sums in a row than a batch lists (stage by stage, a bus's writers one
// after another) add in one call too, which keeps the running sum in a
// register over the whole run: the run's units are listed in the leader's
// lane state (units/lane_states.h) under its plan, with the blocks and sums
// they read, gathered again after a port value was applied.

constexpr int kLongestRun = 60;

struct WriterRunState {
    int32_t count;
    bool oneTarget;  // all add into one sum
    ZorvUnit* units[kLongestRun];
    const float* input[kLongestRun];
    float* target[kLongestRun];  // the sums they add into
};

struct LineOutRunState {
    int32_t count;
    ZorvUnit* units[kLongestRun];
    const float* input[kLongestRun][2];  // left, right
};

ZVU_SUMS_TARGET void AddWriterRun(const WriterRunState& run) {
    if (run.oneTarget) {  // every writer of the run adds into one sum
        AddIntoOneSum(run.input, 0, run.count, run.target[0]);
        return;
    }
    AddWriters(run.input, run.target, run.count);
}

ZVU_SUMS_TARGET void AddLineOutRun(const LineOutRunState& run) {
    AddIntoTheMix(run.count, [&run](int k, int channel) { return run.input[k][channel]; });
}

// The state of the run `units[0]` leads (taken when it was planned, so
// never none), its blocks and sums gathered anew when a port value was
// applied since they were.
template <typename Run, typename Gather>
ZVU_ALWAYS_INLINE Run& CurrentRun(ZorvUnit* const* units, Gather gather) {
    ZVU_LaneState* state = units[0]->zvu_LaneState;
    Run& run = *reinterpret_cast<Run*>(state->lanes);
    if (state->epoch != gZorvProcess.laneEpoch) {
        for (int k = 0; k < run.count; ++k) gather(run, k);
        state->epoch = gZorvProcess.laneEpoch;
    }
    return run;
}

ZVU_SUMS_TARGET void WriterRunCompute(ZorvUnit* const* units) {
    AddWriterRun(CurrentRun<WriterRunState>(units, [](WriterRunState& run, int k) {
        auto* self = reinterpret_cast<BusWriterUnit*>(run.units[k]);
        run.input[k] = ZVU_Block(self->input);
        run.target[k] = ZVU_Target(self->busOut);
        run.oneTarget = k == 0 || (run.oneTarget && run.target[k] == run.target[0]);
    }));
}

ZVU_SUMS_TARGET void LineOutRunCompute(ZorvUnit* const* units) {
    AddLineOutRun(CurrentRun<LineOutRunState>(units, [](LineOutRunState& run, int k) {
        auto* self = reinterpret_cast<LineOutUnit*>(run.units[k]);
        run.input[k][0] = ZVU_Block(self->input[0]);
        run.input[k][1] = ZVU_Block(self->input[1]);
    }));
}

// Plans the unit at n as the leader of a run longer than a pair of batches
// when as many follow and a lane state is free, and computes it; otherwise
// plans and computes as a batch.
template <int W, typename Run, typename Batch>
ZorvNode* PlanRun(ZorvNode* n, ZorvNode* head, ZorvComputeFunction single, void (*runCompute)(ZorvUnit* const*),
                  Batch batch) {
    static_assert(sizeof(Run) <= ZVU_LANE_STATE_BYTES);
    ZorvUnit* units[kLongestRun];
    const int found = ZVU_PlanBatch<kLongestRun>(n, head, single, ReadsNoneOfThem, units);
    if (found <= 2 * W) return batch(n, head);
    units[0]->zvu_LaneState = nullptr;  // one of an older plan is free again
    ZVU_LaneState* state = ZVU_LaneStateOf(units[0]);
    if (state == nullptr) return batch(n, head);
    ZVU_LeadBatch(units, found, 1, runCompute, state);  // the run lists its units in its lane state
    Run& run = *reinterpret_cast<Run*>(state->lanes);
    run.count = found;
    for (int k = 0; k < found; ++k) run.units[k] = units[k];
    state->epoch = 0;  // its blocks and sums are gathered at its first compute
    runCompute(units[0]->zvu_Batch);
    return n->next;
}

// Batches: as many as the path's oscillators and filters have lanes, or
// twice as many (as they compute pairs of vectors), so that the sums of
// voices listed one after another, passing by the units their batches
// computed, make whole batches too; runs: more than that.
template <int W>
ZorvNode* WriterRun(ZorvNode* n, ZorvNode* head) {
    const ZorvComputeFunction single = gZorvBack.laneKinds[ZVU_LANE_BUS_WRITER].single;
    return PlanRun<W, WriterRunState>(n, head, single, WriterRunCompute, [single](ZorvNode* m, ZorvNode* h) {
        return ZVU_RunBatchOrPair<W>(m, h, single, ReadsNoneOfThem, WriterBatch<W>, WriterBatch<2 * W>);
    });
}
template <int W>
ZorvNode* LineOutRun(ZorvNode* n, ZorvNode* head) {
    const ZorvComputeFunction single = gZorvBack.laneKinds[ZVU_LANE_LINE_OUT].single;
    return PlanRun<W, LineOutRunState>(n, head, single, LineOutRunCompute, [single](ZorvNode* m, ZorvNode* h) {
        return ZVU_RunBatchOrPair<W>(m, h, single, ReadsNoneOfThem, LineOutBatch<W>, LineOutBatch<2 * W>);
    });
}

}  // namespace

// The scalar and baseline paths keep every compute one unit at a time.
ZVU_LaneKind ZVU_BusWriterBatchesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    return ZVU_LanesOnVectorPaths(path, single, &WriterRun<4>, &WriterRun<8>);
}

ZVU_LaneKind ZVU_LineOutBatchesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    return ZVU_LanesOnVectorPaths(path, single, &LineOutRun<4>, &LineOutRun<8>);
}
