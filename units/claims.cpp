// A unit's claim, shared by both sides: the back takes it when it starts the
// unit on a run list, the front when it makes the unit a member of a circuit,
// so that a unit is never both.
#include <atomic>

#include "units/unit.h"

bool ZVU_TakeClaim(ZorvUnit* unit, uint8_t claim) {
    uint8_t expected = ZVU_CLAIM_NONE;
    return std::atomic_ref<uint8_t>(unit->zvu_Claim).compare_exchange_strong(expected, claim, std::memory_order_acq_rel);
}

void ZVU_DropClaim(ZorvUnit* unit) {
    std::atomic_ref<uint8_t>(unit->zvu_Claim).store(ZVU_CLAIM_NONE, std::memory_order_release);
}
