// The catalogue of registered unit kinds, in the registry's fixed order.
#pragma once

#include <span>

struct ZorvUnitClass;

std::span<ZorvUnitClass* const> ZorvCatalogClasses();
