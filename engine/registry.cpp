// The class registry: a chain through zvc_Next from zvf_Classes, rebuilt by
// every fresh initialisation in the catalogue's fixed order, with what each
// kind's compute shares (ugens/sharing.h) and the vector path of the hot
// computes. Front only.
#include "engine/registry.h"

#include <span>

#include "core/front.h"
#include "ugens/catalog.h"
#include "ugens/sharing.h"
#include "ugens/simd.h"
#include "units/unit.h"

void ZVU_LinkClasses() {
    const std::span<ZorvUnitClass* const> classes = ZorvCatalogClasses();
    gZorvFront.zvf_Classes = nullptr;
    for (size_t i = classes.size(); i-- > 0;) {
        classes[i]->zvc_Next = gZorvFront.zvf_Classes;
        classes[i]->zvc_Sharing = ZVU_KindSharing(classes[i]->zvc_TypeId);
        gZorvFront.zvf_Classes = classes[i];
    }
    ZVU_UseSimdPath(ZVU_ChooseSimdPath());
}
