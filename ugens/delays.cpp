// Delay lines: a delay by a whole number of frames fixed at creation, and a
// delay by a time in seconds read every frame, interpolated linearly between
// frames. Both keep their history in a delay line whose length in frames is
// the creation argument; they are the only kinds with init and term.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/front.h"
#include "core/memory.h"
#include "ugens/delay_line.h"
#include "ugens/delays.h"
#include "ugens/families.h"
#include "ugens/block_lanes.h"
#include "ugens/kind.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"
#include "zorv.h"

// ---- The delay line -----------------------------------------------------------------

int32_t ZVU_InitDelayLine(ZorvDelayLine* line, int32_t length) {
    if (length <= 0) return ZORV_ERR_OUT_OF_RANGE;
    // Sized in 64 bits: a length near the int32 limit must be refused, never
    // wrapped into a small buffer that the compute operation would overrun.
    const int64_t bytes = (static_cast<int64_t>(length) + 1) * static_cast<int64_t>(sizeof(float));
    if (bytes > std::numeric_limits<int32_t>::max()) return ZORV_ERR_MEMORY;
    auto* buffer = static_cast<float*>(ZorvF_AllocateMemory(static_cast<int32_t>(bytes), "ZVU_InitDelayLine"));
    if (buffer == nullptr) return ZORV_ERR_MEMORY;
    line->buffer = buffer;
    line->length = length;
    line->index = 0;
    return 0;
}

int32_t ZVU_FreeDelayLine(ZorvDelayLine* line) {
    if (line->buffer != nullptr) {
        ZorvF_FreeMemory(line->buffer);
        line->buffer = nullptr;
    }
    return 0;
}

namespace {

// init and term of both kinds: the record's delay line, sized by the
// creation argument. term also runs after a failed init, on an empty line.
template <typename Record>
int InitDelay(ZorvUnit* unit, int length) {
    return ZVU_InitDelayLine(&reinterpret_cast<Record*>(unit)->line, length);
}

template <typename Record>
int TermDelay(ZorvUnit* unit) {
    return ZVU_FreeDelayLine(&reinterpret_cast<Record*>(unit)->line);
}

// Slots two blocks on from `slot`, fetched into the cache now: a line longer
// than a few slots is visited a block at a time, a block pass apart, and with
// hundreds of lines the next visit's slots are gone from the cache by then.
// The fetch changes nothing a compute reads or writes. Slots past the end
// are fetched where they wrap to, when the line is long enough to hold them.
constexpr int32_t kPrefetchAhead = 2 * ZORV_BLOCK;

inline void PrefetchAhead(const ZorvDelayLine& line, int32_t slot) {
    int32_t ahead = slot + kPrefetchAhead;
    if (ahead < 0) ahead += line.length;
    if (ahead >= line.length) ahead -= line.length;
    if (ahead >= 0 && ahead < line.length) __builtin_prefetch(line.buffer + ahead, 1);
}

// ---- Fixed delay ---------------------------------------------------------------------

// The output is the input of n frames earlier; the guard slot is not used.
// Where the block's 8 slots lie before the wrap (and so apart from one
// another) the block reads them all, then writes them all: the same values
// as frame by frame, the input read after the output is written, as it is
// frame by frame (a delay may read its own output).
void ComputeDelayFixed(ZorvUnit* unit) {
    auto* self = reinterpret_cast<DelayFixedUnit*>(unit);
    ZorvDelayLine& line = self->line;
    const float* input = ZVU_Block(self->input);
    float* output = self->output.zvo_Values;
    if (line.length - line.index >= ZORV_BLOCK) {
        float* slots = line.buffer + line.index;
        for (int i = 0; i < ZORV_BLOCK; ++i) output[i] = slots[i];
        for (int i = 0; i < ZORV_BLOCK; ++i) slots[i] = input[i];
        line.index += ZORV_BLOCK;
        if (line.index >= line.length) line.index = 0;
        PrefetchAhead(line, line.index - ZORV_BLOCK);
        return;
    }
    float* buffer = line.buffer;
    int32_t index = line.index;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        output[i] = buffer[index];
        buffer[index] = input[i];
        index += 1;
        if (index >= line.length) index = 0;
    }
    line.index = index;
    PrefetchAhead(line, index - ZORV_BLOCK);
}

// Batches of fixed delays: the block's slots of every unit fetched first, so
// that the lines' misses overlap, then each unit computed as alone, in the
// batch's order.
template <int Count>
void DelayFixedBatch(ZorvUnit* const* units) {
    for (int k = 0; k < Count; ++k) {
        const ZorvDelayLine& line = reinterpret_cast<DelayFixedUnit*>(units[k])->line;
        __builtin_prefetch(line.buffer + line.index, 1);
        if (line.length - line.index >= ZORV_BLOCK) __builtin_prefetch(line.buffer + line.index + ZORV_BLOCK - 1, 1);
    }
    for (int k = 0; k < Count; ++k) ComputeDelayFixed(units[k]);
}

