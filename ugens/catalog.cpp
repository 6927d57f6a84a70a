// The registered unit kinds, in the registry's order. Each family adds its
// kinds here once its compute operations exist.
#include "ugens/catalog.h"

#include "units/unit.h"

std::span<ZorvUnitClass* const> ZorvCatalogClasses() { return {}; }
