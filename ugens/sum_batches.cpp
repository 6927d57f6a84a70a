// Units that add into a sum and follow one another in a run list or a
// circuit (passing by units their batches computed earlier), computed by one
// call: bus writers, each adding its block into its target, and line
// outputs, each adding its two blocks into the mix. Every unit adds in the
// list's order, exactly as alone, but the running sums stay in registers
// instead of going through memory from one unit to the next. These units
// have no outputs and their inputs never read a sum (inputs read only
// units' outputs), so none of a batch reads what another writes.
#include "back/back.h"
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

template <int W>
ZVU_SUMS_TARGET inline __attribute__((always_inline)) void AddWriters(const float* const* input, float* const* target) {
    float* at = target[0];
    ZVU_Floats8 sum;
    std::memcpy(&sum, at, sizeof sum);
    for (int k = 0; k < W; ++k) {
        if (target[k] != at) {
            std::memcpy(at, &sum, sizeof sum);
            at = target[k];
            std::memcpy(&sum, at, sizeof sum);
        }
        ZVU_AddBlock(sum, input[k]);
    }
    std::memcpy(at, &sum, sizeof sum);
}

template <int W>
ZVU_SUMS_TARGET void WriterBatch(ZorvUnit* const* units) {
    if (const WritersKept<W>* kept = ZVU_KeptLanes<WritersKept<W>>(units[0])) {
        AddWriters<W>(kept->input, kept->target);
        return;
    }
    WritersKept<W> now;
    for (int k = 0; k < W; ++k) {
        auto* self = reinterpret_cast<BusWriterUnit*>(units[k]);
        now.input[k] = ZVU_Block(self->input);
        now.target[k] = ZVU_Target(self->busOut);
    }
    if (WritersKept<W>* kept = ZVU_KeepLanes<WritersKept<W>>(units[0])) *kept = now;
    AddWriters<W>(now.input, now.target);
}

template <int W>
ZVU_SUMS_TARGET void LineOutBatch(ZorvUnit* const* units) {
    ZVU_Floats8 left;
    ZVU_Floats8 right;
    std::memcpy(&left, gZorvBack.mixLeftBlock, sizeof left);
    std::memcpy(&right, gZorvBack.mixRightBlock, sizeof right);
    for (int k = 0; k < W; ++k) {
        auto* self = reinterpret_cast<LineOutUnit*>(units[k]);
        ZVU_MixBlock(left, ZVU_Block(self->input[0]));
        ZVU_MixBlock(right, ZVU_Block(self->input[1]));
    }
    std::memcpy(gZorvBack.mixLeftBlock, &left, sizeof left);
    std::memcpy(gZorvBack.mixRightBlock, &right, sizeof right);
}

bool ReadsNoneOfThem(ZorvUnit*, ZorvUnit* const*, int) { return false; }

// As many as the path's oscillators and filters have lanes, or twice as
// many (as they compute pairs of vectors), so that the sums of voices listed
// one after another, passing by the units their batches computed, make whole
// batches too.
template <int W>
ZorvNode* WriterRun(ZorvNode* n, ZorvNode* head) {
    return ZVU_RunBatchOrPair<W>(n, head, gZorvBack.laneKinds[ZVU_LANE_BUS_WRITER].single, ReadsNoneOfThem,
                                 WriterBatch<W>, WriterBatch<2 * W>);
}
template <int W>
ZorvNode* LineOutRun(ZorvNode* n, ZorvNode* head) {
    return ZVU_RunBatchOrPair<W>(n, head, gZorvBack.laneKinds[ZVU_LANE_LINE_OUT].single, ReadsNoneOfThem,
                                 LineOutBatch<W>, LineOutBatch<2 * W>);
}

}  // namespace

// The scalar and baseline paths keep every compute one unit at a time.
ZVU_LaneKind ZVU_BusWriterBatchesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    return ZVU_LanesOnVectorPaths(path, single, &WriterRun<4>, &WriterRun<8>);
}

ZVU_LaneKind ZVU_LineOutBatchesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    return ZVU_LanesOnVectorPaths(path, single, &LineOutRun<4>, &LineOutRun<8>);
}
