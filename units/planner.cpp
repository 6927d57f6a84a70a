// The plan of the run lists (units/planner.h): flattening, the order
// constraints, the list scheduling, and running a plan. Back only, except
// ZVU_InitPlans; nothing here allocates.
#include "units/planner.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "units/compute.h"
#include "core/process.h"
#include "units/batches.h"
#include "units/lane_states.h"

namespace {

constexpr int32_t kNone = -1;
constexpr int kSingles = ZVU_LANE_KINDS;  // the queue of ready units without lanes
constexpr int kQueues = ZVU_LANE_KINDS + 1;
constexpr int kDeepest = 64;              // circuits within circuits
constexpr uint32_t kStrict = 0x80000000u; // an edge the two ends never share a batch over
constexpr uint32_t kIndex = 0x7FFFFFFFu;
constexpr int32_t kOutputSlots = 2 * ZVU_PLAN_OUTPUTS;  // at most half full
constexpr int32_t kSumSlots = 2 * ZVU_PLAN_SUMS;
static_assert((kOutputSlots & (kOutputSlots - 1)) == 0 && (kSumSlots & (kSumSlots - 1)) == 0);

enum : uint8_t { kWaiting = 0, kQueued = 1, kDone = 2 };

struct PlanStep {
    ZVU_BatchCompute batch;  // none: the unit computes alone
    int32_t first;           // its units in Plan::units
};

struct Plan {
    uint64_t generation;  // the plan generation it was made for (0: none yet)
    int32_t firstStep[ZORV_PRIORITIES];
    int32_t steps[ZORV_PRIORITIES];
    int32_t firstUnit[ZORV_PRIORITIES];
    int32_t units[ZORV_PRIORITIES];
    bool listOrder[ZORV_PRIORITIES];
    int32_t unitCount;
    int32_t stepCount;
    ZorvUnit* unit[ZVU_PLAN_UNITS];
    PlanStep step[ZVU_PLAN_UNITS];
};

struct OutputSlot {
    const float* block;
    int32_t unit;
    uint32_t stamp;
};

// The last unit so far that touched a shared thing, and whether it adds.
struct SumSlot {
    const void* key;
    int32_t last;
    uint32_t stamp;
    bool adds;
};

// What planning one run list works in; made again for every list.
struct Work {
    uint32_t stamp;  // marks this list's output and sum slots
    uint32_t batchStamp;
    int32_t count;
    int32_t edges;
    int32_t outputs;
    int32_t sums;
    int32_t lastBarrier;
    int32_t lastDataWriter;  // the last unit that wrote queued data
    int32_t head[kQueues], tail[kQueues], queued[kQueues];
    ZorvUnit* unit[ZVU_PLAN_UNITS];
    int8_t kind[ZVU_PLAN_UNITS];
    uint8_t state[ZVU_PLAN_UNITS];
    int32_t pending[ZVU_PLAN_UNITS];  // constraints from units not yet computed
    int32_t next[ZVU_PLAN_UNITS];     // in its ready queue
    int32_t firstEdge[ZVU_PLAN_UNITS + 1];
    uint32_t seen[ZVU_PLAN_UNITS];    // batch forming: the batch that counted in `soft`
    int32_t soft[ZVU_PLAN_UNITS];
    bool blocked[ZVU_PLAN_UNITS];
    int32_t batch[2 * ZVU_LONGEST_RUN];  // a run, and what would join it after
    int32_t from[ZVU_PLAN_EDGES];
    uint32_t to[ZVU_PLAN_EDGES];      // with kStrict
    uint32_t successor[ZVU_PLAN_EDGES];
    OutputSlot output[kOutputSlots];
    SumSlot sum[kSumSlots];
};

Plan gPlan;
Work gWork;

// Keys of the shared things that are no part of a record.
const char kMixKey = 0;
const char kRandomKey = 0;

uint32_t Hash(const void* key) {
    const auto at = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
    return static_cast<uint32_t>((at * 0x9E3779B97F4A7C15ull) >> 32);
}

// ---- Flattening -----------------------------------------------------------------

int8_t LaneKindOf(const ZorvUnit* unit) {
    for (int k = 0; k < ZVU_LANE_KINDS; ++k) {
        const ZVU_LaneKind& kind = gZorvCompute.laneKinds[k];
        if (kind.width > 0 && kind.lanes != nullptr && unit->zvu_Compute == kind.single) return static_cast<int8_t>(k);
    }
    return kNone;
}

// The units from `first` up to `end` (a run list's, or a circuit's
// members), in list order, circuits expanded; false when they do not fit (in
// the records, or beside the lists planned before).
bool FlattenNodes(ZorvNode* first, ZorvNode* last, int32_t room) {
    Work& w = gWork;
    w.count = 0;
    ZorvNode* at[kDeepest];
    ZorvNode* end[kDeepest];
    int depth = 0;
    at[0] = first;
    end[0] = last;
    while (depth >= 0) {
        if (at[depth] == end[depth]) {
            --depth;
            continue;
        }
        ZorvNode* n = at[depth];
        at[depth] = n->next;
        ZorvUnit* unit = ZVU_FromLink(n);
        if (unit->zvu_IsCircuit != 0) {
            if (depth + 1 == kDeepest) return false;
            ZorvNode* members = &reinterpret_cast<ZorvCircuit*>(unit)->zvu_Members;
            ++depth;
            at[depth] = members->next;
            end[depth] = members;
            continue;
        }
        if (w.count == room) return false;
        w.unit[w.count++] = unit;
    }
    return true;
}

bool Flatten(ZorvNode* list, int32_t room) { return FlattenNodes(list->next, list, room); }

// One unit as a run list holds it (a circuit: its members).
bool FlattenUnit(ZorvUnit* unit, int32_t room) {
    if (unit->zvu_IsCircuit != 0) {
        ZorvNode* members = &reinterpret_cast<ZorvCircuit*>(unit)->zvu_Members;
        return FlattenNodes(members->next, members, room);
    }
    gWork.count = 0;
    if (room == 0) return false;
    gWork.unit[gWork.count++] = unit;
    return true;
}

// ---- Order constraints --------------------------------------------------------

bool AddEdge(int32_t from, int32_t to, bool strict) {
    Work& w = gWork;
    if (w.edges == ZVU_PLAN_EDGES) return false;
    w.from[w.edges] = from;
    w.to[w.edges] = static_cast<uint32_t>(to) | (strict ? kStrict : 0u);
    ++w.edges;
    return true;
}

bool AddOutput(const float* block, int32_t unit) {
    Work& w = gWork;
    if (w.outputs == ZVU_PLAN_OUTPUTS) return false;
    ++w.outputs;
    for (uint32_t s = Hash(block) & (kOutputSlots - 1);; s = (s + 1) & (kOutputSlots - 1)) {
        OutputSlot& slot = w.output[s];
        if (slot.stamp != w.stamp) {
            slot = OutputSlot{block, unit, w.stamp};
            return true;
        }
    }
}

int32_t UnitWritingBlock(const float* block) {
    const Work& w = gWork;
    for (uint32_t s = Hash(block) & (kOutputSlots - 1);; s = (s + 1) & (kOutputSlots - 1)) {
        const OutputSlot& slot = w.output[s];
        if (slot.stamp != w.stamp) return kNone;
        if (slot.block == block) return slot.unit;
    }
}

// A unit touches a shared thing: it keeps its order with the last unit that
// did, or computes with it in one batch where both only add into it.
bool Touch(const void* key, int32_t unit, bool adds) {
    Work& w = gWork;
    for (uint32_t s = Hash(key) & (kSumSlots - 1);; s = (s + 1) & (kSumSlots - 1)) {
        SumSlot& slot = w.sum[s];
        if (slot.stamp != w.stamp) {
            if (w.sums == ZVU_PLAN_SUMS) return false;
            ++w.sums;
            slot = SumSlot{key, unit, w.stamp, adds};
            return true;
        }
        if (slot.key != key) continue;
        const int32_t last = slot.last;
        const bool both = adds && slot.adds;
        slot.last = unit;
        slot.adds = adds;
        return last == unit || AddEdge(last, unit, !both);
    }
}

bool AddOutputs(int32_t index) {
    ZorvUnit* unit = gWork.unit[index];
    const ZorvUnitClass* cls = unit->zvu_Class;
    for (int p = 0; p < cls->zvc_NumPorts; ++p) {
        const ZorvPortDesc* port = &cls->zvc_Ports[p];
        if (port->zvp_Kind != ZV_PORT_OUTPUT) continue;
        for (int part = 0; part < port->zvp_NumParts; ++part) {
            if (!AddOutput(ZVU_OutputPart(unit, port, part)->zvo_Values, index)) return false;
        }
    }
    return true;
}

// A unit of a kind that may touch anything keeps its order with every unit.
bool AddBarrier(int32_t index) {
    Work& w = gWork;
    for (int32_t i = w.lastBarrier + 1; i < index; ++i) {
        if (!AddEdge(i, index, true)) return false;
    }
    w.lastBarrier = index;
    return true;
}

// Queued data: a unit that writes into it (a recorder) keeps its order with
// the last unit that wrote and with every unit that read since; a unit that
// only reads it (a player) keeps its order with the last unit that wrote,
// not with other readers. Two writers of one kind with no reader between
// may share a batch: the batches of those kinds compute their units one
// after another in list order (ugens/players_vector.cpp), so each writes
// after the one before it, as in the list.
bool WriteData(int32_t index) {
    Work& w = gWork;
    for (int32_t i = w.lastDataWriter + 1; i < index; ++i) {
        if (w.unit[i]->zvu_Sharing == ZVU_SHARES_READ_DATA && !AddEdge(i, index, true)) return false;
    }
    if (w.lastDataWriter != kNone) {
        const bool sameKind = w.unit[w.lastDataWriter]->zvu_Class == w.unit[index]->zvu_Class;
        if (!AddEdge(w.lastDataWriter, index, !sameKind)) return false;
    }
    w.lastDataWriter = index;
    return true;
}

bool ReadData(int32_t index) {
    const Work& w = gWork;
    return w.lastDataWriter == kNone || AddEdge(w.lastDataWriter, index, true);
}

bool AddSharing(int32_t index) {
    switch (gWork.unit[index]->zvu_Sharing) {
    case ZVU_SHARES_NOTHING: return true;
    case ZVU_SHARES_MIX: return Touch(&kMixKey, index, true);
    case ZVU_SHARES_RANDOM: return Touch(&kRandomKey, index, false);
    case ZVU_SHARES_RANDOM_IN_ORDER: return Touch(&kRandomKey, index, true);
    case ZVU_SHARES_QUEUED_DATA: return WriteData(index);
    case ZVU_SHARES_READ_DATA: return ReadData(index);
    default: return AddBarrier(index);
    }
}

bool AddPortConstraints(int32_t index) {
    ZorvUnit* unit = gWork.unit[index];
    const ZorvUnitClass* cls = unit->zvu_Class;
    for (int p = 0; p < cls->zvc_NumPorts; ++p) {
        const ZorvPortDesc* port = &cls->zvc_Ports[p];
        for (int part = 0; part < port->zvp_NumParts; ++part) {
            bool added = true;
            if (port->zvp_Kind == ZV_PORT_INPUT) {
                const ZorvInputPart* input = ZVU_InputPart(unit, port, part);
                const float* block = ZVU_Block(*input);
                const int32_t source = block == input->zvi_Values ? kNone : UnitWritingBlock(block);
                if (source != kNone && source != index) {
                    added = source < index ? AddEdge(source, index, true) : AddEdge(index, source, false);
                }
            } else if (port->zvp_Kind == ZV_PORT_BUS_INPUT) {
                added = Touch(ZVU_BusInputPart(unit, port, part)->zvb_Sum, index, false);
            } else if (port->zvp_Kind == ZV_PORT_BUS_OUTPUT) {
                added = Touch(ZVU_Target(*ZVU_BusOutputPart(unit, port, part)), index, true);
            }
            if (!added) return false;
        }
    }
    return true;
}

bool BuildConstraints() {
    Work& w = gWork;
    w.stamp += 1;
    if (w.stamp == 0) {  // after 2^32 lists: no slot may keep a stamp that would count again
        for (OutputSlot& slot : w.output) slot.stamp = 0;
        for (SumSlot& slot : w.sum) slot.stamp = 0;
        w.stamp = 1;
    }
    w.edges = 0;
    w.outputs = 0;
    w.sums = 0;
    w.lastBarrier = kNone;
    w.lastDataWriter = kNone;
    for (int32_t i = 0; i < w.count; ++i) {
        if (!AddOutputs(i)) return false;
    }
    for (int32_t i = 0; i < w.count; ++i) {
        if (w.lastBarrier != kNone && !AddEdge(w.lastBarrier, i, true)) return false;
        if (!AddSharing(i) || !AddPortConstraints(i)) return false;
    }
    // The successors of each unit, side by side.
    for (int32_t i = 0; i <= w.count; ++i) w.firstEdge[i] = 0;
    for (int32_t e = 0; e < w.edges; ++e) w.firstEdge[w.from[e] + 1] += 1;
    for (int32_t i = 0; i < w.count; ++i) w.firstEdge[i + 1] += w.firstEdge[i];
    for (int32_t i = 0; i < w.count; ++i) w.pending[i] = 0;
    for (int32_t e = 0; e < w.edges; ++e) {
        w.successor[w.firstEdge[w.from[e]] + w.pending[w.from[e]]++] = w.to[e];
    }
    for (int32_t i = 0; i < w.count; ++i) w.pending[i] = 0;
    for (int32_t e = 0; e < w.edges; ++e) w.pending[w.to[e] & kIndex] += 1;
    return true;
}

// ---- Scheduling -----------------------------------------------------------------

void Push(int32_t u) {
    Work& w = gWork;
    const int q = w.kind[u] == kNone ? kSingles : w.kind[u];
    w.state[u] = kQueued;
    w.next[u] = kNone;
    if (w.tail[q] == kNone) {
        w.head[q] = u;
    } else {
        w.next[w.tail[q]] = u;
    }
    w.tail[q] = u;
    w.queued[q] += 1;
}

int32_t Pop(int q) {
    Work& w = gWork;
    const int32_t u = w.head[q];
    w.head[q] = w.next[u];
    if (w.head[q] == kNone) w.tail[q] = kNone;
    w.queued[q] -= 1;
    return u;
}

// The units are computed: their successors may be ready now.
void Release(const int32_t* units, int count) {
    Work& w = gWork;
    for (int k = 0; k < count; ++k) w.state[units[k]] = kDone;
    for (int k = 0; k < count; ++k) {
        const int32_t u = units[k];
        for (int32_t e = w.firstEdge[u]; e < w.firstEdge[u + 1]; ++e) {
            const int32_t s = static_cast<int32_t>(w.successor[e] & kIndex);
            if (--w.pending[s] == 0 && w.state[s] == kWaiting) Push(s);
        }
    }
}

void SetRole(ZorvUnit* unit, uint8_t role) {
    unit->zvu_BatchRole = role;
    unit->zvu_PlanGeneration = gZorvProcess.passGeneration;
}

void EmitSingle(int32_t u) {
    Plan& p = gPlan;
    ZorvUnit* unit = gWork.unit[u];
    SetRole(unit, ZVU_BATCH_ALONE);
    p.unit[p.unitCount] = unit;
    p.step[p.stepCount++] = PlanStep{nullptr, p.unitCount++};
}

void ComputeAlone(int32_t u) {
    EmitSingle(u);
    Release(&u, 1);
}

void EmitBatch(const int32_t* units, int count, ZVU_BatchCompute compute, bool run) {
    Plan& p = gPlan;
    ZorvUnit* leader = gWork.unit[units[0]];
    SetRole(leader, ZVU_BATCH_LEADER);
    leader->zvu_BatchSize = static_cast<uint8_t>(count);
    leader->zvu_LaneState = nullptr;  // one of an older plan is free again
    if (run) {
        ZVU_LaneState* state = ZVU_LaneStateOf(leader, ZVU_LANE_STATE_BYTES);  // there is one: checked before
        state->epoch = 0;                                // gathered at its first block
    }
    p.step[p.stepCount++] = PlanStep{compute, p.unitCount};
    for (int k = 0; k < count; ++k) {
        ZorvUnit* unit = gWork.unit[units[k]];
        if (k > 0) SetRole(unit, ZVU_BATCH_MEMBER);
        p.unit[p.unitCount++] = unit;
    }
}

// Gathers a batch of kind k: its ready units in queue order, then units of
// the kind whose every constraint not yet met comes from the batch itself
// and allows sharing it (a later unit reading an earlier one of the batch
// never joins). Each unit joins after all those it depends on, so any first
// part of the batch is a batch too. Returns its size; nothing is changed.
int GatherBatch(int k, int most) {
    Work& w = gWork;
    w.batchStamp += 1;
    int count = 0;
    for (int32_t u = w.head[k]; u != kNone && count < most; u = w.next[u]) w.batch[count++] = u;
    for (int b = 0; b < count; ++b) {
        const int32_t m = w.batch[b];
        for (int32_t e = w.firstEdge[m]; e < w.firstEdge[m + 1]; ++e) {
            const int32_t s = static_cast<int32_t>(w.successor[e] & kIndex);
            if (w.seen[s] != w.batchStamp) {
                w.seen[s] = w.batchStamp;
                w.soft[s] = 0;
                w.blocked[s] = false;
            }
            if ((w.successor[e] & kStrict) != 0) {
                w.blocked[s] = true;
                continue;
            }
            w.soft[s] += 1;
            if (!w.blocked[s] && w.kind[s] == k && w.state[s] == kWaiting && w.soft[s] == w.pending[s] &&
                count < most) {
                w.state[s] = kQueued;  // taken (the batch marks it done, or it waits again)
                w.batch[count++] = s;
            }
        }
    }
    return count;
}

// Forms and plans a batch of kind k when at least W units make one (or, if
// `full`, as many as its largest batch holds); false (nothing changed)
// otherwise.
bool PlanBatch(int k, bool full) {
    Work& w = gWork;
    const ZVU_LaneKind& kind = gZorvCompute.laneKinds[k];
    const int width = kind.width;
    const int pair = kind.pairs != nullptr ? 2 * width : width;
    const bool runs = kind.runs != nullptr && ZVU_LaneStateFree(ZVU_LANE_STATE_BYTES);
    const int most = runs ? ZVU_LONGEST_RUN : pair;
    // A run looks as far again: what would be left after the longest run.
    const int gathered = runs ? 2 * ZVU_LONGEST_RUN : pair;
    const int picked = w.queued[k] < gathered ? w.queued[k] : gathered;
    const int found = GatherBatch(k, gathered);
    // Those gathered beyond the queue wait again, unless taken below.
    for (int b = picked; b < found; ++b) w.state[w.batch[b]] = kWaiting;
    if (found < (full ? most : width)) return false;
    int size = width;
    ZVU_BatchCompute compute = kind.lanes;
    if (runs && found > pair) {
        // The longest run, unless it would leave fewer behind than a batch
        // holds (the last line outputs of a started circuit, which would
        // compute alone): then it leaves one batch's worth.
        const int left = found - most;
        size = found <= most ? found : left >= width || most - (width - left) <= pair ? most : found - width;
        compute = kind.runs;
    } else if (found >= pair && kind.pairs != nullptr) {
        size = pair;
        compute = kind.pairs;
    }
    for (int b = 0; b < size && b < picked; ++b) Pop(k);
    // In list order: sums add in it.
    for (int b = 1; b < size; ++b) {
        const int32_t u = w.batch[b];
        int c = b;
        for (; c > 0 && w.batch[c - 1] > u; --c) w.batch[c] = w.batch[c - 1];
        w.batch[c] = u;
    }
    EmitBatch(w.batch, size, compute, compute == kind.runs);
    Release(w.batch, size);
    return true;
}

// A batch as large as its kind makes, of the kind whose first ready unit
// comes first in the list; false when no kind has that many. Following the list
// this way computes a voice's units soon after one another, while the
// blocks they pass on are still in the cache.
bool PlanFullBatch() {
    Work& w = gWork;
    bool tried[ZVU_LANE_KINDS] = {};
    for (;;) {
        int first = kNone;
        for (int k = 0; k < ZVU_LANE_KINDS; ++k) {
            if (!tried[k] && w.queued[k] > 0 && (first == kNone || w.head[k] < w.head[first])) first = k;
        }
        if (first == kNone) return false;
        if (PlanBatch(first, true)) return true;
        tried[first] = true;
    }
}

// Batches while any kind makes one; false when none does.
bool PlanSomeBatch() {
    Work& w = gWork;
    if (PlanFullBatch()) return true;
    int best = kNone;
    for (int k = 0; k < ZVU_LANE_KINDS; ++k) {
        if (w.queued[k] > 0 && (best == kNone || w.queued[k] > w.queued[best])) best = k;
    }
    if (best == kNone) return false;
    if (PlanBatch(best, false)) return true;
    // Too few ready for a batch of the largest queue: perhaps units that
    // join one (a bus's writers, one after another) make one elsewhere.
    for (int k = 0; k < ZVU_LANE_KINDS; ++k) {
        if (k != best && w.queued[k] > 0 && PlanBatch(k, false)) return true;
    }
    return false;
}

bool Schedule() {
    Work& w = gWork;
    for (int q = 0; q < kQueues; ++q) {
        w.head[q] = kNone;
        w.tail[q] = kNone;
        w.queued[q] = 0;
    }
    for (int32_t i = 0; i < w.count; ++i) {
        w.state[i] = kWaiting;
        w.kind[i] = LaneKindOf(w.unit[i]);
        w.seen[i] = 0;
    }
    w.batchStamp = 0;
    for (int32_t i = 0; i < w.count; ++i) {
        if (w.pending[i] == 0) Push(i);
    }
    const int32_t goal = gPlan.unitCount + w.count;
    while (gPlan.unitCount < goal) {
        while (w.queued[kSingles] > 0) ComputeAlone(Pop(kSingles));
        if (gPlan.unitCount == goal) break;
        if (PlanSomeBatch()) continue;
        // No batch anywhere: the ready units of the largest queue compute alone.
        int best = kNone;
        for (int k = 0; k < ZVU_LANE_KINDS; ++k) {
            if (w.queued[k] > 0 && (best == kNone || w.queued[k] > w.queued[best])) best = k;
        }
        if (best == kNone) return false;  // nothing ready: cannot be in an acyclic graph
        for (int n = w.queued[best]; n > 0; --n) ComputeAlone(Pop(best));
    }
    return true;
}

bool HasLanes() {
    const Work& w = gWork;
    for (int32_t i = 0; i < w.count; ++i) {
        if (LaneKindOf(w.unit[i]) != kNone) return true;
    }
    return false;
}

// The list's units one by one in list order (a list without lanes).
void PlanListOrder() {
    for (int32_t i = 0; i < gWork.count; ++i) EmitSingle(i);
}

void PlanList(int priority) {
    Plan& p = gPlan;
    p.firstStep[priority] = p.stepCount;
    p.firstUnit[priority] = p.unitCount;
    p.listOrder[priority] = false;
    bool fits = Flatten(&gZorvCompute.runLists[priority], ZVU_PLAN_UNITS - p.unitCount);
    if (fits && !HasLanes()) {
        PlanListOrder();
    } else if (fits) {
        fits = BuildConstraints() && Schedule();
    }
    if (!fits) {
        p.stepCount = p.firstStep[priority];
        p.unitCount = p.firstUnit[priority];
        p.listOrder[priority] = true;
    }
    p.steps[priority] = p.stepCount - p.firstStep[priority];
    p.units[priority] = p.unitCount - p.firstUnit[priority];
}

// ---- Changing a plan by starts and stops ------------------------------------
// A start appends a unit at the end of its run list: every constraint its
// units have runs from an earlier unit to one of them, or among them, so the
// plan of the list followed by the plan of those units alone keeps every
// constraint. A stop takes units out: the order the plan keeps among the
// others still keeps every constraint among them (one that ran through a
// unit taken out, such as a shared sum's, held in order on both sides of it),
// and what is left of a batch, in list order, is a batch or units computed
// alone. The batches that lose no unit keep their lane states, so a note
// started or stopped costs neither a plan of every unit nor their gathering.
// The whole plan is made anew after a connection (or any other change), or
// when the changes have left too many units alone or too little room for
// lane states.

// What changed since the last plan, in the order it happened, on the back.
struct Edit {
    ZorvUnit* unit;   // a start: the unit (alive until a stop is noted)
    int8_t priority;  // a start: its run list; a stop: -1
    int32_t first;    // a stop: its units in Edits::flat
    int32_t count;
};
constexpr int kEdits = 64;
constexpr int32_t kEditUnits = 4096;
struct Edits {
    Edit edit[kEdits];
    int count;
    bool overflow;  // more than the log holds: plan anew
    int32_t flatCount;
    ZorvUnit* flat[kEditUnits];  // the units of the stopped ones (their records may be gone by the plan)
};
Edits gEdits;
bool gInListOrder = false;  // tests: no plan is run
uint64_t gPlansChanged = 0;

// The units a stop takes out, by their address.
constexpr int32_t kRemovedSlots = 2 * kEditUnits;
struct Removed {
    const ZorvUnit* unit[kRemovedSlots];
    uint32_t stamp[kRemovedSlots];
    uint32_t now;
};
Removed gRemoved;
PlanStep gStepScratch[ZVU_PLAN_UNITS];
int32_t gAlone = 0;  // units with lanes computing alone since the whole plan was made

void StartRemoving() {
    gRemoved.now += 1;
    if (gRemoved.now == 0) {
        for (uint32_t& stamp : gRemoved.stamp) stamp = 0;
        gRemoved.now = 1;
    }
}

void AddRemoved(const ZorvUnit* unit) {
    for (uint32_t s = Hash(unit) & (kRemovedSlots - 1);; s = (s + 1) & (kRemovedSlots - 1)) {
        if (gRemoved.stamp[s] != gRemoved.now) {
            gRemoved.unit[s] = unit;
            gRemoved.stamp[s] = gRemoved.now;
            return;
        }
        if (gRemoved.unit[s] == unit) return;
    }
}

bool IsRemoved(const ZorvUnit* unit) {
    for (uint32_t s = Hash(unit) & (kRemovedSlots - 1);; s = (s + 1) & (kRemovedSlots - 1)) {
        if (gRemoved.stamp[s] != gRemoved.now) return false;
        if (gRemoved.unit[s] == unit) return true;
    }
}

const ZVU_LaneKind* KindOfBatch(ZVU_BatchCompute batch) {
    for (const ZVU_LaneKind& kind : gZorvCompute.laneKinds) {
        if (batch != nullptr && (batch == kind.lanes || batch == kind.pairs || batch == kind.runs)) return &kind;
    }
    return nullptr;
}

// The units left of a batch (in list order, from `at`): the largest batch
// of the kind they make, the rest alone. False: no lane state for a run.
bool ReformBatch(ZVU_BatchCompute batch, int32_t at, int left, int32_t& steps) {
    Plan& p = gPlan;
    if (const ZVU_LaneKind* kind = KindOfBatch(batch)) {
        const int width = kind->width;
        const int pair = kind->pairs != nullptr ? 2 * width : width;
        int size = 0;
        ZVU_BatchCompute compute = nullptr;
        if (batch == kind->runs && left > pair) {
            size = left;
            compute = kind->runs;
        } else if (kind->pairs != nullptr && left >= pair) {
            size = pair;
            compute = kind->pairs;
        } else if (left >= width) {
            size = width;
            compute = kind->lanes;
        }
        if (size > 0) {
            ZorvUnit* leader = p.unit[at];
            SetRole(leader, ZVU_BATCH_LEADER);
            leader->zvu_BatchSize = static_cast<uint8_t>(size);
            leader->zvu_LaneState = nullptr;  // its lanes are others now
            if (compute == kind->runs) {
                ZVU_LaneState* state = ZVU_LaneStateOf(leader, ZVU_LANE_STATE_BYTES);
                if (state == nullptr) return false;
                state->epoch = 0;
            }
            for (int k = 1; k < size; ++k) SetRole(p.unit[at + k], ZVU_BATCH_MEMBER);
            gStepScratch[steps++] = PlanStep{compute, at};
            at += size;
            left -= size;
        }
        gAlone += left;
    }
    for (; left > 0; --left, ++at) {
        SetRole(p.unit[at], ZVU_BATCH_ALONE);
        gStepScratch[steps++] = PlanStep{nullptr, at};
    }
    return true;
}

// Takes the units of a stop out of every list's plan.
bool RemoveStopped(const Edit& edit) {
    Plan& p = gPlan;
    StartRemoving();
    for (int32_t i = 0; i < edit.count; ++i) AddRemoved(gEdits.flat[edit.first + i]);
    int32_t steps = 0;
    int32_t units = 0;  // never ahead of the unit read: units only leave
    for (int q = ZORV_PRIORITIES - 1; q >= 0; --q) {
        const int32_t firstStep = p.firstStep[q];
        const int32_t lastStep = firstStep + p.steps[q];
        const int32_t lastUnit = p.firstUnit[q] + p.units[q];
        p.firstStep[q] = steps;
        p.firstUnit[q] = units;
        for (int32_t s = firstStep; s < lastStep; ++s) {
            const PlanStep step = p.step[s];
            const int32_t end = s + 1 < lastStep ? p.step[s + 1].first : lastUnit;
            const int32_t from = units;
            for (int32_t u = step.first; u < end; ++u) {
                if (!IsRemoved(p.unit[u])) p.unit[units++] = p.unit[u];
            }
            const int left = units - from;
            if (left == end - step.first) {
                gStepScratch[steps++] = PlanStep{step.batch, from};
            } else if (left > 0 && !ReformBatch(step.batch, from, left, steps)) {
                return false;
            }
        }
        p.steps[q] = steps - p.firstStep[q];
        p.units[q] = units - p.firstUnit[q];
    }
    for (int32_t s = 0; s < steps; ++s) p.step[s] = gStepScratch[s];
    p.stepCount = steps;
    p.unitCount = units;
    return true;
}

// Plans a started unit's units after those of its list.
bool AppendStarted(const Edit& edit) {
    Plan& p = gPlan;
    const int priority = edit.priority;
    if (p.listOrder[priority]) return false;
    const int32_t stepsBefore = p.stepCount;
    const int32_t unitsBefore = p.unitCount;
    if (!FlattenUnit(edit.unit, ZVU_PLAN_UNITS - p.unitCount)) return false;
    if (!HasLanes()) {
        PlanListOrder();
    } else if (!BuildConstraints() || !Schedule()) {
        return false;
    }
    for (int32_t u = unitsBefore; u < p.unitCount; ++u) {
        if (p.unit[u]->zvu_BatchRole == ZVU_BATCH_ALONE && LaneKindOf(p.unit[u]) != kNone) gAlone += 1;
    }
    // The new steps go at the end of their list's, before those of the
    // lists of lower priorities.
    const int32_t newSteps = p.stepCount - stepsBefore;
    const int32_t newUnits = p.unitCount - unitsBefore;
    const int32_t stepEnd = p.firstStep[priority] + p.steps[priority];
    const int32_t unitEnd = p.firstUnit[priority] + p.units[priority];
    if (stepEnd != stepsBefore || unitEnd != unitsBefore) {
        std::rotate(&p.step[stepEnd], &p.step[stepsBefore], &p.step[p.stepCount]);
        std::rotate(&p.unit[unitEnd], &p.unit[unitsBefore], &p.unit[p.unitCount]);
        for (int32_t s = stepEnd; s < stepEnd + newSteps; ++s) p.step[s].first -= unitsBefore - unitEnd;
        for (int32_t s = stepEnd + newSteps; s < p.stepCount; ++s) p.step[s].first += newUnits;
    }
    for (int q = priority - 1; q >= 0; --q) {
        p.firstStep[q] += newSteps;
        p.firstUnit[q] += newUnits;
    }
    p.steps[priority] += newSteps;
    p.units[priority] += newUnits;
    return true;
}

// Changes the plan by the starts and stops noted since it was made; false
// when the whole plan must be made anew.
bool ApplyEdits(uint64_t generation) {
    Plan& p = gPlan;
    const Edits& e = gEdits;
    if (p.generation == 0 || e.overflow || generation - p.generation != static_cast<uint64_t>(e.count)) return false;
    if (gAlone > 64 + p.unitCount / 16 || ZVU_LaneStateLinesLeft() < ZVU_LANE_STATE_LINES / 4) return false;
    for (int i = 0; i < e.count; ++i) {
        const Edit& edit = e.edit[i];
        if (!(edit.priority < 0 ? RemoveStopped(edit) : AppendStarted(edit))) return false;
    }
    return true;
}

void ClearEdits() {
    gEdits.count = 0;
    gEdits.flatCount = 0;
    gEdits.overflow = false;
}

Edit* NewEdit() {
    Edits& e = gEdits;
    if (e.count == kEdits) {
        e.overflow = true;
        return nullptr;
    }
    return &e.edit[e.count++];
}

void RunListOrder(ZorvNode* list) {
    // Each step reads its successor first: a unit may leave the list while
    // it computes.
    for (ZorvNode* n = list->next; n != list;) {
        ZorvNode* next = n->next;
        ZorvUnit* unit = ZVU_FromLink(n);
        unit->zvu_Compute(unit);
        n = next;
    }
}

}  // namespace

