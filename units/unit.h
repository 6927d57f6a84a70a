// Unit classes, port descriptors, port part records and the unit record.
//
// A unit kind is a static class: a type id, the size of its instance record,
// a port table and three functions. A kind's instance record is its own
// struct that begins with ZorvUnit and continues with its port part arrays
// and private state; port offsets and the instance size are taken from that
// struct with offsetof and sizeof, never written by hand.
//
// Shared: the records, and the unit support (ZVU_) that either side calls on
// the records it holds at that moment.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/atomic.h"
#include "core/ringlist.h"
#include "core/things.h"

struct ZorvUnit;
struct ZorvUnitClass;
struct ZVU_LaneState;

using ZorvInitFunction = int (*)(ZorvUnit* unit, int param);
using ZorvTermFunction = int (*)(ZorvUnit* unit);
using ZorvComputeFunction = void (*)(ZorvUnit* unit);

constexpr int ZORV_BLOCK = 8;  // frames per block; a tick has 8 blocks

// A batch compute: the units of one batch, in list order, one per lane
// (units/batches.h).
using ZVU_BatchCompute = void (*)(ZorvUnit* const* units);

// A kind with lane computes on the chosen path, as the planner reads it
// (units/planner.h): its units are recognised by their compute function.
struct ZVU_LaneKind {
    ZorvComputeFunction single;  // a unit alone
    uint8_t width;               // W: units of one vector of lanes; 0: no lanes on this path
    ZVU_BatchCompute lanes;      // W units
    ZVU_BatchCompute pairs;      // 2W units, two vectors side by side; or none
    // More than 2W units, up to ZVU_LONGEST_RUN, their number in the
    // leader's zvu_BatchSize and a lane state (units/lane_states.h) always
    // given to the leader; or none.
    ZVU_BatchCompute runs;
};