ZVU_LaneKind DelayFixedRun() {
    return ZVU_BatchKind<ZVU_BLOCK_BATCH>(nullptr, nullptr, DelayFixedBatch<ZVU_BLOCK_BATCH>,
                                          DelayFixedBatch<2 * ZVU_BLOCK_BATCH>);
}

const ZorvPortDesc kDelayFixedPorts[] = {
    ZVU_Port(ZORV_PORT_INPUT, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(DelayFixedUnit, input)),
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_RAW, 1, offsetof(DelayFixedUnit, output)),
};

// ---- Variable delay ------------------------------------------------------------------

// The delay in frames, r times the time in seconds rounded to single
// precision, held within 1..n-1. A line of one slot gets 0 for any request
// of a frame or more, 1 for less; either way it reads its only slot.
//
// n - 1 is returned exact rather than rounded to single precision: above
// 2^24 + 1 that rounding can reach n, and the read would then land one slot
// before the buffer. Up to there both are the same value.
double DelayInFrames(double rate, float seconds, int32_t length) {
    const float d = static_cast<float>(rate * static_cast<double>(seconds));
    if (d >= static_cast<float>(length)) return static_cast<double>(length - 1);
    if (!(d >= 1.0f)) return 1.0;  // below one frame, negative or not a number
    return d;
}

// The input d frames ago: slot p holds the input of j = floor(d) + 1 frames
// earlier and slot p + 1 (the guard slot when p = n - 1) that of j - 1.
// With d within 1..n-1 (below 2^31, so its whole part is taken inline), j
// lies in 1..n, so p and p + 1 lie in 0..n.
double ReadDelayed(const float* buffer, int32_t length, int32_t index, double d) {
    const int32_t j = ZVU_FloorIndexNear(d) + 1;
    const double f = static_cast<double>(j) - d;
    int32_t p = index - j;
    if (p < 0) p += length;
    const double older = buffer[p];
    return older + (static_cast<double>(buffer[p + 1]) - older) * f;
}

// Each frame reads before it writes; slot 0 is mirrored into the guard slot.
void ComputeDelayVariable(ZorvUnit* unit) {
    auto* self = reinterpret_cast<DelayVariableUnit*>(unit);
    ZorvDelayLine& line = self->line;
    const float* input = ZVU_Block(self->input);
    const float* delayTime = ZVU_Block(self->delayTime);
    const double rate = gZorvFront.zvf_FrameRate;
    float* output = self->output.zvo_Values;
    float* buffer = line.buffer;
    const int32_t length = line.length;
    int32_t index = line.index;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const double d = DelayInFrames(rate, delayTime[i], length);
        output[i] = static_cast<float>(ReadDelayed(buffer, length, index, d));
        const float value = input[i];
        buffer[index] = value;
        if (index == 0) buffer[length] = value;
        index += 1;
        if (index >= length) index = 0;
    }
    line.index = index;
}

const ZorvPortDesc kDelayVariablePorts[] = {
    ZVU_Port(ZORV_PORT_INPUT, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(DelayVariableUnit, input)),
    ZVU_Port(ZORV_PORT_DELAY_TIME, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(DelayVariableUnit, delayTime)),
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_RAW, 1, offsetof(DelayVariableUnit, output)),
};

}  // namespace

ZorvUnitClass gZorvClassDelayFixed =
    ZVU_Class<DelayFixedUnit>(ZORV_UNIT_DELAY_FIXED, kDelayFixedPorts, &ComputeDelayFixed,
                              &InitDelay<DelayFixedUnit>, &TermDelay<DelayFixedUnit>);
ZorvUnitClass gZorvClassDelayVariable =
    ZVU_Class<DelayVariableUnit>(ZORV_UNIT_DELAY_VARIABLE, kDelayVariablePorts, &ComputeDelayVariable,
                                 &InitDelay<DelayVariableUnit>, &TermDelay<DelayVariableUnit>);

// The same batches on both vector paths: they contain no vector code.
ZVU_LaneKind ZVU_DelayFixedBatchesFor(ZVU_SimdPath path) {
    return ZVU_LanesOnVectorPaths(path, gZorvClassDelayFixed.zvc_Compute, &DelayFixedRun, &DelayFixedRun);
}

ZorvDelayLine* ZVU_DelayLineOf(ZorvUnit* unit) {
    if (unit->zvu_Class == &gZorvClassDelayFixed) return &reinterpret_cast<DelayFixedUnit*>(unit)->line;
    if (unit->zvu_Class == &gZorvClassDelayVariable) return &reinterpret_cast<DelayVariableUnit*>(unit)->line;
    return nullptr;
}
