// The back's references: releasing one the back held, and with the last one
// stopping a unit and handing its record to the front. Back only.
#include "core/atomic.h"
#include "core/bridge.h"
#include "core/things.h"
#include "units/unit.h"

void ZorvS_ReleaseReference(ZorvThing* thing) {
    ZorvA_StoreRelaxed(thing->zvt_RefsReleased, thing->zvt_RefsReleased + 1);
    if (ZorvA_ChangeOutstanding(thing, -1) > 0) return;
    if (thing->zvt_Type == ZORV_THING_UNIT) ZVU_StopUnit(reinterpret_cast<ZorvUnit*>(thing));
    ZorvS_ReturnToFront(&thing->zvt_Link, ZORV_RETURN_THING);
}