constexpr int ZVU_MAX_LANES = 16;  // units in a batch of lanes (a pair) at most
constexpr int ZVU_LONGEST_RUN = 60;  // units in a run at most
constexpr int ZVU_LANE_SINE = 0;
constexpr int ZVU_LANE_SAWTOOTH = 1;
constexpr int ZVU_LANE_BIQUAD = 2;
constexpr int ZVU_LANE_STATE_VARIABLE = 3;
constexpr int ZVU_LANE_BUS_WRITER = 4;
constexpr int ZVU_LANE_LINE_OUT = 5;
constexpr int ZVU_LANE_BAND_SAWTOOTH = 6;
constexpr int ZVU_LANE_BAND_SQUARE = 7;
constexpr int ZVU_LANE_BAND_PULSE = 8;
constexpr int ZVU_LANE_BAND_IMPULSE = 9;
constexpr int ZVU_LANE_BAND_TRIANGLE = 10;
// The kinds that combine their inputs frame by frame (ugens/arithmetic_vector.cpp).
constexpr int ZVU_LANE_MATH_ADD = 11;
constexpr int ZVU_LANE_MATH_ADD_UNSIGNED = 12;
constexpr int ZVU_LANE_MATH_SUBTRACT = 13;
constexpr int ZVU_LANE_MATH_MULTIPLY = 14;
constexpr int ZVU_LANE_MATH_MULTIPLY_UNSIGNED = 15;
constexpr int ZVU_LANE_MATH_MULTIPLY_ADD = 16;
constexpr int ZVU_LANE_MATH_MULTIPLY_ADD_UNSIGNED = 17;
constexpr int ZVU_LANE_MATH_DIVIDE = 18;
constexpr int ZVU_LANE_MATH_MAXIMUM = 19;
constexpr int ZVU_LANE_MATH_MINIMUM = 20;
constexpr int ZVU_LANE_MATH_COMPARE = 21;
constexpr int ZVU_LANE_MATH_SELECT = 22;
constexpr int ZVU_LANE_CROSS_FADE = 23;
constexpr int ZVU_LANE_CROSS_FADE_2D = 24;
constexpr int ZVU_LANE_PAN = 25;
constexpr int ZVU_LANE_PAN_GAINS = 26;
constexpr int ZVU_LANE_BUS_READER = 27;
constexpr int ZVU_LANE_LINE_IN = 28;
// White noise and the phase oscillators other than the sine and the
// sawtooth (ugens/waves_vector.cpp).
constexpr int ZVU_LANE_NOISE_WHITE = 29;
constexpr int ZVU_LANE_SQUARE = 30;
constexpr int ZVU_LANE_TRIANGLE = 31;
constexpr int ZVU_LANE_PULSE = 32;
constexpr int ZVU_LANE_IMPULSE = 33;
// The direct-form filters besides the biquad, the spring-mass resonator, the
// exponential and linear lags, the peak follower and the latch
// (ugens/recursive_vector.cpp).
constexpr int ZVU_LANE_ONE_POLE = 34;
constexpr int ZVU_LANE_ONE_ZERO = 35;
constexpr int ZVU_LANE_ONE_POLE_ONE_ZERO = 36;
constexpr int ZVU_LANE_TWO_POLE = 37;
constexpr int ZVU_LANE_LAG_EXPONENTIAL = 38;
constexpr int ZVU_LANE_FOLLOWER_PEAK = 39;
constexpr int ZVU_LANE_SPRING_MASS = 40;
constexpr int ZVU_LANE_GATE_LATCH = 41;
constexpr int ZVU_LANE_LAG_LINEAR = 42;
// The table readers, in batches by their one-unit computes
// (ugens/call_batches.cpp).
constexpr int ZVU_LANE_WAVE_TABLE = 43;
constexpr int ZVU_LANE_TABLE_LOOKUP = 44;
constexpr int ZVU_LANE_GATE_SCHMITT = 45;  // ugens/recursive_vector.cpp
constexpr int ZVU_LANE_VAR_RATE = 46;  // ugens/players_vector.cpp
constexpr int ZVU_LANE_ENVELOPE = 47;  // ugens/envelope_lanes.cpp
constexpr int ZVU_LANE_DELAY_FIXED = 48;     // ugens/delays.cpp
constexpr int ZVU_LANE_DELAY_VARIABLE = 49;  // ugens/delays_vector.cpp
// The sample players and recorders that read or write one frame per engine
// frame (ugens/players_vector.cpp).
constexpr int ZVU_LANE_PLAYER_SAMPLE_MONO = 50;
constexpr int ZVU_LANE_PLAYER_SAMPLE_STEREO = 51;
constexpr int ZVU_LANE_RECORDER_SAMPLE_MONO = 52;
constexpr int ZVU_LANE_RECORDER_SAMPLE_STEREO = 53;
constexpr int ZVU_LANE_NOISE_INTERPOLATED = 54;  // ugens/oscillators_vector.cpp
constexpr int ZVU_LANE_ENV_PARABOLIC = 55;       // ugens/recursive_vector.cpp
// A lane kind no kind fills has width 0: the planner and the unit reference
// pass over it.
constexpr int ZVU_LANE_KINDS = 56;

// What a kind's compute touches besides its own record (with any buffer the
// record owns), its input blocks, its bus parts and data nobody writes while
// units compute (tables, the line input): the planner keeps two units'
// order where both touch the same (units/planner.h). The kinds' table is in
// ugens/sharing.cpp; a kind not in it may touch anything.
enum : uint8_t {
    ZVU_SHARES_ANYTHING = 0,    // unknown: keeps its place against every unit
    ZVU_SHARES_NOTHING = 1,     // nothing beyond what its ports say
    ZVU_SHARES_MIX = 2,         // adds into the stereo mix
    ZVU_SHARES_RANDOM = 3,      // steps the shared random generator
    ZVU_SHARES_QUEUED_DATA = 4, // steps a data queue over samples or envelopes, writing into them
    ZVU_SHARES_READ_DATA = 5,   // steps a data queue over samples or envelopes, only reading them
    // Steps the shared random generator too, and its batches draw for their
    // units one after another in list order, so units of the kind may share
    // a batch (in list order) as sums do.
    ZVU_SHARES_RANDOM_IN_ORDER = 6,
};

