/*
 * Each step takes an opcode byte from the input, lets one group of calls draw its arguments from
 * the bytes that follow, and counts a negative status as a failure. Tokens of created things are
 * kept in a table of slots, where 0 means empty, and tokens deleted through their slot go to a
 * ring of stale ones, so later calls meet live, dead and made-up things. Most arguments are
 * weighted towards plausible values, with the rest at the edges of int32. The data calls share two
 * buffers, so ordinary counts are bounded to fit them. The caller starts the engine before the
 * first step and stops it after the last.
 */
#include "tests/fuzz/call_driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/things.h"
#include "ugens/catalog.h"
#include "units/unit.h"
#include "zorv.h"

namespace zorv_fuzz {
namespace {
// Things are created small, so that their data always fits the driver's
// buffers; sizes that must be refused are tried as well.
constexpr int32_t kLargestThing = 4096;
// The limits that DataCall gives to Count rest on this factor: 4096 frames of two elements fill
// the 8192 elements exactly.
constexpr int32_t kBuffer = 2 * kLargestThing;  // elements: stereo frames, envelope doubles
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();
constexpr int kFloodPosts = 1024;  // as many posts as the FIFO holds

int32_t Add(int32_t a, int32_t b) {  // tick arithmetic wraps
    // The sum is formed unsigned because signed overflow is undefined in C++. Add(kMaxInt, 1)
    // gives kMinInt.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Zorv_GetPort gives a value, or an error code minus 1000000.0.
int32_t PortStatus(double value) {
    constexpr double kBias = 1000000.0;
    // A result of -1000012.0 becomes status -12. Anything outside the band, NaN included, is an
    // ordinary port value and counts as 0, so the cast never meets a value that int32 cannot hold.
    return (value < -kBias + 0.5 && value > -kBias - 1000.0) ? static_cast<int32_t>(value + kBias) : 0;
}
}  // namespace

// The first byte ends up highest: 1, 2, 3, 4 give 0x01020304. When the input runs out midway the
// missing low bytes are 0, so a lone last byte 0x12 gives 0x12000000.
uint32_t Bytes::U32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | U8();
    return value;
}

double Bytes::F64() {
    // Results 0 to 8 pick one special kind each, and 9 to 11 share the small values. Past the end
    // of the input the selector is 0, so this returns NaN there, not 0.0.
    switch (U8() % 12) {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return -std::numeric_limits<double>::infinity();
        case 3: return -0.0;
        case 4: return std::numeric_limits<double>::denorm_min();
        case 5: return std::numeric_limits<double>::max();
        case 6: return 1e-30;
        case 7: {
            const uint64_t bits = (static_cast<uint64_t>(U32()) << 32) | U32();
            double value = 0.0;
            // Copying the bits makes any double possible, including NaNs with odd payloads and
            // subnormals.
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        case 8: return static_cast<double>(U32() & 0xFFFF);  // a frequency
        default: return static_cast<int8_t>(U8()) / 64.0;    // about -2..+2
    }
}

// UnitType and PortId take a byte modulo the size of these lists, so the catalog must supply at
// least one class and one port.
CallDriver::CallDriver(DriverOptions options)
    : options_(options), shorts_(kBuffer, 0), doubles_(kBuffer, 0.0) {
    for (const ZorvUnitClass* cls : ZorvCatalogClasses()) {
        typeIds_.push_back(static_cast<int32_t>(cls->zvc_TypeId));
        for (int p = 0; p < cls->zvc_NumPorts; ++p) {
            const auto id = static_cast<int32_t>(cls->zvc_Ports[p].zvp_Id);
            // Classes can share port ids. Each id is listed once, so that common ones are not
            // picked more often.
            if (std::find(portIds_.begin(), portIds_.end(), id) == portIds_.end()) portIds_.push_back(id);
        }
    }
    for (size_t i = 0; i < doubles_.size(); ++i) {  // envelope frames: (duration, value)
        // Even elements are durations from 0 to 0.006 and odd ones values from 0 to 1: elements 2
        // and 3 make the frame (0.002, 0.75).
        doubles_[i] = (i % 2 == 0) ? 0.001 * static_cast<double>(i % 7) : static_cast<double>(i % 5) / 4.0;
        // The ramp wraps to cover both signs: element 885 is 32745, element 886 is 32782 - 65536 =
        // -32754.
        shorts_[i] = static_cast<int16_t>(i * 37);
    }
}

int32_t CallDriver::Token(Bytes& in) {
    const uint8_t b = in.U8();
    // The 192 values fall evenly on the 32 slots, six each. An empty slot yields token 0.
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

int32_t CallDriver::UnitType(Bytes& in) {
    const uint8_t b = in.U8();
    // Bytes from 232 up, about one in eleven, give an arbitrary type instead of a catalog one.
    if (b < 232) return typeIds_[b % typeIds_.size()];
    return in.I32();
}

int32_t CallDriver::PortId(Bytes& in, int32_t unitToken) {
    const uint8_t b = in.U8();
    // Mostly a port of the unit's own kind, so that calls get past the lookup.
    const auto* unit = reinterpret_cast<const ZorvUnit*>(ZorvF_FindThingOfType(unitToken, ZORV_THING_UNIT));
    // When the token is no unit, or its class has no ports, a byte below 160 falls through to the
    // list of all known port ids.
    if (b < 160 && unit != nullptr && unit->zvu_Class != nullptr && unit->zvu_Class->zvc_NumPorts > 0) {
        return static_cast<int32_t>(unit->zvu_Class->zvc_Ports[b % unit->zvu_Class->zvc_NumPorts].zvp_Id);
    }
    if (b < 240) return portIds_[b % portIds_.size()];
    return in.I32();
}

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
    // Without anyTick only the first three cases remain, which keeps ticks between 255 behind and
    // 4095 ahead of now.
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

int32_t CallDriver::Offset(Bytes& in) {
    const uint8_t b = in.U8();
    switch (b % 8) {
        case 0:
        case 1:
        case 2: return in.U8();
        // Gives -1 to -8, just before the start of the data.
        case 3: return -static_cast<int32_t>(in.U8() % 8) - 1;
        case 4: return kMaxInt - in.U8();
        case 5: return kMinInt + in.U8();
        // Two of these add up to 2^31, one more than int32 holds, so sums such as start plus count
        // are driven to overflow.
        case 6: return 1 << 30;
        default: return in.I32();
    }
}

// A frame or element count for a pointer of `capacity` elements: within it,
// or so large that no thing of the driver can take it.
int32_t CallDriver::Count(Bytes& in, int32_t capacity) {
    const uint8_t b = in.U8();
    switch (b % 6) {
        case 0: return -static_cast<int32_t>(in.U8() % 4);
        case 1: return kMaxInt - in.U8();
        case 2: return kMinInt + in.U8();
        // The remainder is by capacity + 1, so a count equal to the capacity, the exact fit, can
        // occur too.
        default: return static_cast<int32_t>(in.U32() % static_cast<uint32_t>(capacity + 1));
    }
}

int32_t CallDriver::Size(Bytes& in) {
    const uint8_t b = in.U8();
    switch (b % 10) {
        case 0: return 0;
        case 1: return -static_cast<int32_t>(in.U8()) - 1;
        case 2: return kMinInt;
        case 3: return 1 << 30;  // more than the allocator takes, for every kind of data
        // Gives 1 to kLargestThing, never 0, which has its own case above.
        default: return 1 + static_cast<int32_t>(in.U32() % kLargestThing);
    }
}

// Clears the slot when the thing is gone, whether deleted now or already dead. Only a deletion
// made here enters the stale ring, which overwrites its oldest entry after 16. On any other error
// the slot keeps its token, because the thing may still be alive.
int32_t CallDriver::Delete(int32_t slot) {
    const int32_t result = Zorv_Delete(slots_[slot]);
    if (result == 0 || result == ZORV_ERR_INVALID_TOKEN) {
        if (result == 0) {
            stale_[staleNext_] = slots_[slot];
            staleNext_ = (staleNext_ + 1) % kStale;
        }
        slots_[slot] = 0;
    }
    return result;
}

int32_t CallDriver::EmptySlot(Bytes& in, int32_t* slot) {
    *slot = in.U8() % kSlots;
    // Delete's status is passed on, so a slot whose token was already dead reports an error even
    // though it is now empty.
    return slots_[*slot] == 0 ? 0 : Delete(*slot);
}

int32_t CallDriver::Keep(int32_t slot, int32_t token) {
    // Errors are not positive and leave the slot empty. The status is returned unchanged so that
    // Step can count it.
    if (token > 0) slots_[slot] = token;
    return token;
}

int32_t CallDriver::Flood(Bytes& in) {
    // 1024 commands for the first unit there is fill the FIFO; in
    // non-real-time mode every further post fails until a tick is computed.
    for (int32_t token : slots_) {
        // A negative priority serves as the test for a unit, so empty slots, samples and other
        // things are passed over.
        if (Zorv_GetPriority(token) < 0) continue;  // not a unit
        const int32_t tick = Add(Zorv_GetTickCount(), in.U8() % 4);
        int32_t result = 0;
        // The loop ends at the first refused post, and that status becomes the result of the whole
        // flood.
        for (int i = 0; i < kFloodPosts && result == 0; ++i) result = Zorv_StopUnitAt(tick, token);
        return result;
    }
    return 0;
}

int32_t CallDriver::CreateCall(Bytes& in) {
    // Only an empty slot takes a new token, so that no thing is lost track
    // of: when the old one cannot be deleted, nothing is created.
    int32_t slot = 0;
    // Any nonzero status ends the call, even when the slot has just been cleared of a dead token;
    // a later call can then fill it.
    const int32_t emptied = EmptySlot(in, &slot);
    if (emptied != 0) return emptied;
    switch (in.U8() % 6) {
        case 0:
        case 1: {
            const int32_t type = UnitType(in);
            const int32_t rate = (in.U8() < 240) ? 0 : in.I32();
            return Keep(slot, Zorv_CreateUnit(type, rate, Size(in)));
        }
        case 2: {
            const int32_t frames = Size(in);
            const int32_t channels = in.U8() % 4;
            return Keep(slot, Zorv_CreateSample(frames, channels));
        }
        // Halving keeps the doubles within the buffer: size 4096 gives 2048 frames, and size 1
        // gives an envelope of 0 frames.
        case 3: return Keep(slot, Zorv_CreateEnvelope(Size(in) / 2));  // two doubles a frame
        case 4: return Keep(slot, Zorv_CreateTable(Size(in)));
        default: {
            std::array<int32_t, 5> members{};
            const uint32_t count = in.U8() % (members.size() + 1);
            // Tokens are drawn freely, so a circuit may be offered duplicates, stale tokens or
            // things that are not units.
            for (uint32_t i = 0; i < count; ++i) members[i] = Token(in);
            const int32_t flags = (in.U8() < 240) ? 0 : in.I32();
            return Keep(slot, Zorv_CreateCircuit(members.data(), count, flags));
        }
    }
}

int32_t CallDriver::PortCall(Bytes& in) {
    const int32_t unit = Token(in);
    const int32_t port = PortId(in, unit);
    const int32_t part = Part(in);
    switch (in.U8() % 10) {
        case 0: return Zorv_SetPortAt(Tick(in), unit, port, part, in.F64());
        case 1: return Zorv_SetPort(unit, port, part, in.F64());
        case 2: return PortStatus(Zorv_GetPort(unit, port, part));
        // The remainder keeps the sign of the byte, so types from -9 to 9 are tried.
        case 3: return Zorv_SetPortSignalType(unit, port, part, static_cast<int8_t>(in.U8()) % 10);
        case 4: return Zorv_GetPortSignalType(unit, port, part);
        case 5:
        case 6: {
            const int32_t dest = Token(in);
            // The port is looked up on the destination, not the source, so that connections
            // between different kinds of unit can form.
            const int32_t destPort = PortId(in, dest);
            return Zorv_ConnectUnits(unit, port, part, dest, destPort, Part(in));
        }
        case 7: return Zorv_DisconnectUnits(unit, port, part);
        case 8: return Zorv_UseTable(unit, port, part, Token(in));
        default: return Zorv_SetPriority(unit, static_cast<int8_t>(in.U8()) % 4);
    }
}

int32_t CallDriver::RunCall(Bytes& in) {
    const int32_t unit = Token(in);
    switch (in.U8() % 5) {
        case 0: return Zorv_StartUnitAt(Tick(in), unit);
        case 1: return Zorv_StartUnit(unit);
        case 2: return Zorv_StopUnitAt(Tick(in), unit);
        case 3: return Zorv_StopUnit(unit);
        default: return Zorv_GetPriority(unit);
    }
}

int32_t CallDriver::DataCall(Bytes& in) {
    const int32_t thing = Token(in);
    const int32_t first = Offset(in);
    const uint8_t which = in.U8();
    // The lowest bit decides whether the buffers change and the remaining bits choose the call: 7
    // leaves them alone and picks case 3.
    if (which % 2 == 0) {  // new values at the front of the buffers
        doubles_[0] = in.F64();
        doubles_[1] = in.F64();
        shorts_[0] = static_cast<int16_t>(in.U32());
    }
    // The array variants: an offset anywhere, within an array of any length.
    const int32_t offset = Offset(in);
    // The length never exceeds the real buffer, so a range that lies within the stated array also
    // lies within memory the driver owns.
    const auto length = static_cast<int32_t>(in.U32() % (kBuffer + 1));
    switch (which / 2 % 10) {
        case 0: return Zorv_WriteSample(thing, first, shorts_.data(), Count(in, kLargestThing));
        // Reads land in the same buffer that writes send from, so data read from one thing can
        // later be written to another.
        case 1: return Zorv_ReadSample(thing, first, shorts_.data(), Count(in, kLargestThing));
        case 2: return Zorv_WriteSampleJava(thing, first, Offset(in), shorts_.data(), offset, length);
        case 3: return Zorv_ReadSampleJava(thing, first, Offset(in), shorts_.data(), offset, length);
        case 4: return Zorv_WriteEnvelope(thing, first, doubles_.data(), Count(in, kLargestThing));
        case 5: return Zorv_ReadEnvelope(thing, first, doubles_.data(), Count(in, kLargestThing));
        case 6: return Zorv_WriteEnvelopeJava(thing, first, Offset(in), doubles_.data(), offset, length);
        case 7: return Zorv_ReadEnvelopeJava(thing, first, Offset(in), doubles_.data(), offset, length);
        case 8: return Zorv_WriteTable(thing, first, shorts_.data(), Count(in, kBuffer));
        default:
            if (which % 4 == 1) return Zorv_WriteTableJava(thing, first, Offset(in), shorts_.data(), offset, length);
            return Zorv_WriteTableDoublesJava(thing, first, Offset(in), doubles_.data(), offset, length);
    }
}

int32_t CallDriver::QueueCall(Bytes& in) {
    const int32_t unit = Token(in);
    const auto port = static_cast<uint32_t>(PortId(in, unit));
    switch (in.U8() % 5) {
        case 0:
        case 1: {
            const int32_t tick = Tick(in);
            const int32_t data = Token(in);
            const int32_t first = Offset(in);
            // Unlike the data calls, this passes no buffer of the driver, so the frame count needs
            // no bound and may be as wild as an offset.
            const int32_t frames = Offset(in);
            const int32_t flags = (in.U8() < 224) ? (in.U8() & 0x18) : in.I32();
            return Zorv_QueueDataAt(tick, unit, port, data, first, frames, flags);
        }
        case 2: {
            const int32_t data = Token(in);
            const int32_t first = Offset(in);
            const int32_t frames = Offset(in);
            return Zorv_QueueData(unit, port, data, first, frames, in.U8() & 0x18);
        }
        case 3: return Zorv_ClearDataQueueAt(Tick(in), unit, port);
        default: return Zorv_ClearDataQueue(unit, port);
    }
}

int32_t CallDriver::TimeCall(Bytes& in) {
    const uint8_t b = in.U8();
    switch (b % 10) {
        case 0:
        case 1:
        case 2: return Zorv_SleepForTicks(b % 9);
        // The target is at most 255 ticks behind now, never ahead, so the input cannot ask for a
        // long wait here.
        case 3: return Zorv_SleepUntilTick(Add(Zorv_GetTickCount(), -static_cast<int32_t>(in.U8())));
        case 4: return Zorv_SleepForTicks(-static_cast<int32_t>(in.U8()));
        case 5: return Zorv_CheckEngineErrors();
        case 6: {
            const int32_t selector = static_cast<int8_t>(in.U8()) % 7;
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
            // A start that succeeded is matched by a stop at once, which keeps the starts balanced
            // for the caller. A refused start must not be stopped, or it would take away the
            // caller's own.
            if (started == 0) return Zorv_Stop();
            return started;
        }
    }
}

int32_t CallDriver::Step(Bytes& in) {
    const uint8_t op = in.U8();
    int32_t result = 0;
    switch (op % 16) {
        case 0:
        case 1:
        case 2: result = CreateCall(in); break;
        // Deleting by token leaves a dead token in its slot, so later calls use it as if it were
        // live; deleting by slot clears it.
        case 3: result = (op & 0x10) ? Zorv_Delete(Token(in)) : Delete(in.U8() % kSlots); break;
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
        // Only 0x0F, 0x4F, 0x8F and 0xCF reach the flood, one opcode in 64, because each can cost
        // 1024 posts.
        default: result = (op & 0x30) == 0 ? Flood(in) : TimeCall(in); break;
    }
    calls_ += 1;
    if (result < 0) failures_ += 1;
    return result;
}

}  // namespace zorv_fuzz
