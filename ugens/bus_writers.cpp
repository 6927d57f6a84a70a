// Bus writers that follow one another in a run list or a circuit (passing
// by units their batches computed earlier), computed by one call: each adds
// its block into its target in the list's order, exactly as alone, but the
// running sum of writers with the same target stays in a register instead
// of going through memory from one writer to the next. A writer has no
// output and its input never reads a target (inputs read only units'
// outputs), so no writer of the batch reads what another writes.
#include "back/back.h"
#include "ugens/bus_writer.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"

namespace {

// Built for AVX2 (which every processor of the vector paths runs), where a
// block is one register; on the baseline it would pass through the stack.
template <int W>
#if defined(__x86_64__)
__attribute__((target("avx2")))
#endif
void WriterBatch(ZorvUnit* const* units) {
    float* target = ZVU_Target(reinterpret_cast<BusWriterUnit*>(units[0])->busOut);
    ZVU_Floats8 sum;
    std::memcpy(&sum, target, sizeof sum);
    for (int k = 0; k < W; ++k) {
        auto* self = reinterpret_cast<BusWriterUnit*>(units[k]);
        float* acc = ZVU_Target(self->busOut);
        if (acc != target) {
            std::memcpy(target, &sum, sizeof sum);
            target = acc;
            std::memcpy(&sum, target, sizeof sum);
        }
        ZVU_AddBlock(sum, ZVU_Block(self->input));
    }
    std::memcpy(target, &sum, sizeof sum);
}

bool ReadsNoWriter(ZorvUnit*, ZorvUnit* const*, int) { return false; }

// As many writers as the path's oscillators and filters have lanes (or twice
// as many, as they compute pairs of vectors), so that
// the writers of voices listed one after another, passing by the units their
// batches computed, make whole batches too.
template <int W>
ZorvNode* WriterRun(ZorvNode* n, ZorvNode* head) {
    return ZVU_RunBatchOrPair<W>(n, head, gZorvBack.laneKinds[ZVU_LANE_BUS_WRITER].single, ReadsNoWriter,
                                 WriterBatch<W>, WriterBatch<2 * W>);
}

}  // namespace

ZVU_LaneKind ZVU_BusWriterBatchesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    // The scalar and baseline paths keep every compute one unit at a time.
    switch (path) {
    case ZVU_SIMD_AVX2: return ZVU_LaneKind{single, &WriterRun<4>};
    case ZVU_SIMD_AVX512: return ZVU_LaneKind{single, &WriterRun<8>};
    default: return ZVU_LaneKind{single, nullptr};
    }
}