// Port kinds (one flag per port); lookups name the kinds they accept as a mask.
enum : uint8_t {
    ZV_PORT_INPUT = 1,
    ZV_PORT_OUTPUT = 2,
    ZV_PORT_VARIABLE = 4,
    ZV_PORT_QUEUE = 8,
    ZV_PORT_TABLE = 16,
    ZV_PORT_BUS_INPUT = 32,
    ZV_PORT_BUS_OUTPUT = 64,
};

// When a port's default is written: at creation, at every start.
enum : uint8_t {
    ZV_APPLY_NEVER = 0,
    ZV_APPLY_AT_CREATE = 1,
    ZV_APPLY_AT_START = 2,
};

// Signal types: how a value written into a port is converted.
enum : uint8_t {
    ZV_SIGNAL_SIGNED = 0,
    ZV_SIGNAL_UNSIGNED = 1,
    ZV_SIGNAL_FREQUENCY = 2,
    ZV_SIGNAL_SAMPLE_RATE = 3,
    ZV_SIGNAL_HALF_LIFE = 4,
    ZV_SIGNAL_RAMP_TIME = 5,
    ZV_SIGNAL_FILTER_FREQUENCY = 6,
    ZV_SIGNAL_RAW = 7,
};

struct ZorvPortDesc {
    uint32_t zvp_Id;
    float zvp_Default;
    uint8_t zvp_ApplyWhen;
    uint8_t zvp_Kind;
    uint8_t zvp_SignalType;
    uint8_t zvp_NumParts;
    uint16_t zvp_Offset;
};

struct ZorvUnitClass {
    const ZorvUnitClass* zvc_Next;
    uint32_t zvc_TypeId;
    uint16_t zvc_InstanceSize;
    uint16_t zvc_NumPorts;
    const ZorvPortDesc* zvc_Ports;
    ZorvInitFunction zvc_Init;
    ZorvTermFunction zvc_Term;
    ZorvComputeFunction zvc_Compute;
    // What the kind's compute touches besides its own record (ZVU_SHARES_...),
    // set by the registry from the kinds' table (ugens/sharing.h).
    uint8_t zvc_Sharing = ZVU_SHARES_ANYTHING;
};

// ---- Port part records ----------------------------------------------------

struct ZorvOutputPart;

struct ZorvInputPart {
    ZorvNode zvi_Link;              // member of the source's zvo_Inputs while connected
    const float* zvi_Block;         // what the unit reads: zvi_Values or the source's values
    float zvi_Values[ZORV_BLOCK];   // the value last set, repeated
    ZorvOutputPart* zvi_Source;     // the connected output part, or none
    uint8_t zvi_SignalType;
};

// The 8 values an input part reads in this block: its own values, or those of
// the output it is connected to. The front may switch the pointer at any
// moment; a block sees either the old or the new connection, and the
// acquiring load makes a source the front has just created visible whole.
inline const float* ZVU_Block(const ZorvInputPart& in) { return ZorvA_Load(in.zvi_Block); }

struct ZorvOutputPart {
    float zvo_Values[ZORV_BLOCK];   // the block the unit computes
    ZorvNode zvo_Inputs;            // the input parts reading it
    // What the front reads (Zorv_GetPort) while the back may be computing
    // the block: its first frame as it was after the last tick, or after a
    // stop held the block; the back publishes it (ZVU_PublishOutputs).
    float zvo_Latest;
};

// A variable the back writes while the front may read it at any time
// (Zorv_GetPort of Phase or CurrentValue): a relaxed atomic store, which is a
// plain store on the machine.
inline void ZVU_WriteBack(float& value, float v) { ZorvA_StoreRelaxed(value, v); }

struct ZorvVariablePart {
    float zvv_Value;
    uint8_t zvv_SignalType;
};

struct ZorvQueuePort {
    uint8_t* zvqp_Start;
    uint8_t* zvqp_Position;
    int32_t zvqp_Frames;
    int32_t zvqp_FramesLeft;
    int32_t zvqp_FrameCount;
    uint16_t zvqp_Flags;
    uint8_t zvqp_SignalType;
    uint8_t zvqp_ChannelsPerFrame;
    ZorvThing* zvqp_Current;
    ZorvNode zvqp_Segments;
};

