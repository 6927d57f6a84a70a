// The class registry: a chain through zvc_Next from zvf_Classes, rebuilt by
// every fresh initialisation in the catalogue's fixed order.
// Front only.
#include <span>

#include "core/front.h"
#include "ugens/catalog.h"
#include "ugens/simd.h"
#include "units/unit.h"

void ZVU_LinkClasses() {
    const std::span<ZorvUnitClass* const> classes = ZorvCatalogClasses();
    gZorvFront.zvf_Classes = nullptr;
    for (size_t i = classes.size(); i-- > 0;) {
        classes[i]->zvc_Next = gZorvFront.zvf_Classes;
        gZorvFront.zvf_Classes = classes[i];
    }
    ZVU_UseSimdPath(ZVU_ChooseSimdPath());
}

const ZorvUnitClass* ZVU_FindClass(uint32_t typeId) {
    for (const ZorvUnitClass* cls = gZorvFront.zvf_Classes; cls != nullptr; cls = cls->zvc_Next) {
        if (cls->zvc_TypeId == typeId) return cls;
    }
    return nullptr;
}
