// Phase-accumulator oscillators (sine, sawtooth, square, triangle, pulse,
// impulse), the table readers and the two noise sources with the engine's
// shared random generator. The waveforms are exact functions of the phase,
// without band limiting.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/atomic.h"
#include "core/front.h"
#include "core/process.h"
#include "data/data.h"
#include "ugens/families.h"
#include "ugens/kind.h"
#include "ugens/phase.h"
#include "ugens/random.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"
#include "zorv.h"

// ---- The shared random generator ---------------------------------------------

int32_t ZVU_NextRandom() {
    uint32_t& state = gZorvProcess.randomState;  // never reset
    state = state * 196314165u + 907633515u;
    return static_cast<int32_t>(state);
}

namespace {

// A random value scaled into -1 <= v < 1.
double NextRandomSigned() { return static_cast<double>(ZVU_NextRandom()) * ZVU_TWO_TO_MINUS_31; }

// ---- Plain waveforms ------------------------------------------------------------

using WaveSineUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_SINE>;
using WaveSawtoothUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_SAWTOOTH>;
using WaveSquareUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_SQUARE>;
using WaveTriangleUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_TRIANGLE>;
using WaveImpulseUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_IMPULSE>;
using WavePulseUnit = ZVU_PulseUnit<ZORV_UNIT_WAVE_PULSE>;

// Runs one block of phase: the phase is read from its port, carried in double
// precision through the 8 frames and stored back in single precision at the
// end. value(i, phase, wrapped) gives output frame i after the phase step. A
// repeated frequency gives every frame the same increment, computed once.
template <typename Record, typename Value>
void RunPhaseBlock(Record* self, Value value) {
    const float* frequency = ZVU_Block(self->frequency);
    const double twoOverRate = ZVU_TwoOverRate();
    double phase = self->phase.zvv_Value;
    if (ZVU_BlockRepeats(frequency)) {
        const double increment = ZVU_PhaseIncrement(twoOverRate, frequency[0]);
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            const bool wrapped = ZVU_AdvancePhase(phase, increment);
            self->output.zvo_Values[i] = value(i, phase, wrapped);
        }
    } else {
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            const bool wrapped = ZVU_StepPhase(phase, twoOverRate, frequency[i]);
            self->output.zvo_Values[i] = value(i, phase, wrapped);
        }
    }
    ZVU_WriteBack(self->phase.zvv_Value, static_cast<float>(phase));
}

const ZorvPortDesc kWaveSinePorts[] = {
    ZVU_FrequencyPort<WaveSineUnit>(ZV_SIGNAL_FREQUENCY),
    ZVU_AmplitudePort<WaveSineUnit>(),
    ZVU_PhasePort<WaveSineUnit>(),
    ZVU_OutputPort<WaveSineUnit>(),
};

void ComputeWaveSine(ZorvUnit* unit) {
    auto* self = reinterpret_cast<WaveSineUnit*>(unit);
    const float* amplitude = ZVU_Block(self->amplitude);
    RunPhaseBlock(self, [amplitude](int i, double phase, bool) {
        return static_cast<float>(ZVU_SinePi(phase) * amplitude[i]);
    });
}

const ZorvPortDesc kWaveSawtoothPorts[] = {
    ZVU_FrequencyPort<WaveSawtoothUnit>(ZV_SIGNAL_FREQUENCY),
    ZVU_AmplitudePort<WaveSawtoothUnit>(),
    ZVU_PhasePort<WaveSawtoothUnit>(),
    ZVU_OutputPort<WaveSawtoothUnit>(),
};

void ComputeWaveSawtooth(ZorvUnit* unit) {
    auto* self = reinterpret_cast<WaveSawtoothUnit*>(unit);
    const float* amplitude = ZVU_Block(self->amplitude);
    RunPhaseBlock(self, [amplitude](int i, double phase, bool) { return static_cast<float>(phase * amplitude[i]); });
}

const ZorvPortDesc kWaveSquarePorts[] = {
    ZVU_FrequencyPort<WaveSquareUnit>(ZV_SIGNAL_FREQUENCY),
    ZVU_AmplitudePort<WaveSquareUnit>(),
    ZVU_PhasePort<WaveSquareUnit>(),
    ZVU_OutputPort<WaveSquareUnit>(),
};

