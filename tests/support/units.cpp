#include "tests/support/units.h"

#include <gtest/gtest.h>

#include "core/things.h"

namespace zorv_test {

ZorvUnit* UnitOf(int32_t token) {
    auto* unit = reinterpret_cast<ZorvUnit*>(ZorvF_FindThingOfType(token, ZORV_THING_UNIT));
    EXPECT_NE(unit, nullptr) << "no live unit for token " << token;
    return unit;
}

const ZorvPortDesc* PortOf(int32_t token, uint32_t portId) {
    ZorvUnit* unit = UnitOf(token);
    if (unit == nullptr) return nullptr;
    for (int i = 0; i < unit->zvu_Class->zvc_NumPorts; ++i) {
        if (unit->zvu_Class->zvc_Ports[i].zvp_Id == portId) return &unit->zvu_Class->zvc_Ports[i];
    }
    ADD_FAILURE() << "no port " << std::hex << portId;
    return nullptr;
}

void ApplyNow(int32_t token, uint32_t portId, int32_t part, float value) {
    const ZorvPortDesc* port = PortOf(token, portId);
    if (port != nullptr) ZVU_ApplyPortValue(UnitOf(token), port, part, value);
}

void ComputeBlock(int32_t token) {
    ZorvUnit* unit = UnitOf(token);
    if (unit != nullptr) unit->zvu_Compute(unit);
}

Block OutputBlock(int32_t token, uint32_t portId, int32_t part) {
    Block block{};
    const ZorvPortDesc* port = PortOf(token, portId);
    if (port == nullptr) return block;
    const float* values = ZVU_OutputPart(UnitOf(token), port, part)->zvo_Values;
    for (int i = 0; i < ZORV_BLOCK; ++i) block[i] = values[i];
    return block;
}

float VariableValue(int32_t token, uint32_t portId, int32_t part) {
    const ZorvPortDesc* port = PortOf(token, portId);
    return port == nullptr ? 0.0f : ZVU_VariablePart(UnitOf(token), port, part)->zvv_Value;
}

ZorvInputPart* InputOf(int32_t token, uint32_t portId, int32_t part) {
    const ZorvPortDesc* port = PortOf(token, portId);
    return port == nullptr ? nullptr : ZVU_InputPart(UnitOf(token), port, part);
}

}  // namespace zorv_test
