// The unit-kind families. Each family's source defines its classes; the
// lists here name them with their type ids, so that the catalogue can check
// at compile time that every kind is registered exactly once.
#pragma once

#include <cstdint>

#include "units/unit.h"
#include "zorv.h"

// A kind as its family lists it: the type id its class is built with, and the
// class. The id is repeated here because a class's own fields are not
// constants the compiler may read from another source file.
struct ZorvKindEntry {
    // Must equal the id given to ZVU_Class where the class is defined, as
    // ZORV_UNIT_FILTER_ONE_POLE is for gZorvClassFilterOnePole in ugens/filters.cpp. The compiler
    // cannot compare the two, so change both together.
    uint32_t typeId;
    // The address of a global is a constant even though the object's contents are not, which is
    // what lets the tables below be constexpr. The entry only points at the class and does not own
    // it.
    ZorvUnitClass* cls;
};

// ---- Phase oscillators, noise, table lookup (ugens/oscillators.cpp) ----

extern ZorvUnitClass gZorvClassWaveSine;
extern ZorvUnitClass gZorvClassWaveSawtooth;
extern ZorvUnitClass gZorvClassWaveSquare;
extern ZorvUnitClass gZorvClassWaveTriangle;
extern ZorvUnitClass gZorvClassWavePulse;
extern ZorvUnitClass gZorvClassWaveImpulse;
extern ZorvUnitClass gZorvClassWaveTable;
extern ZorvUnitClass gZorvClassTableLookup;
extern ZorvUnitClass gZorvClassNoiseWhite;
extern ZorvUnitClass gZorvClassNoiseInterpolated;

// inline gives every source file that includes this header the same array; constexpr alone would
// give each its own copy. The length comes from the rows, so a new kind needs an extern
// declaration above, a row here and a definition in the family's source.
inline constexpr ZorvKindEntry kZorvOscillatorKinds[] = {
    {ZORV_UNIT_WAVE_SINE, &gZorvClassWaveSine},
    {ZORV_UNIT_WAVE_SAWTOOTH, &gZorvClassWaveSawtooth},
    {ZORV_UNIT_WAVE_SQUARE, &gZorvClassWaveSquare},
    {ZORV_UNIT_WAVE_TRIANGLE, &gZorvClassWaveTriangle},
    {ZORV_UNIT_WAVE_PULSE, &gZorvClassWavePulse},
    {ZORV_UNIT_WAVE_IMPULSE, &gZorvClassWaveImpulse},
    {ZORV_UNIT_WAVE_TABLE, &gZorvClassWaveTable},
    {ZORV_UNIT_TABLE_LOOKUP, &gZorvClassTableLookup},
    {ZORV_UNIT_NOISE_WHITE, &gZorvClassNoiseWhite},
    {ZORV_UNIT_NOISE_INTERPOLATED, &gZorvClassNoiseInterpolated},
};

// ---- Arithmetic, mixing, buses, line in and out (ugens/arithmetic.cpp) ----

extern ZorvUnitClass gZorvClassMathAdd;
extern ZorvUnitClass gZorvClassMathAddUnsigned;
extern ZorvUnitClass gZorvClassMathSubtract;
extern ZorvUnitClass gZorvClassMathMultiply;
extern ZorvUnitClass gZorvClassMathMultiplyUnsigned;
extern ZorvUnitClass gZorvClassMathMultiplyAdd;
extern ZorvUnitClass gZorvClassMathMultiplyAddUnsigned;
extern ZorvUnitClass gZorvClassMathDivide;
extern ZorvUnitClass gZorvClassMathMaximum;
extern ZorvUnitClass gZorvClassMathMinimum;
extern ZorvUnitClass gZorvClassMathCompare;
extern ZorvUnitClass gZorvClassMathSelect;
extern ZorvUnitClass gZorvClassMixCrossFade;
extern ZorvUnitClass gZorvClassMixCrossFade2D;
extern ZorvUnitClass gZorvClassMixPan;
extern ZorvUnitClass gZorvClassMixPanGains;
extern ZorvUnitClass gZorvClassBusReader;
extern ZorvUnitClass gZorvClassBusWriter;
extern ZorvUnitClass gZorvClassLineIn;
extern ZorvUnitClass gZorvClassLineOut;

