// Tables: single-precision values in -1..+1 that the table units read
// through a table port, and the attaching of a table to such a port.
// Front only.
#include <cstdint>

#include "core/atomic.h"
#include "core/callframe.h"
#include "core/things.h"
#include "data/data.h"
#include "units/unit.h"
#include "zorv.h"

namespace {
constexpr uint64_t kBytesPerValue = 4;
constexpr uint64_t kBytesPerShort = 2;
constexpr uint64_t kBytesPerDouble = 8;
constexpr float kShortScale = 3.0517578125e-05f;  // 1/32768, exact

ZorvTable* FindTable(int32_t token) {
    return reinterpret_cast<ZorvTable*>(ZorvF_FindThingOfType(token, ZORV_THING_TABLE));
}

float FromShort(int16_t v) { return static_cast<float>(v) * kShortScale; }
// Clipped to -1..+1 (not a number counts as below), then rounded to single
// precision, a subnormal result to zero of its sign (units/unit.h).
float FromDouble(double x) {
    if (!(x >= -1.0)) return -1.0f;
    return ZVU_RoundFlushed(x > 1.0 ? 1.0 : x);
}

template <typename Source>
void StoreConverted(float* values, const Source* source, uint32_t count, float (*convert)(Source)) {
    for (uint32_t i = 0; i < count; ++i) {
        ZorvA_StoreRelaxed(values[i], convert(source[i]));
    }
}

// The table units read both fields on the back while they compute. The scale
// goes first and the table is published with release, so a unit that loads
// the new table also sees its scale; a unit that still holds the old table
// may see the new scale, so the units bound their index by the size of the
// table they loaded.
void PublishTable(ZorvTablePort* port, ZorvThing* table, float scale) {
    ZorvA_StoreRelaxed(port->zvtp_Scale, scale);
    ZorvA_Store(port->zvtp_Table, table);
}

// The position scale of a table of n values: x in -1..+1 maps to 0..n-1.
float ScaleOf(const ZorvTable* table) {
    return static_cast<float>((static_cast<double>(static_cast<uint32_t>(table->zvs_NumFrames)) - 1.0) * 0.5);
}

void DetachTable(ZorvTablePort* port) {
    ZorvThing* old = port->zvtp_Table;
    if (old == nullptr) return;
    ZorvA_Store(port->zvtp_Table, nullptr);
    // A last reference dropped here retires the table through the back, so a
    // unit still reading it in the tick under way never reads freed memory.
    ZorvF_DropReference(old);
}

// A new table's reference is taken before the old one's is dropped, so that
// attaching the table already attached never frees it.
void AttachTable(ZorvTablePort* port, ZorvTable* table) {
    ZorvF_TakeReference(&table->zvs_Thing);
    ZorvThing* old = port->zvtp_Table;
    PublishTable(port, &table->zvs_Thing, ScaleOf(table));
    if (old != nullptr) ZorvF_DropReference(old);
}
}  // namespace

extern "C" int32_t Zorv_CreateTable(int32_t values) {
    if (!ZorvF_IsInitialized()) return ZORV_ERR_NOT_INITIALIZED;
    if (values <= 0) return ZORV_ERR_OUT_OF_RANGE;
    uint8_t* data = ZorvF_AllocateData(static_cast<uint64_t>(values) * kBytesPerValue, "Zorv_CreateTable");
    if (data == nullptr) return ZORV_ERR_MEMORY;

    ZorvCallFrame frame;
    ZorvDataThing* record = nullptr;
    return ZorvF_CreateDataThing(frame, sizeof(ZorvTable), ZORV_THING_TABLE, values, data, &record);
}

int32_t ZorvF_WriteTableValues(int32_t token, int32_t first, int32_t count, const void* buffer, uint64_t capacity,
                               bool doubles) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    ZorvTable* table = FindTable(token);
    if (table == nullptr) return ZORV_ERR_INVALID_TOKEN;
    if (!ZorvF_SpanFits(first, count, table->zvs_NumFrames)) return ZORV_ERR_OUT_OF_RANGE;
    const uint32_t n = static_cast<uint32_t>(count);
    if (n * (doubles ? kBytesPerDouble : kBytesPerShort) > capacity) return ZORV_ERR_OUT_OF_RANGE;

    float* values = reinterpret_cast<float*>(table->zvs_Data) + static_cast<uint32_t>(first);
    if (doubles) {
        StoreConverted(values, static_cast<const double*>(buffer), n, &FromDouble);
    } else {
        StoreConverted(values, static_cast<const int16_t*>(buffer), n, &FromShort);
    }
    return 0;
}

extern "C" int32_t Zorv_WriteTable(int32_t table, int32_t firstIndex, const int16_t* source, int32_t count) {
    return ZorvF_WriteTableValues(table, firstIndex, count, source, ZorvF_PlainCapacity(source), false);
}

// The array variants check their array before anything else, also before the
// engine's initialisation.
extern "C" int32_t Zorv_WriteTableJava(int32_t table, int32_t firstIndex, int32_t count, const int16_t* array,
                                       int32_t offset, int32_t length) {
    const uint64_t start = static_cast<uint32_t>(offset);
    if (!ZorvF_ArrayFits(array, start, length)) return ZORV_ERR_OUT_OF_RANGE;
    return ZorvF_WriteTableValues(table, firstIndex, count, array + start,
                                  ZorvF_ArrayCapacity(start, length, kBytesPerShort), false);
}

extern "C" int32_t Zorv_WriteTableDoublesJava(int32_t table, int32_t firstIndex, int32_t count, const double* array,
                                              int32_t offset, int32_t length) {
    const uint64_t start = static_cast<uint32_t>(offset);
    if (!ZorvF_ArrayFits(array, start, length)) return ZORV_ERR_OUT_OF_RANGE;
    return ZorvF_WriteTableValues(table, firstIndex, count, array + start,
                                  ZorvF_ArrayCapacity(start, length, kBytesPerDouble), true);
}

extern "C" int32_t Zorv_UseTable(int32_t unitToken, int32_t portId, int32_t part, int32_t tableToken) {
    ZorvCallFrame frame;
    if (!frame.entered()) return frame.status();
    ZorvUnit* unit = nullptr;
    const ZorvPortDesc* port = nullptr;
    const int32_t found = ZVU_FindPort(unitToken, static_cast<uint32_t>(portId), ZV_MASK_TABLE, &unit, &port);
    if (found != 0) return found;
    if (part != 0) return ZORV_ERR_OUT_OF_RANGE;  // a table port has one part
    ZorvTablePort* tablePort = ZVU_TablePort(unit, port);

    if (tableToken == 0) {
        DetachTable(tablePort);  // the scale keeps its value
        return 0;
    }
    ZorvTable* table = FindTable(tableToken);
    if (table == nullptr) return ZORV_ERR_INVALID_TOKEN;
    AttachTable(tablePort, table);
    return 0;
}
