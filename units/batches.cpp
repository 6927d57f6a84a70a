// The plan generation's one writer call (units/batches.h): both sides count
// it up, the front when it connects or changes the dispatch path, the back
// when it starts or stops units; the back's planner compares it before every
// pass.
#include "units/batches.h"

#include <atomic>

void ZVU_ChangePlans() { gZorvProcess.planGeneration.fetch_add(1, std::memory_order_acq_rel); }