struct ZorvTablePort {
    ZorvThing* zvtp_Table;
    float zvtp_Scale;
};

struct ZorvBusInputPart {
    ZorvNode zvb_Writers;
    float zvb_Sum[ZORV_BLOCK];
};

struct ZorvBusOutputPart {
    ZorvNode zvw_Link;
    ZorvBusInputPart* zvw_Bus;
    float* zvw_Target;              // the bus input's zvb_Sum, or gZorvCompute.scratchBlock
};

// The 8 values a bus output adds into.
inline float* ZVU_Target(const ZorvBusOutputPart& out) { return ZorvA_Load(out.zvw_Target); }

// ---- The unit record --------------------------------------------------------

enum : uint8_t {
    ZVU_STOPPED = 0,
    ZVU_RUNNING = 2,
};

constexpr uint8_t ZVU_FLAG_STOP_REQUESTED = 1;

// Who may link a unit's zvt_Link: nobody yet, the back (onto a run list), or
// a circuit (onto its member list). Both sides take the claim with one
// compare-and-swap before they link, so a start executing on the back and a
// circuit being created on the front can never both link the same unit.
enum : uint8_t {
    ZVU_CLAIM_NONE = 0,
    ZVU_CLAIM_RUN_LIST = 1,
    ZVU_CLAIM_CIRCUIT = 2,
};

struct ZorvUnit {
    ZorvThing zvu_Thing;            // the thing header; zvt_Type is 0
    const ZorvUnitClass* zvu_Class;
    ZorvUnit* zvu_Circuit;          // the owning circuit, or none
    ZorvComputeFunction zvu_Compute;
    uint8_t zvu_Priority;           // 0..2; 1 at creation
    uint8_t zvu_IsCircuit;
    uint8_t zvu_Running;            // ZVU_STOPPED or ZVU_RUNNING
    uint8_t zvu_Flags;              // ZVU_FLAG_STOP_REQUESTED
    uint8_t zvu_Claim;              // ZVU_CLAIM_...; changed atomically by both sides
    uint8_t zvu_Sharing;            // what its compute touches besides its own record (ugens/sharing.h)
    uint8_t zvu_BatchRole;          // back: ZVU_BATCH_... in the plan of zvu_PlanGeneration
    uint8_t zvu_BatchSize;          // back: the units of the batch it leads
    uint64_t zvu_PlanGeneration;    // back: the batch plan its role belongs to (0: none)
    // back: what the batch it leads keeps from block to block
    // (units/lane_states.h), or none yet
    ZVU_LaneState* zvu_LaneState;
};

// Takes the claim on a free unit; false when the other side holds it.
bool ZVU_TakeClaim(ZorvUnit* unit, uint8_t claim);
void ZVU_DropClaim(ZorvUnit* unit);

// A circuit: a portless unit whose compute operation computes its members.
struct ZorvCircuit {
    ZorvUnit zvu_Unit;
    ZorvNode zvu_Members;           // linked through each member's zvt_Link
};

inline ZorvUnit* ZVU_FromLink(ZorvNode* link) { return reinterpret_cast<ZorvUnit*>(link); }
inline ZorvNode* ZVU_Link(ZorvUnit* unit) { return &unit->zvu_Thing.zvt_Link; }