void ComputeWaveSquare(ZorvUnit* unit) {
    auto* self = reinterpret_cast<WaveSquareUnit*>(unit);
    const float* amplitude = ZVU_Block(self->amplitude);
    RunPhaseBlock(self, [amplitude](int i, double phase, bool) { return phase < 0.0 ? -amplitude[i] : amplitude[i]; });
}

// Created at phase -0.5, so the wave starts at 0 and rises.
const ZorvPortDesc kWaveTrianglePorts[] = {
    ZVU_FrequencyPort<WaveTriangleUnit>(ZV_SIGNAL_FREQUENCY),
    ZVU_AmplitudePort<WaveTriangleUnit>(),
    ZVU_PhasePort<WaveTriangleUnit>(-0.5f, ZV_APPLY_AT_CREATE),
    ZVU_OutputPort<WaveTriangleUnit>(),
};

void ComputeWaveTriangle(ZorvUnit* unit) {
    auto* self = reinterpret_cast<WaveTriangleUnit*>(unit);
    const float* amplitude = ZVU_Block(self->amplitude);
    RunPhaseBlock(self, [amplitude](int i, double phase, bool) {
        const double t = phase >= 0.0 ? 0.5 - phase : phase + 0.5;
        return static_cast<float>(2.0 * t * amplitude[i]);
    });
}

const ZorvPortDesc kWavePulsePorts[] = {
    ZVU_FrequencyPort<WavePulseUnit>(ZV_SIGNAL_FREQUENCY),
    ZVU_AmplitudePort<WavePulseUnit>(),
    ZVU_PhasePort<WavePulseUnit>(),
    ZVU_Port(ZORV_PORT_WIDTH, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 1, offsetof(WavePulseUnit, width)),
    ZVU_OutputPort<WavePulseUnit>(),
};

// Low while the phase is below the width, high from there to the period's end.
void ComputeWavePulse(ZorvUnit* unit) {
    auto* self = reinterpret_cast<WavePulseUnit*>(unit);
    const float* amplitude = ZVU_Block(self->amplitude);
    const float* width = ZVU_Block(self->width);
    RunPhaseBlock(self, [amplitude, width](int i, double phase, bool) {
        return phase < width[i] ? -amplitude[i] : amplitude[i];
    });
}

// The impulse takes its frequency unconverted (plain signal type).
const ZorvPortDesc kWaveImpulsePorts[] = {
    ZVU_FrequencyPort<WaveImpulseUnit>(ZV_SIGNAL_RAW),
    ZVU_AmplitudePort<WaveImpulseUnit>(),
    ZVU_PhasePort<WaveImpulseUnit>(),
    ZVU_OutputPort<WaveImpulseUnit>(),
};

// One frame of Amplitude wherever the phase wrapped, in either direction.
void ComputeWaveImpulse(ZorvUnit* unit) {
    auto* self = reinterpret_cast<WaveImpulseUnit*>(unit);
    const float* amplitude = ZVU_Block(self->amplitude);
    RunPhaseBlock(self, [amplitude](int i, double, bool wrapped) { return wrapped ? amplitude[i] : 0.0f; });
}

// ---- Table readers --------------------------------------------------------------

// A table as one block reads it. The front may write values while a unit
// reads them, so every value is read in one atomic access.
struct TableView {
    float* values;
    int32_t count;
    double scale;  // (count - 1) / 2, as the port holds it
};

// The table attached to a port, read once per block: the front may replace
// or detach it at any moment. False when none is attached.
bool AttachedTable(ZorvTablePort& port, TableView* view) {
    ZorvThing* thing = ZorvA_Load(port.zvtp_Table);
    if (thing == nullptr) return false;
    const auto* table = reinterpret_cast<const ZorvTable*>(thing);
    if (table->zvs_NumFrames < 1) return false;
    view->values = reinterpret_cast<float*>(table->zvs_Data);
    view->count = table->zvs_NumFrames;
    view->scale = ZorvA_LoadRelaxed(port.zvtp_Scale);
    return true;
}