// Nothing in the types ties the two halves of a row together: any class pointer fits beside any
// id, so a row that pairs the ADD id with the subtract class would still compile. Signed and
// unsigned forms are separate kinds, each with its own row.
inline constexpr ZorvKindEntry kZorvArithmeticKinds[] = {
    {ZORV_UNIT_MATH_ADD, &gZorvClassMathAdd},
    {ZORV_UNIT_MATH_ADD_UNSIGNED, &gZorvClassMathAddUnsigned},
    {ZORV_UNIT_MATH_SUBTRACT, &gZorvClassMathSubtract},
    {ZORV_UNIT_MATH_MULTIPLY, &gZorvClassMathMultiply},
    {ZORV_UNIT_MATH_MULTIPLY_UNSIGNED, &gZorvClassMathMultiplyUnsigned},
    {ZORV_UNIT_MATH_MULTIPLY_ADD, &gZorvClassMathMultiplyAdd},
    {ZORV_UNIT_MATH_MULTIPLY_ADD_UNSIGNED, &gZorvClassMathMultiplyAddUnsigned},
    {ZORV_UNIT_MATH_DIVIDE, &gZorvClassMathDivide},
    {ZORV_UNIT_MATH_MAXIMUM, &gZorvClassMathMaximum},
    {ZORV_UNIT_MATH_MINIMUM, &gZorvClassMathMinimum},
    {ZORV_UNIT_MATH_COMPARE, &gZorvClassMathCompare},
    {ZORV_UNIT_MATH_SELECT, &gZorvClassMathSelect},
    {ZORV_UNIT_MIX_CROSS_FADE, &gZorvClassMixCrossFade},
    {ZORV_UNIT_MIX_CROSS_FADE_2D, &gZorvClassMixCrossFade2D},
    {ZORV_UNIT_MIX_PAN, &gZorvClassMixPan},
    {ZORV_UNIT_MIX_PAN_GAINS, &gZorvClassMixPanGains},
    {ZORV_UNIT_BUS_READER, &gZorvClassBusReader},
    {ZORV_UNIT_BUS_WRITER, &gZorvClassBusWriter},
    {ZORV_UNIT_LINE_IN, &gZorvClassLineIn},
    {ZORV_UNIT_LINE_OUT, &gZorvClassLineOut},
};

// ---- Envelope and sample players, recorders (ugens/players.cpp) -------

extern ZorvUnitClass gZorvClassPlayerEnvelope;
extern ZorvUnitClass gZorvClassPlayerSampleMono;
extern ZorvUnitClass gZorvClassPlayerSampleStereo;
extern ZorvUnitClass gZorvClassPlayerSampleVarRate;
extern ZorvUnitClass gZorvClassRecorderSampleMono;
extern ZorvUnitClass gZorvClassRecorderSampleStereo;

inline constexpr ZorvKindEntry kZorvPlayerKinds[] = {
    {ZORV_UNIT_PLAYER_ENVELOPE, &gZorvClassPlayerEnvelope},
    {ZORV_UNIT_PLAYER_SAMPLE_MONO, &gZorvClassPlayerSampleMono},
    {ZORV_UNIT_PLAYER_SAMPLE_STEREO, &gZorvClassPlayerSampleStereo},
    {ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE, &gZorvClassPlayerSampleVarRate},
    {ZORV_UNIT_RECORDER_SAMPLE_MONO, &gZorvClassRecorderSampleMono},
    {ZORV_UNIT_RECORDER_SAMPLE_STEREO, &gZorvClassRecorderSampleStereo},
};

// ---- Band-limited oscillators on the SawMulti set (ugens/bandlimited.cpp) ----

extern ZorvUnitClass gZorvClassWaveBandSawtooth;
extern ZorvUnitClass gZorvClassWaveBandSquare;
extern ZorvUnitClass gZorvClassWaveBandPulse;
extern ZorvUnitClass gZorvClassWaveBandImpulse;
extern ZorvUnitClass gZorvClassWaveBandTriangle;

// These ids are distinct from the plain waveforms' in kZorvOscillatorKinds: a band sawtooth and a
// sawtooth are two kinds, not two settings of one.
inline constexpr ZorvKindEntry kZorvBandLimitedKinds[] = {
    {ZORV_UNIT_WAVE_BAND_SAWTOOTH, &gZorvClassWaveBandSawtooth},
    {ZORV_UNIT_WAVE_BAND_SQUARE, &gZorvClassWaveBandSquare},
    {ZORV_UNIT_WAVE_BAND_PULSE, &gZorvClassWaveBandPulse},
    {ZORV_UNIT_WAVE_BAND_IMPULSE, &gZorvClassWaveBandImpulse},
    {ZORV_UNIT_WAVE_BAND_TRIANGLE, &gZorvClassWaveBandTriangle},
};

