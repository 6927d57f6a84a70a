// Cost of computing units inside the engine: N running units of one kind,
// ticks computed through the same path as non-real-time mode. Reported as
// unit-frames per second (items) so kinds and counts compare directly.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "zorv.h"

namespace {
constexpr int kFramesPerSleep = 128;  // a non-real-time sleep computes two ticks

void StartEngine() {
    Zorv_SetTrace(0);
    Zorv_Initialize();
    Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0);
}

void RunUnits(benchmark::State& state, int32_t typeId, int count) {
    StartEngine();
    for (int i = 0; i < count; ++i) {
        const int32_t unit = Zorv_CreateUnit(typeId, 0, 0);
        if (unit < 0) {
            state.SkipWithError(unit == ZORV_ERR_INVALID_UNIT_TYPE ? "kind not registered" : "creation failed");
            Zorv_StopEngine();
            return;
        }
        Zorv_StartUnit(unit);
    }
    Zorv_SleepForTicks(0);  // the starts take effect
    for (auto _ : state) Zorv_SleepForTicks(0);
    state.SetItemsProcessed(state.iterations() * count * kFramesPerSleep);
    Zorv_StopEngine();
}

// The names the benchmark reports; the engine itself keeps no names.
struct KindName {
    uint32_t typeId;
    const char* name;
};
constexpr KindName kKindNames[] = {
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
    {ZORV_UNIT_FOLLOWER_PEAK, "FollowerPeak"}, {ZORV_UNIT_GATE_LATCH, "GateLatch"},
    {ZORV_UNIT_GATE_SCHMITT, "GateSchmitt"}, {ZORV_UNIT_ENV_PARABOLIC, "EnvParabolic"},
};

// One benchmark per registered kind and unit count, named after the kind.
const bool gRegistered = [] {
    for (const KindName& kind : kKindNames) {
        for (int count : {1, 100, 500, 1000}) {
            const std::string name = std::string("Unit/") + kind.name + "/units:" + std::to_string(count);
            const auto typeId = static_cast<int32_t>(kind.typeId);
            benchmark::RegisterBenchmark(name.c_str(), [typeId, count](benchmark::State& state) {
                RunUnits(state, typeId, count);
            });
        }
    }
    return true;
}();

// What a caller pays per timed change, engine not started (commands pile up
// in the FIFO and the posting caller drains it when it is full).
void BM_SetPortAt(benchmark::State& state) {
    Zorv_SetTrace(0);
    Zorv_Initialize();
    const int32_t sine = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
    int32_t tick = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Zorv_SetPortAt(tick++, sine, ZORV_PORT_FREQUENCY, 0, 440.0));
    }
    state.SetItemsProcessed(state.iterations());
    Zorv_Terminate();
}
BENCHMARK(BM_SetPortAt);
}  // namespace