// Linear interpolation at positions t (0 at the first value, count - 1 at
// the last) in a table of two values or more, a block at a time: first every
// frame's index and fraction, then the reads and sums (measured faster than
// the two in one loop, and than the positions in vector registers of the
// baseline target). The index is limited to the
// last pair, so the very end yields the last value exactly; it is taken from
// the table's own size, so no position (nor a scale that belongs to another
// table) reads outside the values. The clipped position is below 2^31, so
// the inline floor gives ZVU_FloorIndex's bits without its calls.
void TablePositions(const TableView& table, const float* t, int32_t* index, double* fraction) {
    const int32_t last = table.count - 1;
    const double end = last;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const double x = t[i];
        const double clipped = x >= 0.0 ? (x > end ? end : x) : 0.0;  // ZVU_Clip(t, 0, last)
        const int32_t k = ZVU_FloorIndexNear(clipped);
        index[i] = k > last - 1 ? last - 1 : k;
        fraction[i] = x - index[i];
    }
}

// Out = table(t) * amplitude, frame by frame, as the positions give it.
void InterpolateTable(const TableView& table, const float* t, const float* amplitude, float* out) {
    int32_t index[ZORV_BLOCK];
    double fraction[ZORV_BLOCK];
    TablePositions(table, t, index, fraction);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const double low = ZorvA_LoadRelaxed(table.values[index[i]]);
        const double high = ZorvA_LoadRelaxed(table.values[index[i] + 1]);
        out[i] = static_cast<float>((low + (high - low) * fraction[i]) * amplitude[i]);
    }
}

// A one-value table has that value everywhere.
void OneValueTable(const TableView& table, const float* amplitude, float* out) {
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        out[i] = static_cast<float>(static_cast<double>(ZorvA_LoadRelaxed(table.values[0])) * amplitude[i]);
    }
}

struct WaveTableUnit {
    ZorvUnit unit;
    ZorvInputPart frequency;
    ZorvTablePort table;
    ZorvInputPart amplitude;
    ZorvVariablePart phase;
    ZorvOutputPart output;
};

const ZorvPortDesc kWaveTablePorts[] = {
    ZVU_FrequencyPort<WaveTableUnit>(ZV_SIGNAL_FREQUENCY),
    ZVU_Port(ZORV_PORT_TABLE, ZV_PORT_TABLE, 0, 1, offsetof(WaveTableUnit, table)),
    ZVU_AmplitudePort<WaveTableUnit>(),
    ZVU_PhasePort<WaveTableUnit>(),
    ZVU_OutputPort<WaveTableUnit>(),
};

// Without a table nothing happens: the phase holds and the output keeps its
// values. The phase is kept in single precision and stored every frame; the
// block's positions come first (they read only the frequencies), then the
// reads.
void ComputeWaveTable(ZorvUnit* unit) {
    auto* self = reinterpret_cast<WaveTableUnit*>(unit);
    TableView table;
    if (!AttachedTable(self->table, &table)) return;
    const float* frequency = ZVU_Block(self->frequency);
    const float* amplitude = ZVU_Block(self->amplitude);
    const double twoOverRate = ZVU_TwoOverRate();
    float phase = self->phase.zvv_Value;
    float t[ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        ZVU_StepPhaseSingle(phase, twoOverRate, frequency[i]);
        ZVU_WriteBack(self->phase.zvv_Value, phase);
        t[i] = static_cast<float>((static_cast<double>(phase) + 1.0) * table.scale);
    }
    if (table.count == 1) {
        OneValueTable(table, amplitude, self->output.zvo_Values);
    } else {
        InterpolateTable(table, t, amplitude, self->output.zvo_Values);
    }
}

