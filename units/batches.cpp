#include "units/batches.h"

ZVU_LaneKind gZvuLaneKinds[ZVU_LANE_KINDS] = {};
