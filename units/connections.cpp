// Connections: an output feeds any number of inputs, any number of bus
// outputs feed a bus input. They are made and broken by the front, directly
// in the part records, inside the host mutex. The back sees a connection
// only through the one pointer a compute operation reads (an input's block,
// a bus output's target), written with a single atomic store before the part
// is linked; the source or bus fields, which only the front reads, come last.
#include "units/compute.h"
#include "core/atomic.h"
#include "core/callframe.h"
#include "units/batches.h"
#include "units/unit.h"
#include "zorv.h"

namespace {
// Front only; set at every fresh initialisation.
ZVU_QueueEmptier gQueueEmptier = nullptr;

// Both connecting and disconnecting an input end here, so no change of its block goes without a
// new plan generation. The pointer given is either a source's output values or the input's own
// values.
void PublishBlock(ZorvInputPart* input, const float* block) {
    ZorvA_Store(input->zvi_Block, block);
    ZVU_ChangePlans();  // after the store: a pass that sees the new plan generation sees the block
}

void PublishTarget(ZorvBusOutputPart* writer, float* target) {
    ZorvA_Store(writer->zvw_Target, target);
    ZVU_ChangePlans();  // batches of bus writers keep their targets under a plan
}

// The casts hold only while the link is the first member of its part record; moving it would make
// every walk over a connection list read the wrong memory.
ZorvInputPart* InputOfLink(ZorvNode* link) { return reinterpret_cast<ZorvInputPart*>(link); }
ZorvBusOutputPart* WriterOfLink(ZorvNode* link) { return reinterpret_cast<ZorvBusOutputPart*>(link); }

// The result of `op` is dropped, so a part that answers ZORV_ERR_NOT_CONNECTED does not end the
// walk over the remaining parts.
template <typename Part, typename Op>
void ForEachPart(ZorvUnit* unit, const ZorvPortDesc* port, Op op) {
    for (int part = 0; part < port->zvp_NumParts; ++part) op(ZVU_PartAt<Part>(unit, port, part));
}
}  // namespace

// An input has one link and so one source: an old connection is broken first, even one to the same
// output. The new one is still made, and the warning only reports the replacement. Between the two
// stores the back may see the input's own values.
int32_t ZVU_ConnectInput(ZorvOutputPart* output, ZorvInputPart* input) {
    int32_t result = 0;
    if (input->zvi_Source != nullptr) {
        ZVU_DisconnectInput(input);
        result = ZORV_WARN_PORT_ALREADY_CONNECTED;
    }
    PublishBlock(input, output->zvo_Values);
    ZorvL_InsertBefore(&output->zvo_Inputs, &input->zvi_Link);
    input->zvi_Source = output;
    return result;
}

// The same replacement rule holds for a bus output, which adds into one bus at a time; between the
// two stores its target is the scratch block.
int32_t ZVU_ConnectBus(ZorvBusOutputPart* writer, ZorvBusInputPart* bus) {
    int32_t result = 0;
    if (writer->zvw_Bus != nullptr) {
        ZVU_DisconnectWriter(writer);
        result = ZORV_WARN_PORT_ALREADY_CONNECTED;
    }
    PublishTarget(writer, bus->zvb_Sum);
    ZorvL_InsertBefore(&bus->zvb_Writers, &writer->zvw_Link);
    writer->zvw_Bus = bus;
    return result;
}

// The input falls back to its own value block, so its block pointer is not null after a
// disconnection.
int32_t ZVU_DisconnectInput(ZorvInputPart* input) {
    if (input->zvi_Source == nullptr) return ZORV_ERR_NOT_CONNECTED;
    PublishBlock(input, input->zvi_Values);
    input->zvi_Source = nullptr;
    ZorvL_Remove(&input->zvi_Link);
    return 0;
}

// Breaks every connection of the output, one store and one new plan generation for each input:
// three inputs make three.
int32_t ZVU_DisconnectOutput(ZorvOutputPart* output) {
    if (ZorvL_IsEmpty(&output->zvo_Inputs)) return ZORV_ERR_NOT_CONNECTED;
    while (!ZorvL_IsEmpty(&output->zvo_Inputs)) {
        ZorvInputPart* input = InputOfLink(output->zvo_Inputs.next);
        // Without this test an input in the list with no source would be refused by
        // ZVU_DisconnectInput and stay linked, and the loop would never end. Inputs handled before
        // the mismatch stay disconnected.
        if (input->zvi_Source != output) return ZORV_ERR_BAD_CONNECTION;
        ZVU_DisconnectInput(input);
    }
    return 0;
}

int32_t ZVU_DisconnectBus(ZorvBusInputPart* bus) {
    if (ZorvL_IsEmpty(&bus->zvb_Writers)) return ZORV_ERR_NOT_CONNECTED;
    while (!ZorvL_IsEmpty(&bus->zvb_Writers)) {
        ZorvBusOutputPart* writer = WriterOfLink(bus->zvb_Writers.next);
        if (writer->zvw_Bus != bus) return ZORV_ERR_BAD_CONNECTION;
        ZVU_DisconnectWriter(writer);
    }
    return 0;
}

