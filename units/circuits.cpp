// Circuits on the front: portless units that own a group of units, which
// they compute in a fixed order (units/running.cpp computes them on the
// back), and the release of their members. Front only, inside the host mutex.
#include <atomic>

#include "core/callframe.h"
#include "core/things.h"
#include "units/unit.h"
#include "zorv.h"

const ZorvUnitClass gZorvCircuitClass = {nullptr, 0, sizeof(ZorvCircuit), 0, nullptr, nullptr, nullptr,
                                         &ZVU_ComputeCircuit};

namespace {
ZorvUnit* FindUnit(int32_t token) { return reinterpret_cast<ZorvUnit*>(ZorvF_FindThingOfType(token, ZORV_THING_UNIT)); }

// Checks one member of a new circuit; members already accepted are passed
// so that a unit named twice is refused instead of being linked twice.
int32_t CheckMember(int32_t token, const int32_t* accepted, uint32_t acceptedCount) {
    ZorvUnit* unit = FindUnit(token);
    if (unit == nullptr) return ZORV_ERR_INVALID_TOKEN;
    // The claim tells, without racing the back, whether the unit is running
    // (or starting right now) or already a member.
    const uint8_t claim = ZorvA_Load(unit->zvu_Claim);
    if (claim == ZVU_CLAIM_RUN_LIST) return ZORV_ERR_ALREADY_STARTED;
    if (claim == ZVU_CLAIM_CIRCUIT) return ZORV_ERR_NOT_INDEPENDENT;
    for (uint32_t i = 0; i < acceptedCount; ++i) {
        if (accepted[i] == token) return ZORV_ERR_NOT_INDEPENDENT;
    }
    return 0;
}
void DropClaims(const int32_t* tokens, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) ZVU_DropClaim(FindUnit(tokens[i]));
}
}  // namespace

extern "C" int32_t Zorv_CreateCircuit(const int32_t* tokens, uint32_t count, int32_t flags) {
    if (count == 0) return ZORV_ERR_EMPTY_CIRCUIT;
    if (flags != 0) return ZORV_ERR_INVALID_FLAG;
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    if (tokens == nullptr) return ZORV_ERR_INVALID_TOKEN;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t checked = CheckMember(tokens[i], tokens, i);
        if (checked != 0) return checked;
    }
    // Claim every member before linking any: a start command executing on the
    // back at this moment either wins the unit (and the circuit is refused
    // as if the unit were running) or is refused itself.
    for (uint32_t i = 0; i < count; ++i) {
        if (!ZVU_TakeClaim(FindUnit(tokens[i]), ZVU_CLAIM_CIRCUIT)) {
            DropClaims(tokens, i);
            return ZORV_ERR_ALREADY_STARTED;
        }
    }
    const int32_t circuitToken = ZorvF_CreateThing(sizeof(ZorvCircuit), ZORV_THING_UNIT);
    if (circuitToken < 0) {
        DropClaims(tokens, count);
        return circuitToken;
    }
    auto* circuit = reinterpret_cast<ZorvCircuit*>(ZorvF_FindThing(circuitToken));
    circuit->zvu_Unit.zvu_IsCircuit = 1;
    circuit->zvu_Unit.zvu_Priority = 1;
    circuit->zvu_Unit.zvu_Class = &gZorvCircuitClass;
    circuit->zvu_Unit.zvu_Compute = &ZVU_ComputeCircuit;
    ZorvL_Init(&circuit->zvu_Members);
    for (uint32_t i = 0; i < count; ++i) {
        ZorvUnit* member = FindUnit(tokens[i]);
        member->zvu_Circuit = &circuit->zvu_Unit;
        ZorvL_InsertBefore(&circuit->zvu_Members, ZVU_Link(member));
        ZorvF_TakeReference(&member->zvu_Thing);
    }
    return circuitToken;
}

int32_t ZVU_ReleaseMembers(ZorvUnit* circuit) {
    ZorvNode* members = &reinterpret_cast<ZorvCircuit*>(circuit)->zvu_Members;
    while (ZorvNode* link = ZorvL_RemoveFirst(members)) {
        ZorvUnit* member = ZVU_FromLink(link);
        member->zvu_Circuit = nullptr;
        ZVU_DropClaim(member);
        ZorvF_DropReference(&member->zvu_Thing);
    }
    return 0;
}
