// Command nodes: the record of one timed command, which the back executes
// at its tick; on the front, taking one from its pool, giving one back
// unused, and posting a filled one for its unit. The record is shared (the
// front fills it, the back reads it after the post); the calls are the
// front's, inside the host mutex.
#pragma once

#include <cstdint>

#include "core/ringlist.h"

struct ZorvUnit;
struct ZorvSegment;

// Command kinds of a command node.
enum : int8_t {
    ZORV_CMD_SET_PORT = 0,
    ZORV_CMD_START_UNIT = 1,
    ZORV_CMD_STOP_UNIT = 2,
    ZORV_CMD_CLEAR_QUEUE = 3,
    ZORV_CMD_QUEUE_DATA = 4,
};

// One timed command. A node taken from the pool keeps old values in the
// fields its command does not use; the back reads only its kind's fields.
struct ZorvCommand {
    ZorvNode zvn_Link;          // scheduler bucket; on the return list prev = kind
    int32_t zvn_Time;           // tick at which the command takes effect
    uint16_t zvn_Part;          // part index (set port)
    int8_t zvn_Command;         // ZORV_CMD_...
    float zvn_Value;            // value (set port), already single precision
    ZorvUnit* zvn_Unit;         // the target; the node holds one reference
    ZorvSegment* zvn_Segment;   // the segment to queue (queue data)
    const void* zvn_Port;       // port descriptor, or the queue port storage
};

// Gives the bridge what the front does with a command node the back
// returns: back to its pool. At a fresh initialisation.
void ZorvF_RegisterCommandReturns();

// A command node from the pool (none when it cannot be allocated), and a
// node given back to its pool unused.
ZorvCommand* ZorvF_TakeCommand();
void ZorvF_GiveBack(ZorvNode* pool, ZorvNode* node);
// The post takes the node's reference on the unit; when it fails, the node
// goes back to its pool and the reference is dropped again, so a failed post
// leaves everything as it was.
int32_t ZorvF_PostCommand(ZorvCommand* node);