// The target becomes the shared scratch block instead of null, so the bus output keeps a block to
// add into while it has no bus.
int32_t ZVU_DisconnectWriter(ZorvBusOutputPart* writer) {
    if (writer->zvw_Bus == nullptr) return ZORV_ERR_NOT_CONNECTED;
    PublishTarget(writer, gZorvCompute.scratchBlock);
    writer->zvw_Bus = nullptr;
    ZorvL_Remove(&writer->zvw_Link);
    return 0;
}

// Until an emptier is set, ZVU_DisconnectAll leaves queue ports as they are.
void ZVU_SetQueueEmptier(ZVU_QueueEmptier emptier) { gQueueEmptier = emptier; }

// Unconnected parts are no error here, and the result is always 0. A circuit's class has no ports,
// so the connections of its members are untouched.
int32_t ZVU_DisconnectAll(ZorvUnit* unit) {
    const ZorvUnitClass* cls = unit->zvu_Class;
    if (cls == nullptr) return 0;
    for (int p = 0; p < cls->zvc_NumPorts; ++p) {
        const ZorvPortDesc* port = &cls->zvc_Ports[p];
        switch (port->zvp_Kind) {
            case ZV_PORT_INPUT: ForEachPart<ZorvInputPart>(unit, port, ZVU_DisconnectInput); break;
            case ZV_PORT_OUTPUT: ForEachPart<ZorvOutputPart>(unit, port, ZVU_DisconnectOutput); break;
            case ZV_PORT_BUS_INPUT: ForEachPart<ZorvBusInputPart>(unit, port, ZVU_DisconnectBus); break;
            case ZV_PORT_BUS_OUTPUT: ForEachPart<ZorvBusOutputPart>(unit, port, ZVU_DisconnectWriter); break;
            case ZV_PORT_TABLE: {
                ZorvTablePort* table = ZVU_TablePort(unit, port);
                if (table->zvtp_Table != nullptr) {
                    ZorvThing* old = table->zvtp_Table;
                    // The port is cleared before the reference is dropped, so it does not keep
                    // pointing at a table whose last reference this may have been.
                    table->zvtp_Table = nullptr;
                    ZorvF_DropReference(old);
                }
                break;
            }
            case ZV_PORT_QUEUE:
                if (gQueueEmptier != nullptr) gQueueEmptier(ZVU_QueuePort(unit, port));
                break;
            default: break;  // a variable holds no connection
        }
    }
    return 0;
}

// Both ends are looked up and checked before anything changes, so a call refused for a bad unit,
// port or part leaves existing connections alone. The source's error is reported first.
extern "C" int32_t Zorv_ConnectUnits(int32_t sourceUnit, int32_t sourcePort, int32_t sourcePart, int32_t destUnit,
                                     int32_t destPort, int32_t destPart) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    ZorvUnit* from = nullptr;
    const ZorvPortDesc* fromPort = nullptr;
    int32_t found = ZVU_FindPort(sourceUnit, static_cast<uint32_t>(sourcePort), ZV_MASK_CONNECT_SOURCE, &from, &fromPort);
    if (found == 0) found = ZVU_CheckPart(fromPort, sourcePart);
    if (found != 0) return found;
    ZorvUnit* to = nullptr;
    const ZorvPortDesc* toPort = nullptr;
    found = ZVU_FindPort(destUnit, static_cast<uint32_t>(destPort), ZV_MASK_CONNECT_DEST, &to, &toPort);
    if (found == 0) found = ZVU_CheckPart(toPort, destPart);
    if (found != 0) return found;

    // Each lookup judges one end alone; the pair is judged here. An output cannot feed a bus input
    // directly, nor a bus output a plain input.
    if (fromPort->zvp_Kind == ZV_PORT_OUTPUT && toPort->zvp_Kind == ZV_PORT_INPUT) {
        return ZVU_ConnectInput(ZVU_OutputPart(from, fromPort, sourcePart), ZVU_InputPart(to, toPort, destPart));
    }
    if (fromPort->zvp_Kind == ZV_PORT_BUS_OUTPUT && toPort->zvp_Kind == ZV_PORT_BUS_INPUT) {
        return ZVU_ConnectBus(ZVU_BusOutputPart(from, fromPort, sourcePart), ZVU_BusInputPart(to, toPort, destPart));
    }
    return ZORV_ERR_INCOMPATIBLE_PORTS;
}

// An input or bus output loses its single connection, an output or bus input all of its
// connections.
extern "C" int32_t Zorv_DisconnectUnits(int32_t unitToken, int32_t portId, int32_t part) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    ZorvUnit* unit = nullptr;
    const ZorvPortDesc* port = nullptr;
    int32_t found = ZVU_FindPort(unitToken, static_cast<uint32_t>(portId), ZV_MASK_DISCONNECT, &unit, &port);
    if (found == 0) found = ZVU_CheckPart(port, part);
    if (found != 0) return found;
    switch (port->zvp_Kind) {
        case ZV_PORT_INPUT: return ZVU_DisconnectInput(ZVU_InputPart(unit, port, part));
        case ZV_PORT_OUTPUT: return ZVU_DisconnectOutput(ZVU_OutputPart(unit, port, part));
        case ZV_PORT_BUS_INPUT: return ZVU_DisconnectBus(ZVU_BusInputPart(unit, port, part));
        // The port is taken for a bus output without a test, so ZV_MASK_DISCONNECT must admit no
        // kinds beyond the three cases above and that one.
        default: return ZVU_DisconnectWriter(ZVU_BusOutputPart(unit, port, part));
    }
}
