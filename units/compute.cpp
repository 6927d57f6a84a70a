// The compute state (units/compute.h), and the stop a compute asks for.
// Back, but for the set-up of a fresh initialisation (back/tick.cpp,
// ugens/simd.cpp), which runs while no back runs.
#include "units/compute.h"

ZorvCompute gZorvCompute;

void ZVU_RequestStop(ZorvUnit* unit) {
    while (unit->zvu_Circuit != nullptr) unit = unit->zvu_Circuit;
    unit->zvu_Flags |= ZVU_FLAG_STOP_REQUESTED;
    gZorvCompute.stopRequests += 1;
}
