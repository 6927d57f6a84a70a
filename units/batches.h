// Units of one kind computed together, one unit per vector lane. Each unit
// computes exactly the operations it computes alone: a batch reads all its
// inputs before it writes its outputs, so a unit that reads a member of its
// own batch (or itself) sees that unit's last block, as it would if it came
// first in the list. Which units form a batch, and in which order batches
// and units compute, is the plan's (units/planner.h).
//
// A kind with batches describes them in a ZVU_LaneKind (units/unit.h): its
// one-unit compute, its width W and the computes of W units, of 2W (a pair
// of vectors) and of longer runs, as its path has them. gZorvCompute.laneKinds
// holds those of the chosen path.
#pragma once

#include <cstddef>
#include <type_traits>

#include "units/compute.h"
#include "core/process.h"
#include "units/unit.h"

// The roles of a unit in the plan: computed alone, leading a batch (the
// first of its units in list order), or a member (computed by its leader).
enum : uint8_t {
    ZVU_BATCH_ALONE = 0,
    ZVU_BATCH_LEADER = 1,
    ZVU_BATCH_MEMBER = 2,
};

// Counts up on every change a plan depends on (front and back): a
// connection, a start, a stop, the dispatch path.
void ZVU_ChangePlans();

// The lane kind of W-unit computes `lanes` and, where a kind has them,
// 2W-unit computes `pair` (nullptr otherwise). A batch never holds a unit
// that reads the output of another member listed before it, nor two units
// that must keep their order for any other reason: the plan's order
// constraints see to that, so no kind needs a test of its own
// (`readsEarlier`, once one, is taken and ignored).
template <int W, typename ReadsEarlier, typename LanesCompute, typename PairCompute>
constexpr ZVU_LaneKind ZVU_BatchKind(ZorvComputeFunction single, ReadsEarlier /*readsEarlier*/, LanesCompute lanes,
                                     PairCompute pair) {
    static_assert(W >= 2 && 2 * W <= ZVU_MAX_LANES);
    ZVU_BatchCompute pairs = nullptr;
    if constexpr (!std::is_same_v<PairCompute, std::nullptr_t>) pairs = pair;
    return ZVU_LaneKind{single, static_cast<uint8_t>(W), lanes, pairs, nullptr};
}

// Batches of W units only.
template <int W, typename ReadsEarlier, typename LanesCompute>
constexpr ZVU_LaneKind ZVU_BatchKind(ZorvComputeFunction single, ReadsEarlier readsEarlier, LanesCompute lanes) {
    return ZVU_BatchKind<W>(single, readsEarlier, lanes, nullptr);
}
