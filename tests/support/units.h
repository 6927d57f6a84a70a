// Helpers for tests of unit kinds: create a unit, apply a port value at once
// (exactly as the back does when a set-port command reaches its tick),
// compute blocks of one unit, read its parts.
#pragma once

#include <array>
#include <cstdint>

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

}  // namespace zorv_test