// ---- Filters (ugens/filters.cpp) --------------------------------------

extern ZorvUnitClass gZorvClassFilterBiquad;
// Both coefficients are inputs. With the defaults 0.6 and -0.3, a constant input of 1 from rest
// gives 0.6, then 0.6 + 0.3 * 0.6 = 0.78, then 0.834.
extern ZorvUnitClass gZorvClassFilterOnePole;
// Its coefficients are variables that start at 0, so the output stays at zero until a0 or a1 is
// set.
extern ZorvUnitClass gZorvClassFilterOnePoleOneZero;
// Has no feedback, so an input frame affects just two output frames: with the defaults, a step
// from 0 to 1 gives 0.5, then 1.
extern ZorvUnitClass gZorvClassFilterOneZero;
// Its coefficients are neither clipped nor doubled, unlike the biquad's. A b1 of -1.5 here has the
// same effect as -0.75 on the biquad.
extern ZorvUnitClass gZorvClassFilterTwoPole;
// Each frame updates lowpass from the previous bandpass, then highpass from the new lowpass, then
// bandpass from the new highpass. From rest with coefficient 0.1 and input 1, lowpass is 0 in the
// first frame and 0.01 in the second.
extern ZorvUnitClass gZorvClassFilterStateVariable;
// Friction scales the velocity after the spring's pull and before the input force is added, so a
// force is not damped in the frame it arrives. With stiffness 0.25 and friction 0.5, a single
// force of 1 from rest moves the position to 1, then to 1 + (1 - 0.25) * 0.5 = 1.375.
extern ZorvUnitClass gZorvClassFilterSpringMass;

// A row says nothing about vector lanes. Those of the biquad and the state-variable filter are
// installed separately by ZVU_SelectFilterComputes, so a new filter that runs in batches needs an
// entry there as well as a row here.
inline constexpr ZorvKindEntry kZorvFilterKinds[] = {
    {ZORV_UNIT_FILTER_BIQUAD, &gZorvClassFilterBiquad},
    {ZORV_UNIT_FILTER_ONE_POLE, &gZorvClassFilterOnePole},
    {ZORV_UNIT_FILTER_ONE_POLE_ONE_ZERO, &gZorvClassFilterOnePoleOneZero},
    {ZORV_UNIT_FILTER_ONE_ZERO, &gZorvClassFilterOneZero},
    {ZORV_UNIT_FILTER_TWO_POLE, &gZorvClassFilterTwoPole},
    {ZORV_UNIT_FILTER_STATE_VARIABLE, &gZorvClassFilterStateVariable},
    {ZORV_UNIT_FILTER_SPRING_MASS, &gZorvClassFilterSpringMass},
};

// ---- Lags, followers, gates and the triggered arch (ugens/lags.cpp) ----

extern ZorvUnitClass gZorvClassLagExponential;
extern ZorvUnitClass gZorvClassLagLinear;
extern ZorvUnitClass gZorvClassFollowerPeak;
extern ZorvUnitClass gZorvClassGateLatch;
extern ZorvUnitClass gZorvClassGateSchmitt;
extern ZorvUnitClass gZorvClassEnvParabolic;

inline constexpr ZorvKindEntry kZorvLagGateKinds[] = {
    {ZORV_UNIT_LAG_EXPONENTIAL, &gZorvClassLagExponential},
    {ZORV_UNIT_LAG_LINEAR, &gZorvClassLagLinear},
    {ZORV_UNIT_FOLLOWER_PEAK, &gZorvClassFollowerPeak},
    {ZORV_UNIT_GATE_LATCH, &gZorvClassGateLatch},
    {ZORV_UNIT_GATE_SCHMITT, &gZorvClassGateSchmitt},
    {ZORV_UNIT_ENV_PARABOLIC, &gZorvClassEnvParabolic},
};

// ---- Delay lines (ugens/delays.cpp) -----------------------------------

extern ZorvUnitClass gZorvClassDelayFixed;
extern ZorvUnitClass gZorvClassDelayVariable;

inline constexpr ZorvKindEntry kZorvDelayKinds[] = {
    {ZORV_UNIT_DELAY_FIXED, &gZorvClassDelayFixed},
    {ZORV_UNIT_DELAY_VARIABLE, &gZorvClassDelayVariable},
};
