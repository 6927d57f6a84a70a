// The records of the band-limited kinds whose computes ugens/bandlimited.cpp
// defines, shared with their lanes (ugens/bandlimited_shapes.cpp), and the
// lanes' entry points.
#pragma once

#include "ugens/phase.h"
#include "ugens/simd.h"
#include "units/unit.h"
#include "zorv.h"

using WaveBandSawtoothUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_BAND_SAWTOOTH>;
using WaveBandSquareUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_BAND_SQUARE>;
using WaveBandTriangleUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_BAND_TRIANGLE>;
using WaveBandPulseUnit = ZVU_PulseUnit<ZORV_UNIT_WAVE_BAND_PULSE>;

// The impulse keeps the sawtooth of the previous frame after its ports.
struct WaveBandImpulseUnit {
    ZorvUnit unit;
    ZorvInputPart frequency;
    ZorvInputPart amplitude;
    ZorvVariablePart phase;
    ZorvOutputPart output;
    float previous;  // the sawtooth of the previous frame
};

// The square's gain at increment 0, as a single value.
constexpr float ZVU_BAND_SQUARE_GAIN = 0.92f;

// The lanes of the square, pulse, impulse and triangle on the AVX2 and
// AVX-512 paths, recognised by their one-unit computes (`single`, the scalar
// compute on every path); none on the other paths.
ZVU_LaneKind ZVU_WaveBandSquareLanesFor(ZVU_SimdPath path, ZorvComputeFunction single);
ZVU_LaneKind ZVU_WaveBandPulseLanesFor(ZVU_SimdPath path, ZorvComputeFunction single);
ZVU_LaneKind ZVU_WaveBandImpulseLanesFor(ZVU_SimdPath path, ZorvComputeFunction single);
ZVU_LaneKind ZVU_WaveBandTriangleLanesFor(ZVU_SimdPath path, ZorvComputeFunction single);
