#include "units/batches.h"

#include <atomic>

void ZVU_ChangePlans() { gZorvProcess.planGeneration.fetch_add(1, std::memory_order_acq_rel); }
