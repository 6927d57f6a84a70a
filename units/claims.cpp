// A unit's claim, shared by both sides: the back takes it when it starts the
// unit on a run list, the front when it makes the unit a member of a circuit,
// so that a unit is never both.
#include "core/atomic.h"
#include "units/unit.h"

bool ZVU_TakeClaim(ZorvUnit* unit, uint8_t claim) {
    return ZorvA_CompareExchange(unit->zvu_Claim, ZVU_CLAIM_NONE, claim);
}

void ZVU_DropClaim(ZorvUnit* unit) {
    ZorvA_Store(unit->zvu_Claim, ZVU_CLAIM_NONE);
}
