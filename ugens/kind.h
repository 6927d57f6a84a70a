// Building blocks of a unit kind: a kind is its own record type (ZorvUnit
// first, then its port part arrays and private state), a port table built
// from that record with offsetof, and a compute operation of one block.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/atomic.h"
#include "units/unit.h"
#include "zorv.h"

// One row of a port table: id, kind, signal type, parts, offset of the part
// array in the kind's record, and the default with when it is applied.
constexpr ZorvPortDesc ZVU_Port(uint32_t id, uint8_t kind, uint8_t signalType, uint8_t parts, size_t offset,
                                float defaultValue = 0.0f, uint8_t applyWhen = ZV_APPLY_NEVER) {
    return ZorvPortDesc{id, defaultValue, applyWhen, kind, signalType, parts, static_cast<uint16_t>(offset)};
}

// The class of a kind whose record type is Record.
template <typename Record, size_t N>
constexpr ZorvUnitClass ZVU_Class(uint32_t typeId, const ZorvPortDesc (&ports)[N], ZorvComputeFunction compute,
                                  ZorvInitFunction init = nullptr, ZorvTermFunction term = nullptr) {
    static_assert(sizeof(Record) <= UINT16_MAX, "instance record too large");
    return ZorvUnitClass{nullptr, typeId, static_cast<uint16_t>(sizeof(Record)), static_cast<uint16_t>(N),
                         ports, init, term, compute};
}

// A block's 8 values as the compiler's generic vectors: two SSE registers
// each on the baseline processor, one where the target has wider ones.
// Element-wise operations on them are the same IEEE operations as on their
// scalars, so they give the same bits.
typedef float ZVU_Floats8 __attribute__((vector_size(32)));
typedef double ZVU_Doubles8 __attribute__((vector_size(64)));

// The default of every Amplitude port: 32767/32768.
constexpr float ZVU_FULL_SCALE = 0.999969482421875f;

// Rows shared by many kinds, for records whose parts are named frequency,
// amplitude, phase and output.
template <typename Record>
constexpr ZorvPortDesc ZVU_FrequencyPort(uint8_t signalType = ZV_SIGNAL_FREQUENCY) {
    return ZVU_Port(ZORV_PORT_FREQUENCY, ZV_PORT_INPUT, signalType, 1, offsetof(Record, frequency), 440.0f,
                    ZV_APPLY_AT_CREATE);
}
template <typename Record>
constexpr ZorvPortDesc ZVU_AmplitudePort() {
    return ZVU_Port(ZORV_PORT_AMPLITUDE, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(Record, amplitude), ZVU_FULL_SCALE,
                    ZV_APPLY_AT_CREATE);
}
template <typename Record>
constexpr ZorvPortDesc ZVU_PhasePort(float defaultValue = 0.0f, uint8_t applyWhen = ZV_APPLY_NEVER) {
    return ZVU_Port(ZORV_PORT_PHASE, ZV_PORT_VARIABLE, ZV_SIGNAL_SIGNED, 1, offsetof(Record, phase), defaultValue,
                    applyWhen);
}
template <typename Record>
constexpr ZorvPortDesc ZVU_OutputPort(uint8_t parts = 1) {
    return ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_RAW, parts, offsetof(Record, output));
}

// A frame computed in double precision, rounded to the single precision of
// a block as it is stored.
inline float ZVU_Store(double value) { return static_cast<float>(value); }

// A recursive state that has left the finite numbers (unstable settings, an
// infinite or not-a-number input) would stay there for good; it restarts
// from rest instead, so the unit recovers once its settings are stable. One
// test a block, after the loop: a double sum of single values cannot
// overflow, so it is finite exactly when every value is, and a finite state
// is left untouched. True when it put the state back to rest.
template <typename First, typename... Rest>
inline bool ZVU_RestIfNotFinite(First& first, Rest&... rest) {
    if (std::isfinite((static_cast<double>(first) + ... + static_cast<double>(rest)))) return false;
    first = 0;
    ((rest = 0), ...);
    return true;
}

// floor(t) by the engine's convention: t - 0.5 rounded to the nearest integer
// (an exact integer may give t - 1; every use interpolates with fraction 1).
int32_t ZVU_FloorIndex(double t);

// ZVU_FloorIndex inline, for |t| below 2^50: t - 0.5 rounded to the nearest
// integer, ties to even, by adding and taking off 1.5 * 2^52, where the
// doubles are one apart. In the engine's rounding mode this is the
// nearbyint of ZVU_FloorIndex, bit for bit, without its two calls.
inline int32_t ZVU_FloorIndexNear(double t) {
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
    return static_cast<int32_t>((t - 0.5 + kShift) - kShift);
}
