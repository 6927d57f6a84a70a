// Band-limited oscillators: a sawtooth read from the SawMulti set, the
// square, pulse and impulse derived from it, and a triangle read from the
// triangle set built beside it. Each keeps its phase in single precision,
// rounded every frame, in its Phase port; the lookups take the clipped
// increment rounded to single precision.
//
// Without tables (a set could not be built) the lookups yield the exact
// sawtooth and triangle, so every kind still sounds: the same waveform at the
// same level, only not band-limited.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "units/compute.h"
#include "ugens/bandlimited.h"
#include "ugens/families.h"
#include "ugens/kind.h"
#include "ugens/phase.h"
#include "ugens/sawmulti.h"
#include "ugens/sawmulti_read.h"
#include "ugens/vector_computes.h"
#include "zorv.h"

namespace {

constexpr float kSquareGain = ZVU_BAND_SQUARE_GAIN;

// One frame of a band-limited oscillator after its phase step.
struct BandFrame {
    float phase;      // in -1..+1, as stored into the Phase port
    float increment;  // the clipped increment, rounded to single precision
    float level;      // its table level
};

// The band-limited sawtooth at a phase, for this frame's increment.
double Sawtooth(const BandFrame& frame, float phase) {
    return SawMulti_Read(&gZorvCompute.sawMulti, phase, frame.increment, frame.level);
}

// A second phase, rounded to single precision and brought back below +1 by
// one period.
float SecondPhase(double shifted) {
    float phase = static_cast<float>(shifted);
    if (phase > 1.0f) phase = static_cast<float>(static_cast<double>(phase) - 2.0);
    return phase;
}

// Runs one block: per frame the phase step, then value(i, frame) gives
// output frame i. The Phase port ends the block with the last frame's phase
// (nothing reads it between frames). The frequencies are read before, and
// the outputs written after, the frames: a frame reads frame i of its
// inputs only, which no earlier frame writes, so even an input connected to
// the unit's own output reads what it would read frame by frame, and the
// loop keeps its values and the tables' fields in registers.
template <typename Record, typename Value>
void RunBandBlock(Record* self, Value value) {
    float frequency[ZORV_BLOCK];
    std::memcpy(frequency, ZVU_Block(self->frequency), sizeof frequency);
    const double twoOverRate = ZVU_TwoOverRate();
    float phase = self->phase.zvv_Value;
    float out[ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        ZVU_StepPhaseSingle(phase, twoOverRate, frequency[i]);
        const float increment = static_cast<float>(ZVU_PhaseIncrement(twoOverRate, frequency[i]));
        out[i] = value(i, BandFrame{phase, increment, SawMulti_LevelOf(increment)});
    }
    ZVU_WriteBack(self->phase.zvv_Value, phase);
    std::memcpy(self->output.zvo_Values, out, sizeof out);
}

// A block of an input, read before the frames (see RunBandBlock).
struct BlockCopy {
    float values[ZORV_BLOCK];
    explicit BlockCopy(const ZorvInputPart& in) { std::memcpy(values, ZVU_Block(in), sizeof values); }
    float operator[](int i) const { return values[i]; }
};

const ZorvPortDesc kWaveBandSawtoothPorts[] = {
    ZVU_FrequencyPort<WaveBandSawtoothUnit>(),
    ZVU_AmplitudePort<WaveBandSawtoothUnit>(),
    ZVU_PhasePort<WaveBandSawtoothUnit>(),
    ZVU_OutputPort<WaveBandSawtoothUnit>(),
};

void ComputeWaveBandSawtooth(ZorvUnit* unit) {
    auto* self = reinterpret_cast<WaveBandSawtoothUnit*>(unit);
    const BlockCopy amplitude(self->amplitude);
    RunBandBlock(self, [&amplitude](int i, const BandFrame& frame) {
        return static_cast<float>(Sawtooth(frame, frame.phase) * amplitude[i]);
    });
}

const ZorvPortDesc kWaveBandSquarePorts[] = {
    ZVU_FrequencyPort<WaveBandSquareUnit>(),
    ZVU_AmplitudePort<WaveBandSquareUnit>(),
    ZVU_PhasePort<WaveBandSquareUnit>(),
    ZVU_OutputPort<WaveBandSquareUnit>(),
};

// Two sawtooths half a period apart. The gain falls with the increment,
// where the crossfaded tables lose their peak.
void ComputeWaveBandSquare(ZorvUnit* unit) {
    auto* self = reinterpret_cast<WaveBandSquareUnit*>(unit);
    const BlockCopy amplitude(self->amplitude);
    RunBandBlock(self, [&amplitude](int i, const BandFrame& frame) {
        const float first = static_cast<float>(Sawtooth(frame, frame.phase));
        const double second = Sawtooth(frame, SecondPhase(frame.phase + 1.0));
        const double gain = static_cast<double>(kSquareGain) - std::fabs(frame.increment);
        return static_cast<float>((first - second) * amplitude[i] * gain);
    });
}

const ZorvPortDesc kWaveBandPulsePorts[] = {
    ZVU_FrequencyPort<WaveBandPulseUnit>(),
    ZVU_AmplitudePort<WaveBandPulseUnit>(),
    ZVU_PhasePort<WaveBandPulseUnit>(),
    ZVU_Port(ZORV_PORT_WIDTH, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 1, offsetof(WaveBandPulseUnit, width)),
    ZVU_OutputPort<WaveBandPulseUnit>(),
};

// The square's second sawtooth moved by the width, with the width taken off
// again to remove the offset. A connected width beyond -1..+1 (or not a
// number) is clipped like a set one: the pulse then stays low (at +1) or
// high (at -1), as the plain pulse does, and the second phase stays in range.
void ComputeWaveBandPulse(ZorvUnit* unit) {
    auto* self = reinterpret_cast<WaveBandPulseUnit*>(unit);
    const BlockCopy amplitude(self->amplitude);
    const BlockCopy width(self->width);
    RunBandBlock(self, [&amplitude, &width](int i, const BandFrame& frame) {
        const double w = ZVU_Clip(width[i], -1.0, 1.0);
        const float first = static_cast<float>(Sawtooth(frame, frame.phase));
        const double second = Sawtooth(frame, SecondPhase(frame.phase + 1.0 - w));
        const double gain = 1.0 - std::fabs(frame.increment);
        return static_cast<float>((first - second - w) * amplitude[i] * gain);
    });
}

const ZorvPortDesc kWaveBandImpulsePorts[] = {
    ZVU_FrequencyPort<WaveBandImpulseUnit>(),
    ZVU_AmplitudePort<WaveBandImpulseUnit>(),
    ZVU_PhasePort<WaveBandImpulseUnit>(),
    ZVU_OutputPort<WaveBandImpulseUnit>(),
};

// The sawtooth's negative first difference: -inc/2 between periods and a
// spike at each reset.
void ComputeWaveBandImpulse(ZorvUnit* unit) {
    auto* self = reinterpret_cast<WaveBandImpulseUnit*>(unit);
    const BlockCopy amplitude(self->amplitude);
    float previous = self->previous;
    RunBandBlock(self, [&amplitude, &previous](int i, const BandFrame& frame) {
        const double saw = Sawtooth(frame, frame.phase);
        const float out = static_cast<float>((previous - saw) * amplitude[i] * 0.5);
        previous = static_cast<float>(saw);
        return out;
    });
    self->previous = previous;
}

const ZorvPortDesc kWaveBandTrianglePorts[] = {
    ZVU_FrequencyPort<WaveBandTriangleUnit>(),
    ZVU_AmplitudePort<WaveBandTriangleUnit>(),
    ZVU_PhasePort<WaveBandTriangleUnit>(),
    ZVU_OutputPort<WaveBandTriangleUnit>(),
};

// The band-limited triangle, read from its own tables at the frame's
// increment as the sawtooth is: its corners are rounded by the harmonics it
// leaves out, every table peaks at the same phase, so the level holds from
// the lowest frequencies to the highest, and the phase alone decides the
// value, so it stays continuous when the frequency changes.
void ComputeWaveBandTriangle(ZorvUnit* unit) {
    auto* self = reinterpret_cast<WaveBandTriangleUnit*>(unit);
    const BlockCopy amplitude(self->amplitude);
    RunBandBlock(self, [&amplitude](int i, const BandFrame& frame) {
        const double triangle =
            SawMulti_ReadTriangle(&gZorvCompute.triangleMulti, frame.phase, frame.increment, frame.level);
        return static_cast<float>(triangle * amplitude[i]);
    });
}

}  // namespace