void ZVU_PreparePlans() {
    const uint64_t generation = gZorvProcess.planGeneration.load(std::memory_order_acquire);
    if (generation == gPlan.generation) return;
    if (ApplyEdits(generation)) {
        gPlansChanged += 1;
    } else {
        gZorvProcess.passGeneration = generation;  // the lane states of older plans are free again
        gPlan.unitCount = 0;
        gPlan.stepCount = 0;
        gAlone = 0;
        for (int priority = ZORV_PRIORITIES - 1; priority >= 0; --priority) PlanList(priority);
    }
    gPlan.generation = generation;
    ClearEdits();
}

void ZVU_NoteStart(ZorvUnit* unit, int priority) {
    if (Edit* edit = NewEdit()) *edit = Edit{unit, static_cast<int8_t>(priority), 0, 0};
    ZVU_ChangePlans();
}

void ZVU_NoteStop(ZorvUnit* unit) {
    Edits& e = gEdits;
    for (int i = 0; i < e.count; ++i) {
        // Its record may be gone before the plan: the plan is made anew.
        if (e.edit[i].priority >= 0 && e.edit[i].unit == unit) e.overflow = true;
    }
    Edit* edit = e.overflow ? nullptr : NewEdit();
    if (edit != nullptr) {
        if (FlattenUnit(unit, kEditUnits - e.flatCount)) {
            *edit = Edit{nullptr, -1, e.flatCount, gWork.count};
            for (int32_t i = 0; i < gWork.count; ++i) {
                e.flat[e.flatCount++] = gWork.unit[i];
                gWork.unit[i]->zvu_PlanGeneration = 0;  // in no plan now
            }
        } else {
            e.overflow = true;
        }
    }
    ZVU_ChangePlans();
}

