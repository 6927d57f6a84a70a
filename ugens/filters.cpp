#include "ugens/families.h"
#include "ugens/kind.h"

std::span<ZorvUnitClass* const> ZorvFilterClasses() { return {}; }
