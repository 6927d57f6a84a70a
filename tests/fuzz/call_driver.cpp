/*
 * Turns a stream of fuzz bytes into calls on the engine and checks the results against a small
 * shadow model. Step draws one byte to pick a kind of call, and the chosen helper draws its token,
 * port, offsets and counts from the same stream, mixing good values with extreme ones. live_ holds
 * what the model knows of each living token, slots_ the tokens at hand for later calls, and stale_
 * some deleted ones. A result that contradicts the model aborts the process. With a recording to
 * write or to compare, call results and port values also pass through Show, in order, so that two
 * runs over the same bytes can be matched value by value.
 */
#include "tests/fuzz/call_driver.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "back/back.h"
#include "core/things.h"
#include "ugens/catalog.h"
#include "ugens/simd.h"
#include "units/unit.h"
#include "zorv.h"

namespace zorv_fuzz {
namespace {
// Things are created small, so that their data always fits the driver's
// buffers; sizes that must be refused are tried as well.
constexpr int32_t kLargestThing = 4096;
// Plain copies pass only a pointer and a count, so a count the engine may accept must fit here:
// 4096 frames of two elements are 8192 elements, for shorts_ and doubles_ alike.
constexpr int32_t kBuffer = 2 * kLargestThing;  // elements: stereo frames, envelope doubles
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();
constexpr int kFloodPosts = 1024;  // as many posts as the FIFO holds
constexpr int32_t kMostRenderedTicks = 4;
// The errors LookupError can predict. ExpectLookup uses the list the other way round too: none of
// them may come back for a port the model finds good.
constexpr int32_t kLookupErrors[] = {ZORV_ERR_INVALID_TOKEN, ZORV_ERR_NOT_FOUND, ZORV_ERR_INVALID_PORT_TYPE,
                                     ZORV_ERR_INVALID_PARTNUM};
// Each mask holds the port kinds that a call, or a group of calls, accepts. LookupError tests it
// against zvp_Kind, and a port that shares no bit with it must be refused with
// ZORV_ERR_INVALID_PORT_TYPE.
constexpr uint32_t kMaskSet = ZV_PORT_INPUT | ZV_PORT_VARIABLE;
constexpr uint32_t kMaskGet = ZV_PORT_INPUT | ZV_PORT_OUTPUT | ZV_PORT_VARIABLE;
constexpr uint32_t kMaskSignalType = ZV_PORT_INPUT | ZV_PORT_VARIABLE | ZV_PORT_QUEUE;
constexpr uint32_t kMaskSource = ZV_PORT_OUTPUT | ZV_PORT_BUS_OUTPUT;
constexpr uint32_t kMaskDestination = ZV_PORT_INPUT | ZV_PORT_BUS_INPUT;
constexpr uint32_t kMaskDisconnect = ZV_PORT_INPUT | ZV_PORT_OUTPUT | ZV_PORT_BUS_INPUT | ZV_PORT_BUS_OUTPUT;
constexpr uint32_t kMaskAny = 0xFFFF;

// Linear search for a port by id. Returns null for a null class, which is what circuits, samples,
// envelopes and tables have in the model, and for an id the class lacks; a negative id is compared
// as its unsigned value.
const ZorvPortDesc* FindPortDesc(const ZorvUnitClass* cls, int32_t portId) {
    if (cls == nullptr) return nullptr;
    for (int p = 0; p < cls->zvc_NumPorts; ++p) {
        if (cls->zvc_Ports[p].zvp_Id == static_cast<uint32_t>(portId)) return &cls->zvc_Ports[p];
    }
    return nullptr;
}

// A NaN's sign and payload are not part of what the engine shows.
uint64_t ValueBits(double value) {
    // Comparing bits keeps 0.0 and -0.0 apart, which == would not, while every NaN becomes the
    // same pattern and so matches any other NaN.
    return std::isnan(value) ? 0x7FF8000000000000ull : std::bit_cast<uint64_t>(value);
}

// Goes through unsigned because signed overflow is undefined: Add(kMaxInt, 1) gives kMinInt.
int32_t Add(int32_t a, int32_t b) {  // tick arithmetic wraps
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Zorv_GetPort gives a value, or an error code minus 1000000.0.
int32_t PortStatus(double value) {
    // An error code of -5 arrives as -1000005.0 and comes back as -5. Values outside the window,
    // infinities and NaN, for which both comparisons are false, count as status 0. The half keeps
    // the upper bound clear of -1000000.0 itself.
    constexpr double kBias = 1000000.0;
    return (value < -kBias + 0.5 && value > -kBias - 1000.0) ? static_cast<int32_t>(value + kBias) : 0;
}
}  // namespace

// Puts the first byte drawn at the top: 0x12, 0x34, 0x56, 0x78 give 0x12345678.
uint32_t Bytes::U32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | U8();
    return value;
}

// One byte picks the class of value, so the special values come up often instead of once in 2^64
// draws. Remainders 9 to 11 share the default, small values in the usual range of a signal.
double Bytes::F64() {
    switch (U8() % 12) {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return -std::numeric_limits<double>::infinity();
        case 3: return -0.0;
        case 4: return std::numeric_limits<double>::denorm_min();
        case 5: return std::numeric_limits<double>::max();
        case 6: return 1e-30;
        // All 64 bits come from the input, so subnormals and NaNs with any sign and payload can
        // occur.
        case 7: {
            const uint64_t bits = (static_cast<uint64_t>(U32()) << 32) | U32();
            double value = 0.0;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        case 8: return static_cast<double>(U32() & 0xFFFF);  // a frequency
        default: return static_cast<int8_t>(U8()) / 64.0;    // about -2..+2
    }
}

// Gathers the type ids and port ids of the whole catalog. UnitType and PortId take a remainder by
// the sizes of these lists, so neither list may be empty. A port id shared by several classes is
// kept once, so that it is not drawn more often than the others.
CallDriver::CallDriver(DriverOptions options)
    : options_(options), shorts_(kBuffer, 0), doubles_(kBuffer, 0.0) {
    for (const ZorvUnitClass* cls : ZorvCatalogClasses()) {
        typeIds_.push_back(static_cast<int32_t>(cls->zvc_TypeId));
        for (int p = 0; p < cls->zvc_NumPorts; ++p) {
            const auto id = static_cast<int32_t>(cls->zvc_Ports[p].zvp_Id);
            if (std::find(portIds_.begin(), portIds_.end(), id) == portIds_.end()) portIds_.push_back(id);
        }
    }
    // Both buffers have kBuffer elements, so one index serves both. Durations run from 0 to 0.006,
    // zero included, and values from 0 to 1. The sample values wrap into 16 bits: i = 1000 gives
    // 37000, stored as -28536.
    for (size_t i = 0; i < doubles_.size(); ++i) {  // envelope frames: (duration, value)
        doubles_[i] = (i % 2 == 0) ? 0.001 * static_cast<double>(i % 7) : static_cast<double>(i % 5) / 4.0;
        shorts_[i] = static_cast<int16_t>(i * 37);
    }
}

// ---- The shadow model ------------------------------------------------------

void CallDriver::Expect(bool holds, const char* call, int32_t result, const char* what) const {
    // A broken expectation ends the process at once. Step raises calls_ only after the call has
    // returned, so the number printed from inside a call is that of the calls finished before it.
    if (holds) return;
    std::fprintf(stderr, "call %lld, %s returned %d: %s\n", static_cast<long long>(calls_), call, result, what);
    std::abort();
}

// Finds units and circuits, since both are stored as ZORV_THING_UNIT. For a circuit the cls of the
// result is null, so callers must not follow it before FindPortDesc has found a port. The pointer
// is good only until the entry is erased.
const CallDriver::Thing* CallDriver::LiveUnit(int32_t token) const {
    const auto found = live_.find(token);
    return found != live_.end() && found->second.type == ZORV_THING_UNIT ? &found->second : nullptr;
}

// Enters a new token in the model; a result of 0 or less is a failed creation and changes nothing.
// A token that is still in live_ would mean that two things share it. The priority starts at 1,
// which Zorv_GetPriority must report until Zorv_SetPriority succeeds.
void CallDriver::Created(int32_t token, int32_t type, const ZorvUnitClass* cls, const char* call) {
    if (token <= 0) return;
    Expect(live_.count(token) == 0, call, token, "a token that is live already");
    live_[token] = Thing{type, cls, 1};
}

// Predicts the error for a token, port and part. The order of the tests is part of the prediction:
// a dead token with a bad part must give ZORV_ERR_INVALID_TOKEN, and a port of the wrong kind is
// reported before its part is looked at. checkPart is false for calls that take no part or answer
// a bad one with another error.
int32_t CallDriver::LookupError(int32_t unit, int32_t port, int32_t part, uint32_t mask, bool checkPart) const {
    const Thing* thing = LiveUnit(unit);
    if (thing == nullptr) return ZORV_ERR_INVALID_TOKEN;
    const ZorvPortDesc* desc = FindPortDesc(thing->cls, port);  // a circuit has no ports
    if (desc == nullptr) return ZORV_ERR_NOT_FOUND;
    if ((desc->zvp_Kind & mask) == 0) return ZORV_ERR_INVALID_PORT_TYPE;
    if (checkPart && (part < 0 || part >= desc->zvp_NumParts)) return ZORV_ERR_INVALID_PARTNUM;
    return 0;
}

// With an error expected, the result must be exactly that one. With 0 expected, success is not
// demanded: a call may still fail for other reasons, such as a full FIFO, but not with one of the
// lookup errors.
void CallDriver::ExpectLookup(int32_t expected, int32_t result, const char* call) const {
    if (expected != 0) {
        Expect(result == expected, call, result, "not the lookup error of its token, port and part");
        return;
    }
    for (int32_t error : kLookupErrors) Expect(result != error, call, result, "a lookup error for a good port");
}

// ---- What a call shows ------------------------------------------------------

void CallDriver::Show(uint64_t value, const char* what) {
    // Values are matched by position, so both runs must show the same things in the same order.
    // The size is tested before want[shown_] is read, and a run that shows more than was recorded
    // aborts as well. When both options are set, compare wins and nothing is recorded.
    if (options_.compare != nullptr) {
        const std::vector<uint64_t>& want = *options_.compare;
        if (shown_ >= want.size() || want[shown_] != value) {
            std::fprintf(stderr, "call %lld: %s shows 0x%llx on the %s path, 0x%llx on the scalar path%s\n",
                         static_cast<long long>(calls_), what, static_cast<unsigned long long>(value),
                         ZVU_SimdPathName(ZVU_ActiveSimdPath()),
                         shown_ < want.size() ? static_cast<unsigned long long>(want[shown_]) : 0ull,
                         shown_ < want.size() ? "" : " (past the end of its run)");
            std::abort();
        }
    } else if (options_.record != nullptr) {
        options_.record->push_back(value);
    }
    shown_ += 1;
}

// Widening a float to double is exact, so two floats that differ still differ here, NaNs apart.
void CallDriver::ShowFloat(float value, const char* what) { Show(ValueBits(value), what); }

// Every part of every input, output and variable of every live unit.
void CallDriver::ShowPorts() {
    // Things without a class, which are samples, envelopes, tables and circuits, have no ports to
    // show. Port kinds that Zorv_GetPort refuses are skipped, so queue and table ports do not
    // appear.
    for (const auto& [token, thing] : live_) {
        if (thing.cls == nullptr) continue;
        for (int p = 0; p < thing.cls->zvc_NumPorts; ++p) {
            const ZorvPortDesc& port = thing.cls->zvc_Ports[p];
            if ((port.zvp_Kind & kMaskGet) == 0) continue;
            for (int part = 0; part < port.zvp_NumParts; ++part) {
                Show(ValueBits(Zorv_GetPort(token, static_cast<int32_t>(port.zvp_Id), part)), "a port value");
            }
        }
    }
}

// Three draws in four take a slot, which may be empty and then gives 0, and one in eight takes a
// token deleted earlier, whose slot in the engine may have a new owner by now. The rest are edge
// values or any 32 bits.
int32_t CallDriver::Token(Bytes& in) {
    const uint8_t b = in.U8();
    if (b < 192) return slots_[b % kSlots];
    if (b < 224) return stale_[b % kStale];
    switch (b % 8) {
        case 0: return 0;
        case 1: return -1;
        case 2: return 1024;                 // slot 1024, generation 0
        case 3: return 0x10000;              // the first token ever given
        case 4: return kMaxInt;
        case 5: return kMinInt;
        case 6: return (1 << 16) | 1023;     // the last slot
        default: return in.I32();
    }
}

// Bytes up to 231 give a kind from the catalog; the others give any number, which CreateCall looks
// up again to know what to expect.
int32_t CallDriver::UnitType(Bytes& in) {
    const uint8_t b = in.U8();
    if (b < 232) return typeIds_[b % typeIds_.size()];
    return in.I32();
}

int32_t CallDriver::PortId(Bytes& in, int32_t unitToken) {
    const uint8_t b = in.U8();
    // Mostly a port of the unit's own kind, so that calls get past the lookup.
    const auto* unit = reinterpret_cast<const ZorvUnit*>(ZorvF_FindThingOfType(unitToken, ZORV_THING_UNIT));
    // A token that is no unit, or a unit without ports, falls through to the ids of the whole
    // catalog. There the id often belongs to another kind of unit, which exercises the not-found
    // path.
    if (b < 160 && unit != nullptr && unit->zvu_Class != nullptr && unit->zvu_Class->zvc_NumPorts > 0) {
        return static_cast<int32_t>(unit->zvu_Class->zvc_Ports[b % unit->zvu_Class->zvc_NumPorts].zvp_Id);
    }
    if (b < 240) return portIds_[b % portIds_.size()];
    return in.I32();
}

// Mostly part 0 or a small index, else an edge value: 65536 would pass for part 0 if an index were
// cut to 16 bits, and the extremes of int32_t test both range checks.
int32_t CallDriver::Part(Bytes& in) {
    const uint8_t b = in.U8();
    if (b < 120) return 0;  // most ports have one part
    if (b < 208) return b % 4;
    switch (b % 6) {
        case 0: return -1;
        case 1: return 255;
        case 2: return 65536;
        case 3: return kMinInt;
        case 4: return kMaxInt;
        default: return in.I32();
    }
}

int32_t CallDriver::Tick(Bytes& in) {
    const int32_t now = Zorv_GetTickCount();
    const uint8_t b = in.U8();
    // Without anyTick only the first three cases can come up, which stay within 4095 ticks ahead
    // and 255 behind. Then b = 18 gives case 0 and the tick now + 2. The further cases reach
    // distances where the signed difference of two ticks is close to wrapping.
    switch (b % (options_.anyTick ? 7 : 3)) {
        case 0: return Add(now, b % 16);               // now or soon
        case 1: return Add(now, -static_cast<int32_t>(in.U8()));  // past
        case 2: return Add(now, static_cast<int32_t>(in.U32() % 4096));
        case 3: return in.I32();
        case 4: return Add(now, kMaxInt - in.U8());    // half the wheel of time ahead
        case 5: return Add(now, kMinInt + in.U8());    // as far behind
        default: return Add(now, 1 << 30);
    }
}

// Draws starts, lengths and array offsets, small ones as well as ones that break careless sums:
// near kMaxInt, adding a count of a few passes 2^31 and would turn negative in 32 bits.
int32_t CallDriver::Offset(Bytes& in) {
    const uint8_t b = in.U8();
    switch (b % 8) {
        case 0:
        case 1:
        case 2: return in.U8();
        case 3: return -static_cast<int32_t>(in.U8() % 8) - 1;
        case 4: return kMaxInt - in.U8();
        case 5: return kMinInt + in.U8();
        // 2^30 stereo frames of 16 bits are 2^32 bytes, which would be 0 in 32-bit arithmetic.
        case 6: return 1 << 30;
        default: return in.I32();
    }
}

// A frame or element count for a pointer of `capacity` elements: within it,
// or so large that no thing of the driver can take it.
int32_t CallDriver::Count(Bytes& in, int32_t capacity) {
    // The engine cannot know how long the driver's buffer is, so a count between capacity and the
    // huge ones must not be drawn: a large enough thing would accept it and the copy would leave
    // the buffer. The remainder by capacity + 1 lets capacity itself come up.
    const uint8_t b = in.U8();
    switch (b % 6) {
        case 0: return -static_cast<int32_t>(in.U8() % 4);
        case 1: return kMaxInt - in.U8();
        case 2: return kMinInt + in.U8();
        default: return static_cast<int32_t>(in.U32() % static_cast<uint32_t>(capacity + 1));
    }
}

int32_t CallDriver::Size(Bytes& in) {
    const uint8_t b = in.U8();
    // Sizes that can succeed stay within 1 to kLargestThing, which is what keeps the buffers large
    // enough for whole copies. The other four of ten draws are sizes to be refused.
    switch (b % 10) {
        case 0: return 0;
        case 1: return -static_cast<int32_t>(in.U8()) - 1;
        case 2: return kMinInt;
        case 3: return 1 << 30;  // more than the allocator takes, for every kind of data
        default: return 1 + static_cast<int32_t>(in.U32() % kLargestThing);
    }
}

// Deletes a token and keeps the model in step. A live token may be refused for another reason and
// then stays in live_. Only the token itself is dropped, so the members of a deleted circuit
// remain live in the model and are still checked as such.
int32_t CallDriver::DeleteToken(int32_t token) {
    const int32_t result = Zorv_Delete(token);
    const bool live = live_.count(token) != 0;
    if (!live) Expect(result == ZORV_ERR_INVALID_TOKEN, "Zorv_Delete", result, "a token that is none deleted");
    else Expect(result != ZORV_ERR_INVALID_TOKEN, "Zorv_Delete", result, "a live token refused");
    if (result == 0) live_.erase(token);  // a failed post leaves the thing as it was
    return result;
}

// Deletes what a slot holds. An empty slot passes 0 and stays empty. A token that was already
// deleted by way of DeleteToken gives ZORV_ERR_INVALID_TOKEN, and the slot is cleared too. After
// any other error the thing still lives, so the slot keeps it.
int32_t CallDriver::Delete(int32_t slot) {
    const int32_t result = DeleteToken(slots_[slot]);
    if (result == 0 || result == ZORV_ERR_INVALID_TOKEN) {
        // Only tokens that were really deleted here enter the ring; once it is full, the oldest is
        // overwritten.
        if (result == 0) {
            stale_[staleNext_] = slots_[slot];
            staleNext_ = (staleNext_ + 1) % kStale;
        }
        slots_[slot] = 0;
    }
    return result;
}

// Picks a slot and returns 0 when it can take a new token. If the slot held a token that was dead
// already, it is cleared but the error is returned, so this creation is given up and a later one
// finds the slot empty.
int32_t CallDriver::EmptySlot(Bytes& in, int32_t* slot) {
    *slot = in.U8() % kSlots;
    return slots_[*slot] == 0 ? 0 : Delete(*slot);
}

// Needs a slot that EmptySlot has emptied, or a live token would be overwritten. A failed creation
// leaves the slot at 0, and the error passes through as the result of the step.
int32_t CallDriver::Keep(int32_t slot, int32_t token) {
    if (token > 0) slots_[slot] = token;
    return token;
}

int32_t CallDriver::Flood(Bytes& in) {
    // 1024 commands for the first unit there is fill the FIFO; in
    // non-real-time mode every further post fails until a tick is computed.
    for (int32_t token : slots_) {
        if (Zorv_GetPriority(token) < 0) continue;  // not a unit
        const int32_t tick = Add(Zorv_GetTickCount(), in.U8() % 4);
        int32_t result = 0;
        // Stops at the first post that fails, so the result is 0 only if all 1024 posts were
        // taken. Each post has the same tick and the same unit.
        for (int i = 0; i < kFloodPosts && result == 0; ++i) result = Zorv_StopUnitAt(tick, token);
        return result;
    }
    return 0;
}

int32_t CallDriver::CreateCall(Bytes& in) {
    // Only an empty slot takes a new token, so that no thing is lost track
    // of: when the old one cannot be deleted, nothing is created.
    int32_t slot = 0;
    const int32_t emptied = EmptySlot(in, &slot);
    if (emptied != 0) return emptied;
    switch (in.U8() % 6) {
        case 0:
        case 1: {
            const int32_t type = UnitType(in);
            const int32_t rate = (in.U8() < 240) ? 0 : in.I32();
            const int32_t token = Zorv_CreateUnit(type, rate, Size(in));
            const ZorvUnitClass* cls = ZVU_FindClass(static_cast<uint32_t>(type));
            // A delay can be refused for its size, since Size also gives zero, negative and huge
            // values. Other kinds must be created whatever size is passed.
            const bool delay = type == ZORV_UNIT_DELAY_FIXED || type == ZORV_UNIT_DELAY_VARIABLE;
            // The kind is judged before the rate, so a bad kind with a bad rate must still give
            // ZORV_ERR_INVALID_UNIT_TYPE.
            if (cls == nullptr) Expect(token == ZORV_ERR_INVALID_UNIT_TYPE, "Zorv_CreateUnit", token, "a kind that is none");
            else if (rate != 0) Expect(token == ZORV_ERR_INVALID_RATE, "Zorv_CreateUnit", token, "a rate that is none");
            else if (!delay) Expect(token > 0, "Zorv_CreateUnit", token, "no unit of a good kind");
            Created(token, ZORV_THING_UNIT, cls, "Zorv_CreateUnit");
            return Keep(slot, token);
        }
        case 2: {
            const int32_t frames = Size(in);
            // 0 to 3 channels: 1 and 2 are good, 0 and 3 must be refused.
            const int32_t channels = in.U8() % 4;
            const int32_t token = Zorv_CreateSample(frames, channels);
            Created(token, ZORV_THING_SAMPLE, nullptr, "Zorv_CreateSample");
            return Keep(slot, token);
        }
        case 3: {
            const int32_t token = Zorv_CreateEnvelope(Size(in) / 2);  // two doubles a frame
            Created(token, ZORV_THING_ENVELOPE, nullptr, "Zorv_CreateEnvelope");
            return Keep(slot, token);
        }
        case 4: {
            const int32_t token = Zorv_CreateTable(Size(in));
            Created(token, ZORV_THING_TABLE, nullptr, "Zorv_CreateTable");
            return Keep(slot, token);
        }
        default: {
            std::array<int32_t, 5> members{};
            // 0 to 5 members, each from Token, so a member may be dead, repeated, no unit at all,
            // or a circuit itself, which LiveUnit accepts.
            const uint32_t count = in.U8() % (members.size() + 1);
            bool allUnits = true;
            for (uint32_t i = 0; i < count; ++i) {
                members[i] = Token(in);
                allUnits = allUnits && LiveUnit(members[i]) != nullptr;
            }
            const int32_t flags = (in.U8() < 240) ? 0 : in.I32();
            const int32_t token = Zorv_CreateCircuit(members.data(), count, flags);
            const char* call = "Zorv_CreateCircuit";
            // The tests follow the order in which the errors must appear: an empty list, then
            // flags, then the first member. When the first member lives but a later one does not,
            // no result is demanded. Where all of them live, other errors stay possible.
            if (count == 0) Expect(token == ZORV_ERR_EMPTY_CIRCUIT, call, token, "a circuit of nothing");
            else if (flags != 0) Expect(token == ZORV_ERR_INVALID_FLAG, call, token, "flags that are none");
            else if (LiveUnit(members[0]) == nullptr) Expect(token == ZORV_ERR_INVALID_TOKEN, call, token, "a first member that is none");
            else if (allUnits) Expect(token != ZORV_ERR_INVALID_TOKEN, call, token, "members that all live");
            // The null class makes the model treat the circuit as a unit without ports: later port
            // calls on it must give ZORV_ERR_NOT_FOUND.
            Created(token, ZORV_THING_UNIT, nullptr, call);
            return Keep(slot, token);
        }
    }
}

// Draws one unit, port and part for whichever call follows, then checks the result against
// LookupError with the mask of that call.
int32_t CallDriver::PortCall(Bytes& in) {
    const int32_t unit = Token(in);
    const int32_t port = PortId(in, unit);
    const int32_t part = Part(in);
    switch (in.U8() % 10) {
        case 0: {
            const int32_t result = Zorv_SetPortAt(Tick(in), unit, port, part, in.F64());
            ExpectLookup(LookupError(unit, port, part, kMaskSet, true), result, "Zorv_SetPortAt");
            return result;
        }
        case 1: {
            const int32_t result = Zorv_SetPort(unit, port, part, in.F64());
            ExpectLookup(LookupError(unit, port, part, kMaskSet, true), result, "Zorv_SetPort");
            return result;
        }
        case 2: {
            const double value = Zorv_GetPort(unit, port, part);
            Show(ValueBits(value), "Zorv_GetPort");
            const int32_t result = PortStatus(value);
            // A good port may hold any value, even one in the range of the errors.
            const int32_t expected = LookupError(unit, port, part, kMaskGet, true);
            // An exact comparison is right here: codes and bias are whole numbers that a double
            // holds without rounding.
            if (expected != 0) {
                Expect(value == expected - 1000000.0, "Zorv_GetPort", result, "not the lookup error minus 1000000");
            }
            return result;
        }
        case 3: {
            // The remainder keeps the sign of the byte, so types run from -9 to 9, of which 0 to 7
            // are good. A bad type must be reported even when the token or port is bad too.
            const int32_t type = static_cast<int8_t>(in.U8()) % 10;
            const int32_t result = Zorv_SetPortSignalType(unit, port, part, type);
            if (type < 0 || type > 7) {
                Expect(result == ZORV_ERR_INVALID_SIGNAL_TYPE, "Zorv_SetPortSignalType", result, "a type that is none");
            } else {
                ExpectLookup(LookupError(unit, port, part, kMaskSignalType, true), result, "Zorv_SetPortSignalType");
            }
            return result;
        }
        case 4: {
            const int32_t result = Zorv_GetPortSignalType(unit, port, part);
            const int32_t expected = LookupError(unit, port, part, kMaskSignalType, true);
            Expect(expected == 0 ? result >= 0 && result <= 7 : result == expected, "Zorv_GetPortSignalType", result,
                   "not a type, or not its lookup error");
            return result;
        }
        case 5:
        case 6: {
            const int32_t dest = Token(in);
            const int32_t destPort = PortId(in, dest);
            const int32_t destPart = Part(in);
            const int32_t result = Zorv_ConnectUnits(unit, port, part, dest, destPort, destPart);
            int32_t expected = LookupError(unit, port, part, kMaskSource, true);  // the source first
            if (expected == 0) expected = LookupError(dest, destPort, destPart, kMaskDestination, true);
            ExpectLookup(expected, result, "Zorv_ConnectUnits");
            if (expected == 0) {
                // Both pointers are good here, since expected == 0 means that both lookups found a
                // live unit, its class and the port. Bus ports pair only with bus ports and plain
                // ones with plain ones; a mixed pair must be refused although each port is good by
                // itself.
                const bool busSource = FindPortDesc(LiveUnit(unit)->cls, port)->zvp_Kind == ZV_PORT_BUS_OUTPUT;
                const bool busDestination = FindPortDesc(LiveUnit(dest)->cls, destPort)->zvp_Kind == ZV_PORT_BUS_INPUT;
                if (busSource == busDestination) {
                    Expect(result == 0 || result == 100, "Zorv_ConnectUnits", result, "a good pair not connected");
                } else {
                    Expect(result == ZORV_ERR_INCOMPATIBLE_PORTS, "Zorv_ConnectUnits", result,
                           "an output and a bus input, or a bus output and an input, connected");
                }
            }
            return result;
        }
        case 7: {
            const int32_t result = Zorv_DisconnectUnits(unit, port, part);
            ExpectLookup(LookupError(unit, port, part, kMaskDisconnect, true), result, "Zorv_DisconnectUnits");
            return result;
        }
        case 8: {
            const int32_t table = Token(in);
            const int32_t result = Zorv_UseTable(unit, port, part, table);
            // The part is left out of the lookup because this call answers a bad part with
            // ZORV_ERR_OUT_OF_RANGE, and only after the port has passed. The table token is judged
            // last, and 0 is accepted like a live table.
            const int32_t expected = LookupError(unit, port, part, ZV_PORT_TABLE, false);
            const auto found = live_.find(table);
            const bool isTable = found != live_.end() && found->second.type == ZORV_THING_TABLE;
            if (expected != 0) ExpectLookup(expected, result, "Zorv_UseTable");
            else if (part != 0) Expect(result == ZORV_ERR_OUT_OF_RANGE, "Zorv_UseTable", result, "a part a table port lacks");
            else Expect(result == (table == 0 || isTable ? 0 : ZORV_ERR_INVALID_TOKEN), "Zorv_UseTable", result,
                        "not what the table token asks");
            return result;
        }
        default: {
            // Priorities from -3 to 3, of which 0 to 2 are good. A dead token must be reported
            // before a bad priority.
            const int32_t priority = static_cast<int8_t>(in.U8()) % 4;
            const int32_t result = Zorv_SetPriority(unit, priority);
            const bool live = LiveUnit(unit) != nullptr;
            const bool good = priority >= 0 && priority <= 2;
            Expect(result == (!live ? ZORV_ERR_INVALID_TOKEN : good ? 0 : ZORV_ERR_INVALID_PRIORITY), "Zorv_SetPriority",
                   result, "not what the token and priority ask");
            // A result of 0 has just been shown to mean a live unit, so this changes an existing
            // entry and cannot insert one.
            if (result == 0) live_[unit].priority = priority;
            return result;
        }
    }
}

int32_t CallDriver::RunCall(Bytes& in) {
    const int32_t unit = Token(in);
    const bool live = LiveUnit(unit) != nullptr;
    int32_t result = 0;
    const char* call = "";
    switch (in.U8() % 5) {
        case 0: result = Zorv_StartUnitAt(Tick(in), unit), call = "Zorv_StartUnitAt"; break;
        case 1: result = Zorv_StartUnit(unit), call = "Zorv_StartUnit"; break;
        case 2: result = Zorv_StopUnitAt(Tick(in), unit), call = "Zorv_StopUnitAt"; break;
        case 3: result = Zorv_StopUnit(unit), call = "Zorv_StopUnit"; break;
        // Returns early, as the exact check here already covers dead tokens. live_[unit] is read
        // only when the unit is live, because operator[] would otherwise add an entry.
        default:
            result = Zorv_GetPriority(unit);
            Expect(result == (live ? live_[unit].priority : ZORV_ERR_INVALID_TOKEN), "Zorv_GetPriority", result,
                   "not the priority last set");
            return result;
    }
    // Circuits count as live units here. Other errors are let through, since a post can fail while
    // the FIFO is full.
    if (!live) Expect(result == ZORV_ERR_INVALID_TOKEN, call, result, "a token that is no unit");
    else Expect(result != ZORV_ERR_INVALID_TOKEN, call, result, "a live unit refused");
    return result;
}

// The model keeps no sizes or contents of data, so no result is checked here; in a recorded or
// compared run Step still shows it.
int32_t CallDriver::DataCall(Bytes& in) {
    const int32_t thing = Token(in);
    const int32_t first = Offset(in);
    const uint8_t which = in.U8();
    // Bit 0 decides whether fresh values are drawn. Otherwise the buffers keep what earlier calls
    // left, including what reads copied into them.
    if (which % 2 == 0) {  // new values at the front of the buffers
        doubles_[0] = in.F64();
        doubles_[1] = in.F64();
        shorts_[0] = static_cast<int16_t>(in.U32());
    }
    // The array variants: an offset anywhere, within an array of any length.
    const int32_t offset = Offset(in);
    // The offset may lie anywhere, but the length is at most that of the real buffer, so a copy
    // that respects offset and length stays inside it.
    const auto length = static_cast<int32_t>(in.U32() % (kBuffer + 1));
    switch (which / 2 % 10) {
        case 0: return Zorv_WriteSample(thing, first, shorts_.data(), Count(in, kLargestThing));
        case 1: return Zorv_ReadSample(thing, first, shorts_.data(), Count(in, kLargestThing));
        case 2: return Zorv_WriteSampleJava(thing, first, Offset(in), shorts_.data(), offset, length);
        case 3: return Zorv_ReadSampleJava(thing, first, Offset(in), shorts_.data(), offset, length);
        case 4: return Zorv_WriteEnvelope(thing, first, doubles_.data(), Count(in, kLargestThing));
        case 5: return Zorv_ReadEnvelope(thing, first, doubles_.data(), Count(in, kLargestThing));
        case 6: return Zorv_WriteEnvelopeJava(thing, first, Offset(in), doubles_.data(), offset, length);
        case 7: return Zorv_ReadEnvelopeJava(thing, first, Offset(in), doubles_.data(), offset, length);
        // A table entry is one short, so the count may go up to the whole buffer; a frame of the
        // other kinds can take two elements, hence their smaller limit.
        case 8: return Zorv_WriteTable(thing, first, shorts_.data(), Count(in, kBuffer));
        default:
            if (which % 4 == 1) return Zorv_WriteTableJava(thing, first, Offset(in), shorts_.data(), offset, length);
            return Zorv_WriteTableDoublesJava(thing, first, Offset(in), doubles_.data(), offset, length);
    }
}

int32_t CallDriver::QueueCall(Bytes& in) {
    const int32_t unit = Token(in);
    const auto port = static_cast<uint32_t>(PortId(in, unit));
    // Worked out before the call, without a part, since these calls take none.
    const int32_t lookup = LookupError(unit, static_cast<int32_t>(port), 0, ZV_PORT_QUEUE, false);
    int32_t data = 0;
    int32_t result = 0;
    const char* call = "";
    switch (in.U8() % 5) {
        case 0:
        case 1: {
            const int32_t tick = Tick(in);
            data = Token(in);
            const int32_t first = Offset(in);
            const int32_t frames = Offset(in);
            // Mostly only the bits of 0x18 are drawn, so that calls get past the flags; one draw
            // in eight takes any 32 bits.
            const int32_t flags = (in.U8() < 224) ? (in.U8() & 0x18) : in.I32();
            result = Zorv_QueueDataAt(tick, unit, port, data, first, frames, flags), call = "Zorv_QueueDataAt";
            break;
        }
        case 2: {
            data = Token(in);
            const int32_t first = Offset(in);
            const int32_t frames = Offset(in);
            result = Zorv_QueueData(unit, port, data, first, frames, in.U8() & 0x18), call = "Zorv_QueueData";
            break;
        }
        case 3:
            result = Zorv_ClearDataQueueAt(Tick(in), unit, port), call = "Zorv_ClearDataQueueAt";
            ExpectLookup(lookup, result, call);
            return result;
        default:
            result = Zorv_ClearDataQueue(unit, port), call = "Zorv_ClearDataQueue";
            ExpectLookup(lookup, result, call);
            return result;
    }
    const auto found = live_.find(data);
    const bool isData = found != live_.end() &&
                        (found->second.type == ZORV_THING_SAMPLE || found->second.type == ZORV_THING_ENVELOPE);
    // The port is judged before the data: with a bad port its lookup error is due even if the data
    // token is dead. With a good port, dead data must give ZORV_ERR_INVALID_TOKEN whatever the
    // range and flags are.
    if (lookup == 0 && !isData) Expect(result == ZORV_ERR_INVALID_TOKEN, call, result, "data that is none queued");
    else ExpectLookup(lookup, result, call);
    return result;
}

// Pull-mode renders: 0 to a few ticks, in 16 bits or in floats, with or
// without input; negative counts and a missing output are refused.
int32_t CallDriver::RenderCall(Bytes& in) {
    // One byte sets the shape of the call: bit 0 the float form, bit 4 an input, and the top three
    // bits, when all set, a missing output. 0xF1 is a float render with input and without output.
    const uint8_t b = in.U8();
    int32_t ticks = static_cast<int32_t>(in.U8() % (kMostRenderedTicks + 1));
    if (b % 16 == 0) ticks = -1 - (in.U8() % 4);
    const bool withInput = (b & 0x10) != 0;
    const bool noOutput = (b & 0xE0) == 0xE0;
    // Counts single values of both channels for the largest render, whatever ticks is. shorts_
    // must hold at least this many, as it serves as the input.
    const int32_t frames = 2 * ZORV_TICK_FRAMES * kMostRenderedTicks;
    const int32_t before = Zorv_GetTickCount();
    int32_t result = 0;
    if ((b & 0x01) != 0) {
        std::vector<float> input(frames), output(frames);
        for (int i = 0; i < frames; ++i) input[i] = static_cast<float>(shorts_[i]) / 32768.0f;
        result = Zorv_RenderTicksFloat(ticks, withInput ? input.data() : nullptr, noOutput ? nullptr : output.data());
        // A refused call has a negative result, which max turns into no values to show.
        for (int i = 0; i < 2 * ZORV_TICK_FRAMES * std::max(result, 0); ++i) ShowFloat(output[i], "a rendered float frame");
    } else {
        std::vector<int16_t> output(frames);
        result = Zorv_RenderTicks(ticks, withInput ? shorts_.data() : nullptr, noOutput ? nullptr : output.data());
        for (int i = 0; i < 2 * ZORV_TICK_FRAMES * std::max(result, 0); ++i) {
            Show(static_cast<uint16_t>(output[i]), "a rendered frame");
        }
    }
    const char* call = (b & 0x01) != 0 ? "Zorv_RenderTicksFloat" : "Zorv_RenderTicks";
    // A missing output is refused only when there is something to render: 0 ticks without an
    // output must return 0.
    const bool refused = ticks < 0 || (ticks > 0 && noOutput);
    Expect(result == (refused ? ZORV_ERR_OUT_OF_RANGE : ticks), call, result, "not the ticks asked for, or no refusal");
    // The render alone moves the tick count, by exactly the ticks rendered, and a refused one must
    // not move it. Add lets the check hold across the wrap.
    Expect(Zorv_GetTickCount() == Add(before, refused ? 0 : ticks), call, result, "the tick count moved otherwise");
    return result;
}

// The queries of units and things.
int32_t CallDriver::QueryCall(Bytes& in) {
    const uint8_t b = in.U8();
    if (b % 3 == 0) {
        const int32_t count = Zorv_GetObjectCount();
        // Only a lower bound can be checked, as the engine's count may include things that are not
        // in live_.
        Expect(count >= static_cast<int32_t>(live_.size()), "Zorv_GetObjectCount", count, "fewer than live tokens");
        return count;
    }
    const int32_t unit = Token(in);
    const int32_t port = PortId(in, unit);
    if (b % 3 == 1) {
        const int32_t parts = Zorv_GetNumParts(unit, port);
        // With all kinds in the mask only a bad token or port can fail, so the part passed here is
        // not looked at. When expected is 0, the unit and its port exist and can be followed
        // below.
        const int32_t expected = LookupError(unit, port, 0, kMaskAny, false);
        Expect(parts == (expected != 0 ? expected : FindPortDesc(LiveUnit(unit)->cls, port)->zvp_NumParts),
               "Zorv_GetNumParts", parts, "not the parts of the port, or not its lookup error");
        return parts;
    }
    const int32_t part = Part(in);
    const int32_t frames = Zorv_GetPortFrames(unit, port, part);
    const int32_t expected = LookupError(unit, port, part, ZV_PORT_QUEUE, true);
    Expect(expected == 0 ? frames >= 0 : frames == expected, "Zorv_GetPortFrames", frames,
           "not a count, or not the lookup error");
    // The cast keeps the 32 bits of an error code as they are: -1 is shown as 0xFFFFFFFF.
    Show(static_cast<uint32_t>(frames), "Zorv_GetPortFrames");
    return frames;
}

int32_t CallDriver::TimeCall(Bytes& in) {
    const uint8_t b = in.U8();
    switch (b % 10) {
        case 0:
        case 1:
        case 2: return Zorv_SleepForTicks(b % 9);
        // Asks only for ticks from now back to 255 before, so there is nothing to wait for.
        case 3: return Zorv_SleepUntilTick(Add(Zorv_GetTickCount(), -static_cast<int32_t>(in.U8())));
        case 4: return Zorv_SleepForTicks(-static_cast<int32_t>(in.U8()));
        case 5: return Zorv_CheckEngineErrors();
        case 6: {
            const int32_t selector = static_cast<int8_t>(in.U8()) % 7;
            // Selectors run from -6 to 6.
            return selector == 1 ? 0 : Zorv_Debug(selector, in.I32());  // 1 prints the dump
        }
        case 7: {
            char text[64];
            return Zorv_ErrorCodeToTextJava(in.I32(), text, static_cast<int32_t>(in.U8()) % 80 - 8);
        }
        case 8: {  // a nested client of the same engine comes and goes
            const int32_t initialized = Zorv_Initialize();
            const int32_t terminated = Zorv_Terminate();
            return initialized != 0 ? initialized : terminated;
        }
        default: {  // a shared start: the same flags join, others are refused
            const int32_t flags = (in.U8() % 2 == 0) ? ZORV_START_NON_REAL_TIME : in.I32() & 0x66;
            const int32_t started = Zorv_Start(flags, in.F64());
            // A start that was accepted is paired with a stop at once, so the starts do not pile
            // up over a long run.
            if (started == 0) return Zorv_Stop();
            return started;
        }
    }
}

// Makes one call and returns its result. The remainder by 20 sets how often each kind of call
// comes up, with creations and port calls at three in twenty each.
int32_t CallDriver::Step(Bytes& in) {
    const uint8_t op = in.U8();
    int32_t result = 0;
    switch (op % 20) {
        case 0:
        case 1:
        case 2: result = CreateCall(in); break;
        // Bit 4 of op picks the way: op = 23 deletes any drawn token and leaves its slot as it is,
        // so later calls can meet the dead token there; op = 3 deletes through a slot and clears
        // it.
        case 3: result = (op & 0x10) ? DeleteToken(Token(in)) : Delete(in.U8() % kSlots); break;
        case 4:
        case 5:
        case 6: result = PortCall(in); break;
        case 7:
        case 8: result = RunCall(in); break;
        case 9:
        case 10: result = DataCall(in); break;
        case 11:
        case 12: result = QueueCall(in); break;
        case 13:
        case 14: result = TimeCall(in); break;
        // Flood is rare, for 15, 75, 135 and 195 only, since a full FIFO makes the posts after it
        // fail until a tick is computed.
        case 15: result = (op & 0x30) == 0 ? Flood(in) : TimeCall(in); break;
        case 16:
        case 17: result = RenderCall(in); break;
        case 18: result = QueryCall(in); break;
        default:
            if (options_.switchPaths) {  // between ticks, as the front may
                result = ZVU_UseSimdPath(static_cast<ZVU_SimdPath>(in.U8() % ZVU_SIMD_PATHS));
            } else {
                result = QueryCall(in);
            }
            break;
    }
    calls_ += 1;
    // Refused calls are a normal part of a run, so they are counted and do not stop it.
    if (result < 0) failures_ += 1;
    // The result comes first, then the ports of the live units, after every step, so a difference
    // between two runs shows up at the call that caused it.
    if (options_.record != nullptr || options_.compare != nullptr) {
        Show(static_cast<uint32_t>(result), "the call's result");
        ShowPorts();
    }
    return result;
}

}  // namespace zorv_fuzz