// Part accessors: part j of a port is the j-th element of its part array.
template <typename Part>
inline Part* ZVU_PartAt(ZorvUnit* unit, const ZorvPortDesc* port, int part) {
    return reinterpret_cast<Part*>(reinterpret_cast<uint8_t*>(unit) + port->zvp_Offset) + part;
}
inline ZorvInputPart* ZVU_InputPart(ZorvUnit* u, const ZorvPortDesc* p, int part) {
    return ZVU_PartAt<ZorvInputPart>(u, p, part);
}
inline ZorvOutputPart* ZVU_OutputPart(ZorvUnit* u, const ZorvPortDesc* p, int part) {
    return ZVU_PartAt<ZorvOutputPart>(u, p, part);
}
// Calls f(part) for every output part of a unit, in port and part order; a
// circuit's are its members', in member order (circuits within it too).
template <typename F>
void ZVU_ForEachOutputPart(ZorvUnit* unit, F f) {
    if (unit->zvu_IsCircuit) {
        ZorvNode* members = &reinterpret_cast<ZorvCircuit*>(unit)->zvu_Members;
        for (ZorvNode* n = members->next; n != members; n = n->next) ZVU_ForEachOutputPart(ZVU_FromLink(n), f);
        return;
    }
    const ZorvUnitClass* cls = unit->zvu_Class;
    for (int p = 0; p < cls->zvc_NumPorts; ++p) {
        const ZorvPortDesc* port = &cls->zvc_Ports[p];
        if (port->zvp_Kind != ZV_PORT_OUTPUT) continue;
        for (int part = 0; part < port->zvp_NumParts; ++part) f(ZVU_OutputPart(unit, port, part));
    }
}
inline ZorvVariablePart* ZVU_VariablePart(ZorvUnit* u, const ZorvPortDesc* p, int part) {
    return ZVU_PartAt<ZorvVariablePart>(u, p, part);
}
inline ZorvBusInputPart* ZVU_BusInputPart(ZorvUnit* u, const ZorvPortDesc* p, int part) {
    return ZVU_PartAt<ZorvBusInputPart>(u, p, part);
}
inline ZorvBusOutputPart* ZVU_BusOutputPart(ZorvUnit* u, const ZorvPortDesc* p, int part) {
    return ZVU_PartAt<ZorvBusOutputPart>(u, p, part);
}
inline ZorvQueuePort* ZVU_QueuePort(ZorvUnit* u, const ZorvPortDesc* p) { return ZVU_PartAt<ZorvQueuePort>(u, p, 0); }
inline ZorvTablePort* ZVU_TablePort(ZorvUnit* u, const ZorvPortDesc* p) { return ZVU_PartAt<ZorvTablePort>(u, p, 0); }

// Values subnormal in single precision. The ticks compute with subnormals
// flushed to zero (back/back.h), but a compiler may move a value through
// without an operation the flush applies to (x * 1 made x, a round trip
// through double left out), so which value came out would depend on the
// build. Where values enter the engine (set on ports, converted, given as
// float input or table data) they are flushed explicitly instead, by one
// rule: a value smaller in magnitude than the smallest normal float is zero
// of its sign. Bit tests and a comparison in double precision, which no
// flush mode changes.
inline float ZVU_FlushSubnormal(float x) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const bool subnormal = (bits & 0x7f800000u) == 0 && (bits & 0x007fffffu) != 0;
    return subnormal ? std::bit_cast<float>(bits & 0x80000000u) : x;
}
// A result in double precision rounded to single precision by the same
// rule: below the smallest normal float in magnitude it is zero of its sign.
inline float ZVU_RoundFlushed(double y) {
    constexpr double kSmallestNormal = 0x1p-126;
    if (y < kSmallestNormal && y > -kSmallestNormal) return std::signbit(y) ? -0.0f : 0.0f;
    return static_cast<float>(y);
}

// clip(x, lo, hi): below lo gives lo, above hi gives hi; not a number gives lo.
inline double ZVU_Clip(double x, double lo, double hi) {
    if (!(x >= lo)) return lo;
    return x > hi ? hi : x;
}

// ---- Operations -------------------------------------------------------------

// Converts a value by a signal type, in double precision, rounded to single
// precision; 0 or -94 for a type above 7. Uses the frame rate current now.
int32_t ZVU_ConvertSignal(uint32_t signalType, float value, float* result);

// Front, at creation: prepares every port part.
void ZVU_InitPorts(ZorvUnit* unit);
// Writes the defaults of the ports whose apply-when shares a bit with the
// mask (a circuit: its members'); 0 or the first negative result.
int32_t ZVU_ApplyDefaults(ZorvUnit* unit, uint8_t mask);

