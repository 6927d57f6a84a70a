// The real-time band-limited voice in non-real-time mode, N of them:
//   WaveBandSawtooth (110 + 1.7 (k mod 997) Hz, amplitude 0.0001)
//     -> FilterStateVariable (1500 Hz, its Lowpass) -> LineOut (both channels)
// as zorv_realtime_capacity builds it, 64 voices per circuit. A circuit lists
// its units voice after voice (as that program does) or, grouped, stage by
// stage, so that units of one kind sit side by side and may form batches.
// Items are voice-frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/voice_circuits.h"
#include "zorv.h"

namespace {

bool Ok(int32_t status) { return status >= 0; }

bool BuildBandVoice(int k, std::vector<int32_t>* units) {
    const int32_t saw = Zorv_CreateUnit(ZORV_UNIT_WAVE_BAND_SAWTOOTH, 0, 0);
    const int32_t filter = Zorv_CreateUnit(ZORV_UNIT_FILTER_STATE_VARIABLE, 0, 0);
    const int32_t out = Zorv_CreateUnit(ZORV_UNIT_LINE_OUT, 0, 0);
    if (saw <= 0 || filter <= 0 || out <= 0) return false;
    units->insert(units->end(), {saw, filter, out});
    return Ok(Zorv_SetPort(saw, ZORV_PORT_FREQUENCY, 0, 110.0 + (k % 997) * 1.7)) &&
           Ok(Zorv_SetPort(saw, ZORV_PORT_AMPLITUDE, 0, 0.0001)) &&
           Ok(Zorv_SetPort(filter, ZORV_PORT_FREQUENCY, 0, 1500.0)) &&
           Ok(Zorv_ConnectUnits(saw, ZORV_PORT_OUTPUT, 0, filter, ZORV_PORT_INPUT, 0)) &&
           Ok(Zorv_ConnectUnits(filter, ZORV_PORT_LOWPASS, 0, out, ZORV_PORT_INPUT, 0)) &&
           Ok(Zorv_ConnectUnits(filter, ZORV_PORT_LOWPASS, 0, out, ZORV_PORT_INPUT, 1));
}

bool BuildBandVoices(int n, bool grouped) { return StartVoiceCircuits(n, 3, grouped, BuildBandVoice); }

void RunBandVoices(benchmark::State& state, bool grouped) {
    RunVoiceTicks(state, [grouped](int n) { return BuildBandVoices(n, grouped); });
}

void BM_BandVoice(benchmark::State& state) { RunBandVoices(state, false); }
void BM_BandVoiceGrouped(benchmark::State& state) { RunBandVoices(state, true); }

BENCHMARK(BM_BandVoice)->Arg(1)->Arg(128)->Arg(512);
BENCHMARK(BM_BandVoiceGrouped)->Arg(1)->Arg(128)->Arg(512);
}  // namespace