void ZVU_PlanInListOrder(bool listOrder) {
    gInListOrder = listOrder;
    ZVU_ChangePlans();  // the next plan is made anew
}

void ZVU_RunPlan(ZorvNode* list) {
    ZVU_PreparePlans();
    const ptrdiff_t priority = list - gZorvCompute.runLists;
    if (priority < 0 || priority >= ZORV_PRIORITIES || gPlan.listOrder[priority] || gInListOrder) {
        RunListOrder(list);
        return;
    }
    const PlanStep* step = &gPlan.step[gPlan.firstStep[priority]];
    const PlanStep* end = step + gPlan.steps[priority];
    ZorvUnit* const* units = gPlan.unit;
    for (; step != end; ++step) {
        if (step->batch != nullptr) {
            step->batch(units + step->first);
        } else {
            ZorvUnit* unit = units[step->first];
            unit->zvu_Compute(unit);
        }
    }
}

uint64_t ZVU_PlansChanged() { return gPlansChanged; }

ZVU_PlanShape ZVU_PlanShapeOf(int priority) {
    ZVU_PlanShape shape{};
    if (priority < 0 || priority >= ZORV_PRIORITIES) return shape;
    shape.listOrder = gPlan.listOrder[priority];
    shape.units = gPlan.units[priority];
    shape.steps = gPlan.steps[priority];
    for (int32_t s = 0; s < shape.steps; ++s) {
        const PlanStep& step = gPlan.step[gPlan.firstStep[priority] + s];
        if (step.batch == nullptr) continue;
        shape.batches += 1;
        const int32_t next = s + 1 < shape.steps ? gPlan.step[gPlan.firstStep[priority] + s + 1].first
                                                 : gPlan.firstUnit[priority] + shape.units;
        shape.batched += next - step.first;
    }
    return shape;
}

