// Port values on the front: the lookup every port call shares, posting timed
// sets (units/port_apply.cpp applies them on the back at their tick), reads,
// and signal types. Front only, inside the host mutex.
#include <cmath>

#include "core/atomic.h"
#include "core/bridge.h"
#include "core/callframe.h"
#include "core/commands.h"
#include "core/front.h"
#include "core/memory.h"
#include "core/things.h"
#include "units/unit.h"
#include "zorv.h"

namespace {
// Zorv_GetPort returns a value and an error through one double, so an error code is shifted far
// below ordinary port values: a code of -5 would come back as -1000005.0. A caller adds the same
// bias to recover it.
constexpr double kGetPortErrorBias = 1000000.0;
// The range test in Zorv_SetPortSignalType takes this as the highest type number, so a type
// numbered above it is refused until this is raised.
constexpr int32_t kMaxSignalType = ZV_SIGNAL_RAW;

// Splits the signal types into two groups, between which Zorv_SetPortSignalType refuses to switch.
// A type not listed here, a ramp time for instance, counts as unsigned.
bool IsSigned(uint8_t type) {
    return type == ZV_SIGNAL_SIGNED || type == ZV_SIGNAL_FREQUENCY || type == ZV_SIGNAL_FILTER_FREQUENCY ||
           type == ZV_SIGNAL_RAW;
}

// Gives the address of the stored type, so that one lookup serves both reading and writing it. A
// queue port has a single type for the whole port, whichever part is named. Callers dereference
// the result untested, so a kind that ZV_MASK_SIGNAL_TYPE lets through needs a case here.
uint8_t* SignalTypeOf(ZorvUnit* unit, const ZorvPortDesc* port, int32_t part) {
    switch (port->zvp_Kind) {
        case ZV_PORT_INPUT: return &ZVU_InputPart(unit, port, part)->zvi_SignalType;
        case ZV_PORT_VARIABLE: return &ZVU_VariablePart(unit, port, part)->zvv_SignalType;
        case ZV_PORT_QUEUE: return &ZVU_QueuePort(unit, port)->zvqp_SignalType;
        default: return nullptr;
    }
}

// The port comes first because the valid part range is in its description. When only the part is
// wrong, the unit and port are already filled in, so callers go by the result and not by the
// pointers.
int32_t FindPart(int32_t unitToken, int32_t portId, int32_t part, uint32_t mask, ZorvUnit** unit,
                 const ZorvPortDesc** port) {
    const int32_t found = ZVU_FindPort(unitToken, static_cast<uint32_t>(portId), mask, unit, port);
    if (found != 0) return found;
    return ZVU_CheckPart(*port, part);
}

// Posts the value unconverted, only narrowed to float. ZVU_ApplyPortValue converts it at the tick
// with the signal type the part has then, so a type change made after the post still affects it.
// The part must have passed ZVU_CheckPart, or the 16-bit cast could turn it into another one.
int32_t PostSetPort(int32_t time, ZorvUnit* unit, const ZorvPortDesc* port, int32_t part, double value) {
    const int32_t room = ZorvF_MakeRoomToPost();  // before a node is taken
    if (room != 0) return room;
    ZorvCommand* node = ZorvF_TakeCommand();
    if (node == nullptr) return ZORV_ERR_MEMORY;
    node->zvn_Command = ZORV_CMD_SET_PORT;
    node->zvn_Value = static_cast<float>(value);
    node->zvn_Port = port;
    node->zvn_Part = static_cast<uint16_t>(part);
    node->zvn_Time = time;
    node->zvn_Unit = unit;
    return ZorvF_PostCommand(node);
}

// The first frame of an output's latest block. While the engine runs in real
// time the callback may be computing the block: the read takes the frame
// the back published after the last tick, never the block itself. Otherwise
// no tick runs beside this call (a non-real-time tick holds the host
// mutex), and the block is read.
float FirstFrame(const ZorvOutputPart* output) {
    const bool realTime = gZorvFront.zvf_StartCount > 0 && (gZorvFront.zvf_StartFlags & ZORV_START_NRT_FLAG) == 0;
    return realTime ? ZorvA_LoadRelaxed(output->zvo_Latest) : output->zvo_Values[0];
}

// The frames a data-queue port has stepped through, or the error.
int32_t PortFrames(int32_t unitToken, int32_t portId, int32_t part) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    ZorvUnit* unit = nullptr;
    const ZorvPortDesc* port = nullptr;
    // The part is only checked for range: the frame count belongs to the whole queue port, so
    // every valid part gives the same number.
    const int32_t found = FindPart(unitToken, portId, part, ZV_MASK_QUEUE, &unit, &port);
    if (found != 0) return found;
    return ZorvA_LoadRelaxed(ZVU_QueuePort(unit, port)->zvqp_FrameCount);  // the back may be counting
}
}  // namespace

// Searches the class's port table in order, and writes the unit and port only on success. Kinds
// are tested as bits, so one mask can admit several of them.
int32_t ZVU_FindPort(int32_t unitToken, uint32_t portId, uint32_t mask, ZorvUnit** unit, const ZorvPortDesc** port) {
    auto* found = reinterpret_cast<ZorvUnit*>(ZorvF_FindThingOfType(unitToken, ZORV_THING_UNIT));
    if (found == nullptr) return ZORV_ERR_INVALID_TOKEN;
    const ZorvUnitClass* cls = found->zvu_Class;
    for (int i = 0; i < cls->zvc_NumPorts; ++i) {
        const ZorvPortDesc* candidate = &cls->zvc_Ports[i];
        if (candidate->zvp_Id != portId) continue;
        // The first port with the id decides: one of the wrong kind ends the search with a type
        // error, which tells the caller that the id itself exists.
        if ((candidate->zvp_Kind & mask) == 0) return ZORV_ERR_INVALID_PORT_TYPE;
        *unit = found;
        *port = candidate;
        return 0;
    }
    return ZORV_ERR_NOT_FOUND;
}

