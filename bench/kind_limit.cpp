// The limit of N running units of one kind (bench/kind_limit.h).
#include "bench/kind_limit.h"

#include "back/back.h"
#include "core/process.h"
#include "units/batches.h"
#include "units/planner.h"

namespace bench {

// Matches on the compute function's address, so a unit running any other function gets -1. Table
// entries without a width or lanes are passed over, and the first match wins.
int LaneKindOf(const ZorvUnit* unit) {
    for (int k = 0; k < ZVU_LANE_KINDS; ++k) {
        const ZVU_LaneKind& kind = gZorvCompute.laneKinds[k];
        if (kind.width > 0 && kind.lanes != nullptr && unit->zvu_Compute == kind.single) return k;
    }
    return -1;
}

// The planner's rule (units/planner.cpp, PlanBatch and ReformBatch).
ZVU_BatchCompute BatchComputeFor(const ZVU_LaneKind& kind, int size) {
    // The size above which a run takes over. With width 4 and pairs, it is 8: size 4 takes lanes,
    // 8 takes pairs, 9 up to ZVU_LONGEST_RUN takes runs. Without pairs it is 4, so 8 goes to runs
    // if the kind has them.
    const int pair = kind.pairs != nullptr ? 2 * kind.width : kind.width;
    if (kind.runs != nullptr && size > pair && size <= ZVU_LONGEST_RUN) return kind.runs;
    if (kind.pairs != nullptr && size == 2 * kind.width) return kind.pairs;
    if (size == kind.width) return kind.lanes;
    return nullptr;
}

// Flattens the run lists first, then cuts that array into calls using each priority's unit count.
// It appends, so pass a fresh Limit; after an error the Limit is left partly filled.
const char* ReadPlan(Limit& limit) {
    for (int priority = ZORV_PRIORITIES - 1; priority >= 0; --priority) {
        ZorvNode* list = &gZorvCompute.runLists[priority];
        for (ZorvNode* n = list->next; n != list; n = n->next) {
            ZorvUnit* unit = ZVU_FromLink(n);
            if (unit->zvu_IsCircuit != 0) return "a circuit in the run list";
            limit.units.push_back(unit);
        }
    }
    // Each call covers at least one unit, so this is enough room. From here on units must not
    // grow, because the calls keep pointers into its storage.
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
            // A role counts only if it was written in the current pass; a unit with an older
            // generation, or in a list run in list order, becomes a single call.
            const bool planned = !shape.listOrder && unit->zvu_PlanGeneration == gZorvProcess.passGeneration;
            if (planned && unit->zvu_BatchRole == ZVU_BATCH_MEMBER) return "a batch member without its leader";
            const int size = planned && unit->zvu_BatchRole == ZVU_BATCH_LEADER ? unit->zvu_BatchSize : 1;
            if (size > 1) {
                const int k = LaneKindOf(unit);
                if (k < 0) return "a batch of a kind without lanes";
                const ZVU_LaneKind& kind = gZorvCompute.laneKinds[k];
                const ZVU_BatchCompute batch = BatchComputeFor(kind, size);
                // The bound on listEnd also keeps the member loop below inside this priority's
                // units.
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
            // Steps over the members with their leader, so a member met at the top of the loop
            // belongs to no batch read here.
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
        if (limit.laneKind >= 0) limit.width = gZorvCompute.laneKinds[limit.laneKind].width;
    }
    return nullptr;
}

void ComputeSleep(const Limit& limit) {
    // The offset wraps after one tick's blocks, so the second tick reuses the same buffers from
    // their start.
    for (int block = 0; block < 2 * ZORV_BLOCKS_PER_TICK; ++block) {
        const int at = (block % ZORV_BLOCKS_PER_TICK) * ZORV_BLOCK;
        if (at == 0) {
            for (int i = 0; i < ZORV_TICK_FRAMES; ++i) gZorvBack.mixLeft[i] = gZorvBack.mixRight[i] = 0.0f;
        }
        // The computes receive only units, so the current block reaches them through these shared
        // pointers, which must be set before the calls.
        gZorvCompute.mixLeftBlock = gZorvBack.mixLeft + at;
        gZorvCompute.mixRightBlock = gZorvBack.mixRight + at;
        gZorvCompute.inputLeftBlock = gZorvBack.inputLeft + at;
        gZorvCompute.inputRightBlock = gZorvBack.inputRight + at;
        for (const Call& call : limit.calls) {
            // ReadPlan sets exactly one of the two functions. No size is passed along with the
            // units.
            if (call.batch != nullptr) {
                call.batch(call.units);
            } else {
                call.single(call.units[0]);
            }
        }
    }
}

}  // namespace bench