// Back. They may assume a live unit record and run only between blocks.
int32_t ZVU_StartUnit(ZorvUnit* unit);
int32_t ZVU_StopUnit(ZorvUnit* unit);
void ZVU_HoldOutputs(ZorvUnit* unit);
// Publishes the first frame of every output part of the unit (a circuit:
// of its members) for the front's reads, in one relaxed atomic store each.
// The back publishes every running unit after each tick, whichever compute
// made the blocks; and wherever else it changes a block outside a tick.
void ZVU_PublishOutputs(ZorvUnit* unit);
void ZVU_PublishRunList(ZorvNode* list);
void ZVU_ComputeCircuit(ZorvUnit* circuit);

// Front: the unit-specific part of the final release of a unit.
int32_t ZVU_ReleaseUnit(ZorvUnit* unit);
// Gives the things how a unit is released (ZVU_ReleaseUnit). At a fresh
// initialisation.
void ZVU_RegisterUnitRelease();

// The class registry (linked by engine/registry.h).
const ZorvUnitClass* ZVU_FindClass(uint32_t typeId);

// ---- Port lookup and values (front, inside the host mutex) -------------------

// Port-kind masks of the operations that look ports up.
enum : uint32_t {
    ZV_MASK_SET = ZV_PORT_INPUT | ZV_PORT_VARIABLE,
    ZV_MASK_GET = ZV_PORT_INPUT | ZV_PORT_OUTPUT | ZV_PORT_VARIABLE,
    ZV_MASK_SIGNAL_TYPE = ZV_PORT_INPUT | ZV_PORT_VARIABLE | ZV_PORT_QUEUE,
    ZV_MASK_QUEUE = ZV_PORT_QUEUE,
    ZV_MASK_TABLE = ZV_PORT_TABLE,
    ZV_MASK_CONNECT_SOURCE = ZV_PORT_OUTPUT | ZV_PORT_BUS_OUTPUT,
    ZV_MASK_CONNECT_DEST = ZV_PORT_INPUT | ZV_PORT_BUS_INPUT,
    ZV_MASK_DISCONNECT = ZV_PORT_INPUT | ZV_PORT_OUTPUT | ZV_PORT_BUS_INPUT | ZV_PORT_BUS_OUTPUT,
    ZV_MASK_ANY = 0xFFFF,
};

// Finds a live unit's port by id and checks its kind against the mask:
// 0, -98, -87 or -99.
int32_t ZVU_FindPort(int32_t unitToken, uint32_t portId, uint32_t mask, ZorvUnit** unit, const ZorvPortDesc** port);
// 0 when 0 <= part < the port's number of parts, else -96.
int32_t ZVU_CheckPart(const ZorvPortDesc* port, int32_t part);
// Back: a set-port command at its tick, converted by the part's current type.
void ZVU_ApplyPortValue(ZorvUnit* unit, const ZorvPortDesc* port, int32_t part, float value);
// Front, internal: frames read by a data-queue port (-1 on any error) and a
// port's number of parts.
int32_t ZorvF_GetPortFrames(int32_t unit, int32_t portId, int32_t part);
int32_t ZorvF_GetNumParts(int32_t unit, int32_t portId);

// ---- Connections (front, inside the host mutex) ------------------------------

int32_t ZVU_ConnectInput(ZorvOutputPart* output, ZorvInputPart* input);
int32_t ZVU_ConnectBus(ZorvBusOutputPart* writer, ZorvBusInputPart* bus);
int32_t ZVU_DisconnectInput(ZorvInputPart* input);
int32_t ZVU_DisconnectOutput(ZorvOutputPart* output);
int32_t ZVU_DisconnectBus(ZorvBusInputPart* bus);
int32_t ZVU_DisconnectWriter(ZorvBusOutputPart* writer);
// How ZVU_DisconnectAll empties a data-queue port (it drops the references
// its segments hold): given by the data queues at a fresh initialisation,
// since the segments are theirs. Without it a queue port is left alone.
using ZVU_QueueEmptier = void (*)(ZorvQueuePort* queue);
void ZVU_SetQueueEmptier(ZVU_QueueEmptier emptier);
int32_t ZVU_DisconnectAll(ZorvUnit* unit);

// ---- Circuits (front) ----------------------------------------------------------

// The class of circuits: type id 0, no ports, not in the registry.
extern const ZorvUnitClass gZorvCircuitClass;
int32_t ZVU_ReleaseMembers(ZorvUnit* circuit);
