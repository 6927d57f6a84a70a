// Starting and stopping units at a tick, and priorities, on the front: the
// calls post their commands, which units/running.cpp carries out on the back
// at their tick. Front only, inside the host mutex.
#include "core/atomic.h"
#include "core/bridge.h"
#include "core/callframe.h"
#include "core/commands.h"
#include "core/things.h"
#include "units/unit.h"
#include "zorv.h"

namespace {
constexpr int32_t kMaxPriority = 2;

ZorvUnit* FindUnit(int32_t token) { return reinterpret_cast<ZorvUnit*>(ZorvF_FindThingOfType(token, ZORV_THING_UNIT)); }

int32_t PostRunCommand(int8_t command, int32_t time, ZorvUnit* unit) {
    const int32_t room = ZorvF_MakeRoomToPost();  // before a node is taken
    if (room != 0) return room;
    ZorvCommand* node = ZorvF_TakeCommand();
    if (node == nullptr) return ZORV_ERR_MEMORY;
    node->zvn_Command = command;
    node->zvn_Unit = unit;
    node->zvn_Time = time;
    return ZorvF_PostCommand(node);
}
}  // namespace

extern "C" int32_t Zorv_StartUnitAt(int32_t time, int32_t token) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    ZorvUnit* unit = FindUnit(token);
    if (unit == nullptr) return ZORV_ERR_INVALID_TOKEN;
    if (unit->zvu_Circuit != nullptr) return 0;  // a member is run by its circuit
    return PostRunCommand(ZORV_CMD_START_UNIT, time, unit);
}

extern "C" int32_t Zorv_StartUnit(int32_t token) { return Zorv_StartUnitAt(Zorv_GetTickCount(), token); }

extern "C" int32_t Zorv_StopUnitAt(int32_t time, int32_t token) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    ZorvUnit* unit = FindUnit(token);
    if (unit == nullptr) return ZORV_ERR_INVALID_TOKEN;
    return PostRunCommand(ZORV_CMD_STOP_UNIT, time, unit);
}

extern "C" int32_t Zorv_StopUnit(int32_t token) { return Zorv_StopUnitAt(Zorv_GetTickCount(), token); }

extern "C" int32_t Zorv_SetPriority(int32_t token, int32_t priority) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    ZorvUnit* unit = FindUnit(token);
    if (unit == nullptr) return ZORV_ERR_INVALID_TOKEN;
    if (priority < 0 || priority > kMaxPriority) return ZORV_ERR_INVALID_PRIORITY;
    // The back reads it when it starts the unit, maybe while this runs.
    ZorvA_StoreRelaxed(unit->zvu_Priority, static_cast<uint8_t>(priority));
    return 0;
}

extern "C" int32_t Zorv_GetPriority(int32_t token) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    ZorvUnit* unit = FindUnit(token);
    if (unit == nullptr) return ZORV_ERR_INVALID_TOKEN;
    return unit->zvu_Priority;
}
