// The registered unit kinds, in the registry's fixed order. Each family
// contributes its classes; a kind joins the registry once its compute
// operation exists.
#include "ugens/catalog.h"

#include <array>
#include <cstdint>

#include "ugens/families.h"
#include "units/unit.h"

namespace {
// The registry's order, by type id.
constexpr std::array<uint32_t, 56> kRegistryOrder = {
    0x022199ff, 0x020259fc, 0x042426d3, 0x04a426d3, 0x03a5f221, 0x01bc7f72, 0x01e355e2, 0x01b7611d,
    0x01f061dd, 0x0212c509, 0x01f1a5c9, 0x017edb10, 0x01fdbfd1, 0x023e76e2, 0x06117edc, 0x01f28b71,
    0x057bbdb7, 0x01bea1cf, 0x0194a966, 0x0491eafd, 0x0141b8de, 0x053e880c, 0x02868559, 0x03a5f241,
    0x042426d7, 0x0544c60f, 0x0589d9e3, 0x0176d52a, 0x01e11241, 0x01c11255, 0x0192e58e, 0x05a5ef32,
    0x01f25aee, 0x05829f02, 0x061b0e69, 0x0289dced, 0x05ad5691, 0x01b2e131, 0x02067147, 0x01b7a332,
    0x01687906, 0x0583ae2b, 0x05f2d79e, 0x01e35914, 0x01be36e2, 0x01be5e60, 0x023e5660, 0x01be3660,
    0x059d9781, 0x05855514, 0x01ceadd1, 0x04c399ff, 0x0251ffd1, 0x021d4d09, 0x01f1b2dd, 0x0493a5c9,
};

struct Catalog {
    std::array<ZorvUnitClass*, kRegistryOrder.size()> classes{};
    size_t count = 0;
};

ZorvUnitClass* FindIn(std::span<ZorvUnitClass* const> family, uint32_t typeId) {
    for (ZorvUnitClass* cls : family) {
        if (cls->zvc_TypeId == typeId) return cls;
    }
    return nullptr;
}

Catalog BuildCatalog() {
    const std::span<ZorvUnitClass* const> families[] = {
        ZorvOscillatorClasses(), ZorvArithmeticClasses(), ZorvPlayerClasses(), ZorvBandLimitedClasses(),
        ZorvFilterClasses(),     ZorvLagGateClasses(),    ZorvDelayClasses(),
    };
    Catalog catalog;
    for (uint32_t typeId : kRegistryOrder) {
        for (const auto& family : families) {
            if (ZorvUnitClass* cls = FindIn(family, typeId)) {
                catalog.classes[catalog.count++] = cls;
                break;
            }
        }
    }
    return catalog;
}
}  // namespace

std::span<ZorvUnitClass* const> ZorvCatalogClasses() {
    static const Catalog catalog = BuildCatalog();
    return {catalog.classes.data(), catalog.count};
}
