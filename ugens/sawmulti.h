// The SawMulti wavetable set: eight single-period tables of a rising
// sawtooth with 1, 2, 4, ..., 128 harmonics, built once at initialisation
// and read-only while units run.
#pragma once

#include <cstdint>

struct ZorvSawMulti {
    int32_t count;   // number of tables (8), 0 when the set could not be built
    int32_t n;       // points per period (1024)
    float half;      // n / 2, the phase-to-index scale
    float** tables;  // count tables of n + 1 values; point n repeats point 0
};

extern ZorvSawMulti gZorvSawMulti;

// Front: at initialisation and termination.
int32_t SawMulti_Build(ZorvSawMulti* set, int32_t count, int32_t n);
void SawMulti_Free(ZorvSawMulti* set);
