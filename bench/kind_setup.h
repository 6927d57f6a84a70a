// What Unit/<Kind>/units:N (bench_units.cpp) and KindLimit/<Kind>/units:N
// (bench_kind_limits.cpp) build for a kind: its units, each set up with the
// data it reads, and the names the benchmarks report. Both create the same
// units the same way, so their figures compare.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "zorv.h"

namespace bench {

// What a kind needs to compute as it does in a patch: its creation argument
// (a delay line's length) and its data (a table, queued envelope or sample
// data, looped), made once for all the units of a run.
struct KindSetup {
    int32_t argument = 0;
    int32_t table = 0;     // attached to the Table port
    int32_t data = 0;      // queued on the DataQueue port, looped
    int32_t frames = 0;
};

inline KindSetup MakeSetup(int32_t typeId) {
    KindSetup setup;
    switch (typeId) {
        case ZORV_UNIT_DELAY_FIXED:
        case ZORV_UNIT_DELAY_VARIABLE:
            setup.argument = 4410;
            break;
        case ZORV_UNIT_WAVE_TABLE:
        case ZORV_UNIT_TABLE_LOOKUP: {
            std::vector<int16_t> values(1024);
            for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int16_t>(i * 64 - 32768);
            setup.table = Zorv_CreateTable(static_cast<int32_t>(values.size()));
            Zorv_WriteTable(setup.table, 0, values.data(), static_cast<int32_t>(values.size()));
            break;
        }
        case ZORV_UNIT_PLAYER_ENVELOPE: {
            const double frames[] = {0.01, 1.0, 0.01, 0.0};
            setup.data = Zorv_CreateEnvelope(2);
            setup.frames = 2;
            Zorv_WriteEnvelope(setup.data, 0, frames, 2);
            break;
        }
        case ZORV_UNIT_PLAYER_SAMPLE_MONO:
        case ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE:
        case ZORV_UNIT_RECORDER_SAMPLE_MONO:
        case ZORV_UNIT_PLAYER_SAMPLE_STEREO:
        case ZORV_UNIT_RECORDER_SAMPLE_STEREO: {
            const bool stereo =
                typeId == ZORV_UNIT_PLAYER_SAMPLE_STEREO || typeId == ZORV_UNIT_RECORDER_SAMPLE_STEREO;
            const int32_t channels = stereo ? 2 : 1;
            setup.frames = 4410;
            std::vector<int16_t> frames(static_cast<size_t>(setup.frames) * channels);
            for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>((i * 97) % 20000 - 10000);
            setup.data = Zorv_CreateSample(setup.frames, channels);
            Zorv_WriteSample(setup.data, 0, frames.data(), setup.frames);
            break;
        }
        default:
            break;
    }
    return setup;
}

// A unit of the kind, set up, started; false on a failure.
inline bool StartUnit(int32_t typeId, const KindSetup& setup, int32_t* status) {
    const int32_t unit = Zorv_CreateUnit(typeId, 0, setup.argument);
    *status = unit;
    if (unit < 0) return false;
    if (typeId == ZORV_UNIT_DELAY_VARIABLE) Zorv_SetPort(unit, ZORV_PORT_DELAY_TIME, 0, 0.05);
    if (setup.table > 0) *status = Zorv_UseTable(unit, ZORV_PORT_TABLE, 0, setup.table);
    if (*status >= 0 && setup.data > 0) {
        *status = Zorv_QueueData(unit, ZORV_PORT_DATA_QUEUE, setup.data, 0, setup.frames, ZORV_QUEUE_LOOP);
    }
    if (*status >= 0) *status = Zorv_StartUnit(unit);
    return *status >= 0;
}

// Starts `count` units of the kind on a started non-real-time engine, each
// set up by MakeSetup, and computes one sleep so the starts take effect;
// nullptr, or what failed.
inline const char* StartUnits(int32_t typeId, int count) {
    const KindSetup setup = MakeSetup(typeId);
    for (int i = 0; i < count; ++i) {
        // In non-real-time mode only ticks drain the commands: a sleep every
        // 256 units keeps the FIFO (1024 commands) from filling up.
        if (i % 256 == 255) Zorv_SleepForTicks(0);
        int32_t status = 0;
        if (!StartUnit(typeId, setup, &status)) {
            return status == ZORV_ERR_INVALID_UNIT_TYPE ? "kind not registered" : "creation failed";
        }
    }
    for (int32_t data : {setup.table, setup.data}) {
        if (data > 0) Zorv_Delete(data);  // the units and queues keep what they read
    }
    Zorv_SleepForTicks(0);  // the starts take effect
    return nullptr;
}

// The names the benchmark reports; the engine itself keeps no names.
struct KindName {
    uint32_t typeId;
    const char* name;
};
inline constexpr KindName kKindNames[] = {
    {ZORV_UNIT_WAVE_SINE, "WaveSine"}, {ZORV_UNIT_WAVE_SAWTOOTH, "WaveSawtooth"},
    {ZORV_UNIT_WAVE_SQUARE, "WaveSquare"}, {ZORV_UNIT_WAVE_TRIANGLE, "WaveTriangle"},
    {ZORV_UNIT_WAVE_PULSE, "WavePulse"}, {ZORV_UNIT_WAVE_IMPULSE, "WaveImpulse"},
    {ZORV_UNIT_WAVE_TABLE, "WaveTable"}, {ZORV_UNIT_TABLE_LOOKUP, "TableLookup"},
    {ZORV_UNIT_NOISE_WHITE, "NoiseWhite"}, {ZORV_UNIT_NOISE_INTERPOLATED, "NoiseInterpolated"},
    {ZORV_UNIT_MATH_ADD, "MathAdd"}, {ZORV_UNIT_MATH_ADD_UNSIGNED, "MathAddUnsigned"},
    {ZORV_UNIT_MATH_SUBTRACT, "MathSubtract"}, {ZORV_UNIT_MATH_MULTIPLY, "MathMultiply"},
    {ZORV_UNIT_MATH_MULTIPLY_UNSIGNED, "MathMultiplyUnsigned"}, {ZORV_UNIT_MATH_MULTIPLY_ADD, "MathMultiplyAdd"},
    {ZORV_UNIT_MATH_MULTIPLY_ADD_UNSIGNED, "MathMultiplyAddUnsigned"}, {ZORV_UNIT_MATH_DIVIDE, "MathDivide"},
    {ZORV_UNIT_MATH_MAXIMUM, "MathMaximum"}, {ZORV_UNIT_MATH_MINIMUM, "MathMinimum"},
    {ZORV_UNIT_MATH_COMPARE, "MathCompare"}, {ZORV_UNIT_MATH_SELECT, "MathSelect"},
    {ZORV_UNIT_MIX_CROSS_FADE, "MixCrossFade"}, {ZORV_UNIT_MIX_CROSS_FADE_2D, "MixCrossFade2D"},
    {ZORV_UNIT_MIX_PAN, "MixPan"}, {ZORV_UNIT_MIX_PAN_GAINS, "MixPanGains"},
    {ZORV_UNIT_BUS_READER, "BusReader"}, {ZORV_UNIT_BUS_WRITER, "BusWriter"},
    {ZORV_UNIT_LINE_IN, "LineIn"}, {ZORV_UNIT_LINE_OUT, "LineOut"},
    {ZORV_UNIT_PLAYER_ENVELOPE, "PlayerEnvelope"}, {ZORV_UNIT_PLAYER_SAMPLE_MONO, "PlayerSampleMono"},
    {ZORV_UNIT_PLAYER_SAMPLE_STEREO, "PlayerSampleStereo"}, {ZORV_UNIT_PLAYER_SAMPLE_VAR_RATE, "PlayerSampleVarRate"},
    {ZORV_UNIT_RECORDER_SAMPLE_MONO, "RecorderSampleMono"},
    {ZORV_UNIT_RECORDER_SAMPLE_STEREO, "RecorderSampleStereo"},
    {ZORV_UNIT_WAVE_BAND_SAWTOOTH, "WaveBandSawtooth"}, {ZORV_UNIT_WAVE_BAND_SQUARE, "WaveBandSquare"},
    {ZORV_UNIT_WAVE_BAND_PULSE, "WaveBandPulse"}, {ZORV_UNIT_WAVE_BAND_IMPULSE, "WaveBandImpulse"},
    {ZORV_UNIT_WAVE_BAND_TRIANGLE, "WaveBandTriangle"},
    {ZORV_UNIT_FILTER_BIQUAD, "FilterBiquad"}, {ZORV_UNIT_FILTER_ONE_POLE, "FilterOnePole"},
    {ZORV_UNIT_FILTER_ONE_POLE_ONE_ZERO, "FilterOnePoleOneZero"}, {ZORV_UNIT_FILTER_ONE_ZERO, "FilterOneZero"},
    {ZORV_UNIT_FILTER_TWO_POLE, "FilterTwoPole"}, {ZORV_UNIT_FILTER_STATE_VARIABLE, "FilterStateVariable"},
    {ZORV_UNIT_FILTER_SPRING_MASS, "FilterSpringMass"},
    {ZORV_UNIT_LAG_EXPONENTIAL, "LagExponential"}, {ZORV_UNIT_LAG_LINEAR, "LagLinear"},
    {ZORV_UNIT_FOLLOWER_PEAK, "FollowerPeak"}, {ZORV_UNIT_ENV_PARABOLIC, "EnvParabolic"},
    {ZORV_UNIT_GATE_LATCH, "GateLatch"}, {ZORV_UNIT_GATE_SCHMITT, "GateSchmitt"},
    {ZORV_UNIT_DELAY_FIXED, "DelayFixed"}, {ZORV_UNIT_DELAY_VARIABLE, "DelayVariable"},
};
static_assert(sizeof kKindNames / sizeof kKindNames[0] == 56, "every kind of the catalogue");


}  // namespace bench
