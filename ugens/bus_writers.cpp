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

constexpr int kWriters = 8;

// Built for AVX2 (which every processor of the vector paths runs), where a
// block is one register; on the baseline it would pass through the stack.
#if defined(__x86_64__)
__attribute__((target("avx2")))
#endif
void WriterBatch(ZorvUnit* const* units) {
    float* target = ZVU_Target(reinterpret_cast<BusWriterUnit*>(units[0])->busOut);
    ZVU_Floats8 sum;
    std::memcpy(&sum, target, sizeof sum);
    for (int k = 0; k < kWriters; ++k) {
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

ZorvNode* WriterRun(ZorvNode* n, ZorvNode* head) {
    return ZVU_RunBatch<kWriters>(n, head, gZorvBack.laneKinds[ZVU_LANE_BUS_WRITER].single, ReadsNoWriter,
                                  WriterBatch);
}

}  // namespace

ZVU_LaneKind ZVU_BusWriterBatchesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    // The scalar and baseline paths keep every compute one unit at a time.
    const bool batches = path == ZVU_SIMD_AVX2 || path == ZVU_SIMD_AVX512;
    return ZVU_LaneKind{single, batches ? &WriterRun : nullptr};
}
