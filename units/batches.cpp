#include "units/batches.h"

#include <atomic>

#include "ugens/kind.h"
#include "zorv.h"

void ZVU_ChangePlans() { gZorvProcess.planGeneration.fetch_add(1, std::memory_order_acq_rel); }

void ZVU_BeginPass() {
    gZorvProcess.passGeneration = gZorvProcess.planGeneration.load(std::memory_order_acquire);
}

namespace {

// The pure kinds: their computes read their input blocks and their own
// record, and write only their own record.
bool IsPure(uint32_t typeId) {
    switch (typeId) {
    case ZORV_UNIT_WAVE_SINE:
    case ZORV_UNIT_WAVE_SAWTOOTH:
    case ZORV_UNIT_WAVE_BAND_SAWTOOTH:  // reads the shared tables too, which never change while units compute
    case ZORV_UNIT_FILTER_BIQUAD:
    case ZORV_UNIT_FILTER_STATE_VARIABLE: return true;
    default: return false;
    }
}

// The kinds a pure unit may be moved over: the pure ones, the pan (pure as
// well), and the two that add into a sum no pure kind reads (a bus reader's
// accumulator, the stereo mix), so only their order among themselves
// matters, and that stays.
bool MayBeJumped(uint32_t typeId) {
    switch (typeId) {
    case ZORV_UNIT_MIX_PAN:
    case ZORV_UNIT_BUS_WRITER:
    case ZORV_UNIT_LINE_OUT: return true;
    default: return IsPure(typeId);
    }
}

const uint8_t* RecordStart(const ZorvUnit* unit) { return reinterpret_cast<const uint8_t*>(unit); }
const uint8_t* RecordEnd(const ZorvUnit* unit) { return RecordStart(unit) + unit->zvu_Class->zvc_InstanceSize; }

bool Within(const float* block, const uint8_t* start, const uint8_t* end) {
    const auto* at = reinterpret_cast<const uint8_t*>(block);
    return at >= start && at < end;
}

// Calls f(block) for every input part that reads another unit's output.
template <typename F>
bool ForEachConnectedInput(ZorvUnit* unit, F f) {
    const ZorvUnitClass* cls = unit->zvu_Class;
    for (int p = 0; p < cls->zvc_NumPorts; ++p) {
        const ZorvPortDesc* port = &cls->zvc_Ports[p];
        if (port->zvp_Kind != ZV_PORT_INPUT) continue;
        for (int part = 0; part < port->zvp_NumParts; ++part) {
            const ZorvInputPart* input = ZVU_InputPart(unit, port, part);
            const float* block = ZVU_Block(*input);
            if (block != input->zvi_Values && f(block)) return true;
        }
    }
    return false;
}

// The first node from `next` that is no member of a batch of this pass's
// plan (such members follow their leader and are computed by it).
ZorvNode* PassMembers(ZorvNode* next, ZorvNode* head) {
    while (next != head && ZVU_IsMemberInPass(ZVU_FromLink(next))) next = next->next;
    return next;
}

}  // namespace

ZorvNode* ZVU_PlanAndCompute(ZorvNode* n, ZorvNode* head) {
    ZorvUnit* unit = ZVU_FromLink(n);
    ZorvNode* next = n->next;
    const ZVU_LaneKind* lanes = nullptr;
    if (next != head) {
        for (const ZVU_LaneKind& kind : gZorvBack.laneKinds) {
            if (kind.run != nullptr && unit->zvu_Compute == kind.single) lanes = &kind;
        }
    }
    if (lanes != nullptr) {
        lanes->run(n, head);  // plans the batch it leads, if any
    } else {
        ZVU_SetRole(unit, ZVU_BATCH_ALONE);
        unit->zvu_Compute(unit);
    }
    // After the compute: a batch plans its members then, and a circuit may
    // have begun a newer plan, under which nothing after it is a member yet.
    unit->zvu_PlanSkip = PassMembers(next, head);
    return unit->zvu_PlanSkip;
}

bool ZVU_MayMove(const ZorvUnit* unit) { return unit->zvu_IsCircuit == 0 && IsPure(unit->zvu_Class->zvc_TypeId); }

bool ZVU_Jump(ZVU_Jumped& jumped, ZorvUnit* unit) {
    if (unit->zvu_IsCircuit != 0 || !MayBeJumped(unit->zvu_Class->zvc_TypeId)) return false;
    if (jumped.count == ZVU_MAX_JUMPED) return false;
    const int reads = jumped.reads;
    const bool full = ForEachConnectedInput(unit, [&](const float* block) {
        if (jumped.reads == ZVU_MAX_JUMPED_READS) return true;
        jumped.read[jumped.reads++] = block;
        return false;
    });
    if (full) {
        jumped.reads = reads;
        return false;
    }
    jumped.start[jumped.count] = RecordStart(unit);
    jumped.end[jumped.count] = RecordEnd(unit);
    ++jumped.count;
    return true;
}

bool ZVU_TouchesJumped(const ZVU_Jumped& jumped, ZorvUnit* unit) {
    const uint8_t* start = RecordStart(unit);
    const uint8_t* end = RecordEnd(unit);
    for (int k = 0; k < jumped.reads; ++k) {
        if (Within(jumped.read[k], start, end)) return true;
    }
    return ForEachConnectedInput(unit, [&](const float* block) {
        for (int k = 0; k < jumped.count; ++k) {
            if (Within(block, jumped.start[k], jumped.end[k])) return true;
        }
        return false;
    });
}