ZorvUnitClass gZorvClassWaveBandSawtooth =
    ZVU_Class<WaveBandSawtoothUnit>(ZORV_UNIT_WAVE_BAND_SAWTOOTH, kWaveBandSawtoothPorts, &ComputeWaveBandSawtooth);

ZorvUnitClass gZorvClassWaveBandSquare =
    ZVU_Class<WaveBandSquareUnit>(ZORV_UNIT_WAVE_BAND_SQUARE, kWaveBandSquarePorts, &ComputeWaveBandSquare);
ZorvUnitClass gZorvClassWaveBandPulse =
    ZVU_Class<WaveBandPulseUnit>(ZORV_UNIT_WAVE_BAND_PULSE, kWaveBandPulsePorts, &ComputeWaveBandPulse);
ZorvUnitClass gZorvClassWaveBandImpulse =
    ZVU_Class<WaveBandImpulseUnit>(ZORV_UNIT_WAVE_BAND_IMPULSE, kWaveBandImpulsePorts, &ComputeWaveBandImpulse);
ZorvUnitClass gZorvClassWaveBandTriangle =
    ZVU_Class<WaveBandTriangleUnit>(ZORV_UNIT_WAVE_BAND_TRIANGLE, kWaveBandTrianglePorts, &ComputeWaveBandTriangle);

// The path's compute for the sawtooth where it has one, else the one above;
// the other kinds compute alone by their computes above on every path, and
// in lanes where the path has them.
void ZVU_SelectBandLimitedComputes(ZVU_SimdPath path) {
    const ZorvComputeFunction compute = ZVU_WaveBandSawtoothComputeFor(path);
    gZorvClassWaveBandSawtooth.zvc_Compute = compute != nullptr ? compute : &ComputeWaveBandSawtooth;
    gZorvCompute.laneKinds[ZVU_LANE_BAND_SAWTOOTH] =
        ZVU_WaveBandSawtoothLanesFor(path, gZorvClassWaveBandSawtooth.zvc_Compute);
    gZorvCompute.laneKinds[ZVU_LANE_BAND_SQUARE] = ZVU_WaveBandSquareLanesFor(path, &ComputeWaveBandSquare);
    gZorvCompute.laneKinds[ZVU_LANE_BAND_PULSE] = ZVU_WaveBandPulseLanesFor(path, &ComputeWaveBandPulse);
    gZorvCompute.laneKinds[ZVU_LANE_BAND_IMPULSE] = ZVU_WaveBandImpulseLanesFor(path, &ComputeWaveBandImpulse);
    gZorvCompute.laneKinds[ZVU_LANE_BAND_TRIANGLE] = ZVU_WaveBandTriangleLanesFor(path, &ComputeWaveBandTriangle);
}