// Parts count from 0: a port with two parts takes 0 and 1, and refuses -1 and 2.
int32_t ZVU_CheckPart(const ZorvPortDesc* port, int32_t part) {
    return (part >= 0 && part < port->zvp_NumParts) ? 0 : ZORV_ERR_INVALID_PARTNUM;
}

extern "C" int32_t Zorv_SetPortAt(int32_t time, int32_t unitToken, int32_t portId, int32_t part, double value) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    ZorvUnit* unit = nullptr;
    const ZorvPortDesc* port = nullptr;
    const int32_t found = FindPart(unitToken, portId, part, ZV_MASK_SET, &unit, &port);
    if (found != 0) return found;
    const int32_t posted = PostSetPort(time, unit, port, part, value);
    if (posted != 0) return posted;
    // The set is already posted here, so the warning is no refusal: the back still writes the
    // value into the input's own block, though Zorv_GetPort reads the source while the connection
    // lasts.
    if (port->zvp_Kind == ZV_PORT_INPUT && ZVU_InputPart(unit, port, part)->zvi_Source != nullptr) {
        return ZORV_WARN_PORT_ALREADY_CONNECTED;
    }
    return 0;
}

// Still a posted command, so a Zorv_GetPort right after it may return the old value.
extern "C" int32_t Zorv_SetPort(int32_t unit, int32_t portId, int32_t part, double value) {
    return Zorv_SetPortAt(Zorv_GetTickCount(), unit, portId, part, value);
}

extern "C" double Zorv_GetPort(int32_t unitToken, int32_t portId, int32_t part) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status() - kGetPortErrorBias;
    ZorvUnit* unit = nullptr;
    const ZorvPortDesc* port = nullptr;
    const int32_t found = FindPart(unitToken, portId, part, ZV_MASK_GET, &unit, &port);
    if (found != 0) return found - kGetPortErrorBias;
    switch (port->zvp_Kind) {
        case ZV_PORT_OUTPUT: return FirstFrame(ZVU_OutputPart(unit, port, part));
        case ZV_PORT_INPUT: {
            const ZorvInputPart* in = ZVU_InputPart(unit, port, part);
            if (in->zvi_Source != nullptr) return FirstFrame(in->zvi_Source);
            // One frame stands for the block, since a set fills every frame alike. The value is
            // the converted one: 1.5 set on a signed input reads back as 1.0.
            return ZorvA_LoadRelaxed(in->zvi_Values[0]);  // the back writes them atomically
        }
        default: return ZorvA_LoadRelaxed(ZVU_VariablePart(unit, port, part)->zvv_Value);
    }
}

// The Java side tells every failure by -1; C callers get the error code.
int32_t ZorvF_GetPortFrames(int32_t unitToken, int32_t portId, int32_t part) {
    const int32_t frames = PortFrames(unitToken, portId, part);
    return frames < 0 ? -1 : frames;
}

extern "C" int32_t Zorv_GetPortFrames(int32_t unitToken, int32_t portId, int32_t part) {
    return PortFrames(unitToken, portId, part);
}

int32_t ZorvF_GetNumParts(int32_t unitToken, int32_t portId) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    ZorvUnit* unit = nullptr;
    const ZorvPortDesc* port = nullptr;
    const int32_t found = ZVU_FindPort(unitToken, static_cast<uint32_t>(portId), ZV_MASK_ANY, &unit, &port);
    if (found != 0) return found;
    return port->zvp_NumParts;
}

extern "C" int32_t Zorv_GetNumParts(int32_t unitToken, int32_t portId) { return ZorvF_GetNumParts(unitToken, portId); }

extern "C" int32_t Zorv_SetPortSignalType(int32_t unitToken, int32_t portId, int32_t part, int32_t signalType) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    // Tested before the narrowing to eight bits below, where 256 would become 0 and pass for a
    // valid type.
    if (signalType < 0 || signalType > kMaxSignalType) return ZORV_ERR_INVALID_SIGNAL_TYPE;
    ZorvUnit* unit = nullptr;
    const ZorvPortDesc* port = nullptr;
    const int32_t found = FindPart(unitToken, portId, part, ZV_MASK_SIGNAL_TYPE, &unit, &port);
    if (found != 0) return found;
    // Compared with the type in the port's description, not the part's current one, so repeated
    // changes cannot leave the port's original group.
    if (IsSigned(static_cast<uint8_t>(signalType)) != IsSigned(port->zvp_SignalType)) {
        return ZORV_ERR_SIGNED_UNSIGNED_SWITCH;
    }
    *SignalTypeOf(unit, port, part) = static_cast<uint8_t>(signalType);
    return 0;
}

extern "C" int32_t Zorv_GetPortSignalType(int32_t unitToken, int32_t portId, int32_t part) {
    ZorvUnit* unit = nullptr;
    const ZorvPortDesc* port = nullptr;
    const int32_t found = FindPart(unitToken, portId, part, ZV_MASK_SIGNAL_TYPE, &unit, &port);
    if (found != 0) return found;
    return *SignalTypeOf(unit, port, part);
}