// A batch of Count wave tables that follow one another. A unit's phase is
// a chain of roundings from frame to frame, which alone keeps the processor
// waiting; so first the positions of every unit with two values or more,
// frame by frame across the units, whose chains overlap (each unit's
// operations as its one-unit compute makes them); then each unit's reads
// and outputs in the batch's (the list's) order, where a unit without a
// table or with a one-value table takes its one-unit compute. No member
// reads the output of one listed before it, so the phases may come first.
template <int Count>
void WaveTableBatch(ZorvUnit* const* units) {
    WaveTableUnit* stepped[Count];
    TableView table[Count];
    const float* frequency[Count];
    float phase[Count];
    bool inBatch[Count];
    int n = 0;
    for (int k = 0; k < Count; ++k) {
        auto* self = reinterpret_cast<WaveTableUnit*>(units[k]);
        inBatch[k] = AttachedTable(self->table, &table[n]) && table[n].count > 1;
        if (!inBatch[k]) continue;
        stepped[n] = self;
        frequency[n] = ZVU_Block(self->frequency);
        phase[n] = self->phase.zvv_Value;
        ++n;
    }
    const double twoOverRate = ZVU_TwoOverRate();
    float t[Count][ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        for (int m = 0; m < n; ++m) {
            ZVU_StepPhaseSingle(phase[m], twoOverRate, frequency[m][i]);
            ZVU_WriteBack(stepped[m]->phase.zvv_Value, phase[m]);
            t[m][i] = static_cast<float>((static_cast<double>(phase[m]) + 1.0) * table[m].scale);
        }
    }
    for (int k = 0, m = 0; k < Count; ++k) {
        if (!inBatch[k]) {
            ComputeWaveTable(units[k]);
            continue;
        }
        WaveTableUnit* self = stepped[m];
        InterpolateTable(table[m], t[m], ZVU_Block(self->amplitude), self->output.zvo_Values);
        ++m;
    }
}

struct TableLookupUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvTablePort table;
    ZorvInputPart amplitude;
    ZorvOutputPart output;
};

const ZorvPortDesc kTableLookupPorts[] = {
    ZVU_Port(ZORV_PORT_INPUT, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 1, offsetof(TableLookupUnit, input)),
    ZVU_Port(ZORV_PORT_TABLE, ZV_PORT_TABLE, 0, 1, offsetof(TableLookupUnit, table)),
    ZVU_AmplitudePort<TableLookupUnit>(),
    ZVU_OutputPort<TableLookupUnit>(),
};

// Input -1..+1 maps onto the whole table: -1 the first value, +1 the last.
void ComputeTableLookup(ZorvUnit* unit) {
    auto* self = reinterpret_cast<TableLookupUnit*>(unit);
    TableView table;
    if (!AttachedTable(self->table, &table)) return;
    const float* input = ZVU_Block(self->input);
    const float* amplitude = ZVU_Block(self->amplitude);
    if (table.count == 1) {
        OneValueTable(table, amplitude, self->output.zvo_Values);
        return;
    }
    float t[ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const double x = input[i];
        const double clipped = x >= -1.0 ? (x > 1.0 ? 1.0 : x) : -1.0;  // ZVU_Clip(input, -1, +1)
        t[i] = static_cast<float>((clipped + 1.0) * table.scale);
    }
    InterpolateTable(table, t, amplitude, self->output.zvo_Values);
}

// ---- Noise -------------------------------------------------------------------------

const ZorvPortDesc kNoiseWhitePorts[] = {
    ZVU_AmplitudePort<NoiseWhiteUnit>(),
    ZVU_OutputPort<NoiseWhiteUnit>(),
};

// One random value a frame.
void ComputeNoiseWhite(ZorvUnit* unit) {
    auto* self = reinterpret_cast<NoiseWhiteUnit*>(unit);
    const float* amplitude = ZVU_Block(self->amplitude);
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        self->output.zvo_Values[i] = static_cast<float>(NextRandomSigned() * amplitude[i]);
    }
}

const ZorvPortDesc kNoiseInterpolatedPorts[] = {
    ZVU_FrequencyPort<NoiseInterpolatedUnit>(ZV_SIGNAL_FREQUENCY),
    ZVU_AmplitudePort<NoiseInterpolatedUnit>(),
    ZVU_PhasePort<NoiseInterpolatedUnit>(),
    ZVU_OutputPort<NoiseInterpolatedUnit>(),
};

