// Voices of a benchmark in circuits: the engine holds 1024 tokens, so the
// units of up to 64 voices become the members of one circuit and their own
// tokens are deleted (the circuit keeps the units).
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zorv.h"

constexpr int kVoicesPerCircuit = 64;

// Builds and starts n voices: build(k, &units) appends voice k's units, the
// same number of stages for every voice, in signal order. A circuit lists
// its voices' units voice after voice or, grouped, stage by stage (each
// stage in voice order), so that units of one kind sit side by side.
template <typename Build>
bool StartVoiceCircuits(int n, size_t stages, bool grouped, Build build) {
    for (int first = 0; first < n; first += kVoicesPerCircuit) {
        std::vector<int32_t> units;
        for (int k = first; k < n && k < first + kVoicesPerCircuit; ++k) {
            if (!build(k, &units)) return false;
        }
        if (grouped) {
            std::vector<int32_t> byStage;
            for (size_t stage = 0; stage < stages; ++stage) {
                for (size_t i = stage; i < units.size(); i += stages) byStage.push_back(units[i]);
            }
            units.swap(byStage);
        }
        const int32_t circuit = Zorv_CreateCircuit(units.data(), static_cast<uint32_t>(units.size()), 0);
        if (circuit <= 0) return false;
        for (int32_t unit : units) Zorv_Delete(unit);
        if (Zorv_StartUnit(circuit) < 0) return false;
        Zorv_SleepForTicks(0);  // lets the FIFO drain
    }
    return true;
}

// Runs a benchmark of n = state.range(0) voices in a fresh non-real-time
// engine at 44100 frames/s: start(n) builds and starts them; items are
// voice-frames (a sleep computes two ticks of 64 frames).
template <typename Start>
void RunVoiceTicks(benchmark::State& state, Start start) {
    constexpr int kFramesPerSleep = 128;
    const int n = static_cast<int>(state.range(0));
    Zorv_SetTrace(0);
    Zorv_Initialize();
    Zorv_Start(ZORV_START_NON_REAL_TIME, 44100.0);
    if (!start(n)) {
        state.SkipWithError("building the voices failed");
        Zorv_StopEngine();
        return;
    }
    Zorv_SleepForTicks(0);
    for (auto _ : state) Zorv_SleepForTicks(0);
    state.SetItemsProcessed(state.iterations() * n * kFramesPerSleep);
    Zorv_StopEngine();
}
