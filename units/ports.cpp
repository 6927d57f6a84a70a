// Port preparation at creation (units/defaults.cpp writes the defaults).
// Front only.
#include "units/unit.h"

#include "units/compute.h"


namespace {
void InitPart(ZorvUnit* unit, const ZorvPortDesc* port, int part) {
    switch (port->zvp_Kind) {
        case ZV_PORT_INPUT: {
            ZorvInputPart* in = ZVU_InputPart(unit, port, part);
            ZorvL_Init(&in->zvi_Link);
            // An unconnected input reads its own values, the block that timed sets fill.
            in->zvi_Block = in->zvi_Values;
            in->zvi_SignalType = port->zvp_SignalType;
            break;
        }
        case ZV_PORT_OUTPUT: ZorvL_Init(&ZVU_OutputPart(unit, port, part)->zvo_Inputs); break;
        case ZV_PORT_VARIABLE: ZVU_VariablePart(unit, port, part)->zvv_SignalType = port->zvp_SignalType; break;
        case ZV_PORT_QUEUE: {
            ZorvQueuePort* queue = ZVU_QueuePort(unit, port);
            queue->zvqp_SignalType = port->zvp_SignalType;
            // The port's default holds the channel count as a float. The cast cuts off the
            // fraction, so the added 0.1 keeps a value just below a whole number from losing one:
            // 1.99 gives 2, and 2.0 still gives 2.
            queue->zvqp_ChannelsPerFrame = static_cast<uint8_t>(port->zvp_Default + 0.1f);
            ZorvL_Init(&queue->zvqp_Segments);
            break;
        }
        case ZV_PORT_BUS_INPUT: ZorvL_Init(&ZVU_BusInputPart(unit, port, part)->zvb_Writers); break;
        case ZV_PORT_BUS_OUTPUT: {
            ZorvBusOutputPart* out = ZVU_BusOutputPart(unit, port, part);
            ZorvL_Init(&out->zvw_Link);
            out->zvw_Bus = nullptr;
            // With no bus to write into, the output still has a valid target block.
            out->zvw_Target = gZorvCompute.scratchBlock;
            break;
        }
        default: break;  // a table port starts with no table
    }
}
}  // namespace

// Meant for a unit not yet connected: on a connected one it would reset the links while their
// neighbours still point at them.
void ZVU_InitPorts(ZorvUnit* unit) {
    const ZorvUnitClass* cls = unit->zvu_Class;
    for (int p = 0; p < cls->zvc_NumPorts; ++p) {
        const ZorvPortDesc* port = &cls->zvc_Ports[p];
        for (int part = 0; part < port->zvp_NumParts; ++part) InitPart(unit, port, part);
    }
}
