// Batches of the table lookups, whose frames have no vector form here (their
// reads are scattered): 8 or 16 units that follow one another computed by
// one call, each by its own one-unit compute, in the batch's order. Each
// unit computes exactly as alone, so such a batch may take any units of its
// kind; what it saves is the per-unit cost of a pass (one visit and one
// planned call a unit). The same batches were measured no faster for the
// interpolated noise (1.21 against 1.16 ns a unit-frame), the Schmitt
// trigger and the parabolic arch (within 4 %), whose computes cost more:
// they have lanes of their own (ugens/oscillators_vector.cpp,
// ugens/recursive_vector.cpp).
#include "units/compute.h"
#include "ugens/block_lanes.h"
#include "ugens/families.h"
#include "ugens/vector_computes.h"

namespace {

template <int Index, int Count>
void CallBatch(ZorvUnit* const* units) {
    const ZorvComputeFunction single = gZorvCompute.laneKinds[Index].single;
    for (int k = 0; k < Count; ++k) single(units[k]);
}

template <int Index>
ZVU_LaneKind CallRun() {
    return ZVU_BatchKind<ZVU_BLOCK_BATCH>(nullptr, nullptr, CallBatch<Index, ZVU_BLOCK_BATCH>,
                                          CallBatch<Index, 2 * ZVU_BLOCK_BATCH>);
}

// The same batches on both vector paths: they contain no vector code.
template <int Index>
void SelectCallBatches(ZVU_SimdPath path, const ZorvUnitClass& cls) {
    gZorvCompute.laneKinds[Index] = ZVU_LanesOnVectorPaths(path, cls.zvc_Compute, &CallRun<Index>, &CallRun<Index>);
}

// The wave tables' batches step their units' phases side by side
// (ugens/oscillators.cpp), the same on both vector paths.
ZVU_LaneKind WaveTableRun() {
    return ZVU_BatchKind<ZVU_BLOCK_BATCH>(nullptr, nullptr, ZVU_WaveTableBatch8, ZVU_WaveTableBatch16);
}

}  // namespace

void ZVU_SelectCallBatches(ZVU_SimdPath path) {
    gZorvCompute.laneKinds[ZVU_LANE_WAVE_TABLE] =
        ZVU_LanesOnVectorPaths(path, gZorvClassWaveTable.zvc_Compute, &WaveTableRun, &WaveTableRun);
    SelectCallBatches<ZVU_LANE_TABLE_LOOKUP>(path, gZorvClassTableLookup);
}
