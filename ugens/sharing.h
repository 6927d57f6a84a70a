// What each kind's compute touches besides its own record and its ports
// (ZVU_SHARES_... in units/unit.h): the table the planner reads through
// every unit's zvu_Sharing, set at creation.
#pragma once

#include <cstdint>
#include <span>

struct ZorvKindSharing {
    uint32_t typeId;
    uint8_t sharing;
};

// Every kind of the catalogue, once.
std::span<const ZorvKindSharing> ZorvKindSharingTable();
// A kind's entry; ZVU_SHARES_ANYTHING for a kind the table does not name.
uint8_t ZVU_KindSharing(uint32_t typeId);