int32_t ZVU_PlanStepOf(int priority, int32_t step, ZorvUnit* const** units, bool* batch) {
    if (priority < 0 || priority >= ZORV_PRIORITIES || step < 0 || step >= gPlan.steps[priority]) return 0;
    const int32_t at = gPlan.firstStep[priority] + step;
    const int32_t end = step + 1 < gPlan.steps[priority] ? gPlan.step[at + 1].first
                                                         : gPlan.firstUnit[priority] + gPlan.units[priority];
    *units = &gPlan.unit[gPlan.step[at].first];
    *batch = gPlan.step[at].batch != nullptr;
    return end - gPlan.step[at].first;
}

void ZVU_InitPlans() {
    // Every page written once in the process, here on the front. Nothing in
    // the records needs clearing at a later initialisation: a plan is made
    // before it is run, and the slots of the output and sum tables count only
    // under their list's stamp, which keeps counting up.
    static bool touched = false;
    if (!touched) {
        std::memset(static_cast<void*>(&gWork), 0, sizeof gWork);
        std::memset(static_cast<void*>(&gPlan), 0, sizeof gPlan);
        touched = true;
    }
    Plan& p = gPlan;
    p.generation = 0;  // none yet: the first pass plans
    ClearEdits();
    gAlone = 0;
    gPlansChanged = 0;
    p.unitCount = 0;
    p.stepCount = 0;
    for (int priority = 0; priority < ZORV_PRIORITIES; ++priority) {
        p.firstStep[priority] = p.steps[priority] = p.firstUnit[priority] = p.units[priority] = 0;
        p.listOrder[priority] = false;
    }
}
