// Creating a unit from its class: the record, its ports, the creation
// defaults and the kind's init operation.
// Front only.
#include <cstdint>

#include "core/callframe.h"
#include "core/front.h"
#include "core/things.h"
#include "units/unit.h"
#include "zorv.h"

namespace {
constexpr int32_t kAudioRate = 0;
constexpr int32_t kLine = 64;

// Where in its first line of the cache a kind's record begins: so that what
// its compute writes at every block (its outputs and variables, and the
// state after them up to the record's end) takes as few lines as it can.
// Thousands of voices then keep fewer lines in the cache.
uint8_t RecordOffset(const ZorvUnitClass* cls) {
    int32_t start = cls->zvc_InstanceSize;
    for (int p = 0; p < cls->zvc_NumPorts; ++p) {
        const ZorvPortDesc& port = cls->zvc_Ports[p];
        if ((port.zvp_Kind == ZV_PORT_OUTPUT || port.zvp_Kind == ZV_PORT_VARIABLE) && port.zvp_Offset < start) {
            start = port.zvp_Offset;
        }
    }
    const int32_t end = cls->zvc_InstanceSize;
    if (start >= end) return 0;
    int32_t best = 0;
    int32_t fewest = INT32_MAX;
    for (int32_t offset = 0; offset < kLine; offset += 8) {  // records hold nothing aligned beyond 8 bytes
        const int32_t lines = (offset + end + kLine - 1) / kLine - (offset + start) / kLine;
        if (lines < fewest) {
            fewest = lines;
            best = offset;
        }
    }
    return static_cast<uint8_t>(best);
}
}  // namespace

const ZorvUnitClass* ZVU_FindClass(uint32_t typeId) {
    for (const ZorvUnitClass* cls = gZorvFront.zvf_Classes; cls != nullptr; cls = cls->zvc_Next) {
        if (cls->zvc_TypeId == typeId) return cls;
    }
    return nullptr;
}

extern "C" int32_t Zorv_CreateUnit(int32_t typeId, int32_t rate, int32_t param) {
    if (!ZorvF_IsInitialized()) return ZORV_ERR_NOT_INITIALIZED;
    const ZorvUnitClass* cls = ZVU_FindClass(static_cast<uint32_t>(typeId));
    if (cls == nullptr) return ZORV_ERR_INVALID_UNIT_TYPE;
    if (rate != kAudioRate) return ZORV_ERR_INVALID_RATE;

    ZorvCallFrame frame(ZorvCallFrame::NoCollect{});
    if (!frame.entered()) return frame.status();
    const int32_t token = ZorvF_CreateThingAt(cls->zvc_InstanceSize, ZORV_THING_UNIT, RecordOffset(cls));
    if (token < 0) return token;
    auto* unit = reinterpret_cast<ZorvUnit*>(ZorvF_FindThing(token));
    unit->zvu_Priority = 1;
    unit->zvu_Class = cls;
    unit->zvu_Compute = cls->zvc_Compute;
    unit->zvu_Sharing = cls->zvc_Sharing;
    ZVU_InitPorts(unit);
    ZVU_ApplyDefaults(unit, ZV_APPLY_AT_CREATE);
    if (cls->zvc_Init != nullptr) {
        const int32_t initialized = cls->zvc_Init(unit, param);
        if (initialized < 0) {
            // Runs the term operation too; the back never saw the unit.
            ZorvF_FreeThing(&unit->zvu_Thing, /*reachableByBack=*/false);
            return initialized;
        }
    }
    return token;
}
