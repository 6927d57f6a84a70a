// Helpers for tests of unit kinds: create a unit, apply a port value at once
// (exactly as the back does when a set-port command reaches its tick),
// compute blocks of one unit, read its parts.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "units/unit.h"

namespace zorv_test {

using Block = std::array<float, ZORV_BLOCK>;

ZorvUnit* UnitOf(int32_t token);
const ZorvPortDesc* PortOf(int32_t token, uint32_t portId);
// Converts by the part's current signal type and stores, as a set-port command does.
void ApplyNow(int32_t token, uint32_t portId, int32_t part, float value);
// Runs the unit's compute operation once (one block of 8 frames).
void ComputeBlock(int32_t token);
Block OutputBlock(int32_t token, uint32_t portId, int32_t part = 0);
float VariableValue(int32_t token, uint32_t portId, int32_t part = 0);
ZorvInputPart* InputOf(int32_t token, uint32_t portId, int32_t part = 0);

// What a unit is given for a while: values set on ports (converted by their
// signal types) and constant signals put unconverted into inputs, as a
// connected output would deliver them.
struct PortValue {
    uint32_t port;
    float value;
};
struct UnitSettings {
    std::vector<PortValue> set;
    std::vector<PortValue> signals;
};
void Apply(int32_t token, const UnitSettings& settings);

// Runs a unit of `typeId` under `diverging` until one of its outputs is not
// finite, then under `stable` next to a fresh unit given only `stable`: the
// two must output the same bits from the next block on, for `blocks` blocks.
// `stable` must set every port `diverging` touched.
void ExpectRecoversFromRest(uint32_t typeId, const UnitSettings& diverging, const UnitSettings& stable,
                            int blocks = 24);

}  // namespace zorv_test
