/*
 * Rounds a fractional position to its lower slot index.
 */
#include <cmath>

#include "ugens/kind.h"

// Ties round to even by default: 2.0 gives 2, 3.0 also 2.
int32_t ZVU_FloorIndex(double t) { return static_cast<int32_t>(std::nearbyint(t - 0.5)); }