// A new random value once a period of the frequency; the output moves
// linearly from the previous value to the next. The position is carried in
// double precision through the block and stored in single precision.
void ComputeNoiseInterpolated(ZorvUnit* unit) {
    auto* self = reinterpret_cast<NoiseInterpolatedUnit*>(unit);
    const float* frequency = ZVU_Block(self->frequency);
    const float* amplitude = ZVU_Block(self->amplitude);
    const double framePeriod = gZorvFront.zvf_FramePeriod;
    double position = self->phase.zvv_Value;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        // At most one value a frame; not a number holds the position.
        position += ZVU_Clip(std::fabs(framePeriod * frequency[i]), 0.0, 1.0);
        if (position > 1.0) {
            self->previous = self->next;
            self->next = static_cast<float>(NextRandomSigned());
            const float rounded = static_cast<float>(position);
            position = static_cast<double>(rounded) - ZVU_FloorIndex(rounded);
        }
        const double previous = self->previous;
        const double value = previous + (static_cast<double>(self->next) - previous) * position;
        self->output.zvo_Values[i] = static_cast<float>(value * amplitude[i]);
    }
    ZVU_WriteBack(self->phase.zvv_Value, static_cast<float>(position));
}

}  // namespace

void ZVU_WaveTableBatch8(ZorvUnit* const* units) { WaveTableBatch<8>(units); }
void ZVU_WaveTableBatch16(ZorvUnit* const* units) { WaveTableBatch<16>(units); }

ZorvUnitClass gZorvClassWaveSine = ZVU_Class<WaveSineUnit>(ZORV_UNIT_WAVE_SINE, kWaveSinePorts, &ComputeWaveSine);

void ZVU_SelectOscillatorComputes(ZVU_SimdPath path) {
    const ZorvComputeFunction sine = ZVU_WaveSineComputeFor(path);
    gZorvClassWaveSine.zvc_Compute = sine != nullptr ? sine : &ComputeWaveSine;
    gZorvCompute.laneKinds[ZVU_LANE_SINE] = ZVU_WaveSineLanesFor(path, gZorvClassWaveSine.zvc_Compute);
    gZorvCompute.laneKinds[ZVU_LANE_SAWTOOTH] = ZVU_WaveSawtoothLanesFor(path, &ComputeWaveSawtooth);
    gZorvCompute.laneKinds[ZVU_LANE_NOISE_INTERPOLATED] =
        ZVU_NoiseInterpolatedLanesFor(path, &ComputeNoiseInterpolated);
}
ZorvUnitClass gZorvClassWaveSawtooth =
    ZVU_Class<WaveSawtoothUnit>(ZORV_UNIT_WAVE_SAWTOOTH, kWaveSawtoothPorts, &ComputeWaveSawtooth);
ZorvUnitClass gZorvClassWaveSquare =
    ZVU_Class<WaveSquareUnit>(ZORV_UNIT_WAVE_SQUARE, kWaveSquarePorts, &ComputeWaveSquare);
ZorvUnitClass gZorvClassWaveTriangle =
    ZVU_Class<WaveTriangleUnit>(ZORV_UNIT_WAVE_TRIANGLE, kWaveTrianglePorts, &ComputeWaveTriangle);
ZorvUnitClass gZorvClassWavePulse = ZVU_Class<WavePulseUnit>(ZORV_UNIT_WAVE_PULSE, kWavePulsePorts, &ComputeWavePulse);
ZorvUnitClass gZorvClassWaveImpulse =
    ZVU_Class<WaveImpulseUnit>(ZORV_UNIT_WAVE_IMPULSE, kWaveImpulsePorts, &ComputeWaveImpulse);
ZorvUnitClass gZorvClassWaveTable = ZVU_Class<WaveTableUnit>(ZORV_UNIT_WAVE_TABLE, kWaveTablePorts, &ComputeWaveTable);
ZorvUnitClass gZorvClassTableLookup =
    ZVU_Class<TableLookupUnit>(ZORV_UNIT_TABLE_LOOKUP, kTableLookupPorts, &ComputeTableLookup);
ZorvUnitClass gZorvClassNoiseWhite =
    ZVU_Class<NoiseWhiteUnit>(ZORV_UNIT_NOISE_WHITE, kNoiseWhitePorts, &ComputeNoiseWhite);
ZorvUnitClass gZorvClassNoiseInterpolated =
    ZVU_Class<NoiseInterpolatedUnit>(ZORV_UNIT_NOISE_INTERPOLATED, kNoiseInterpolatedPorts, &ComputeNoiseInterpolated);
