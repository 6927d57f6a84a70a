// Voices of a benchmark in circuits: the engine holds 1024 tokens, so the
// units of up to 64 voices become the members of one circuit and their own
// tokens are deleted (the circuit keeps the units).
#pragma once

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
