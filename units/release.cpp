// The final release of a unit, run on the front once no reference to it is
// outstanding, before its record is retired.
#include "units/unit.h"

#include "core/things.h"

namespace {
int32_t ReleaseUnitThing(ZorvThing* thing) { return ZVU_ReleaseUnit(reinterpret_cast<ZorvUnit*>(thing)); }
}  // namespace

int32_t ZVU_ReleaseUnit(ZorvUnit* unit) {
    if (unit->zvu_IsCircuit) ZVU_ReleaseMembers(unit);
    ZVU_DisconnectAll(unit);
    const ZorvUnitClass* cls = unit->zvu_Class;
    if (cls != nullptr && cls->zvc_Term != nullptr) return cls->zvc_Term(unit);
    return 0;
}

void ZVU_RegisterUnitRelease() { ZorvF_SetThingRelease(ZORV_THING_UNIT, {&ReleaseUnitThing, nullptr}); }
