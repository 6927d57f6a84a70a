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

// Front: at initialisation and termination. Build expects an empty set
// (zero-initialised or freed); it returns 0, or -89 when memory for the set
// cannot be had, leaving the set empty. Free empties the set; an empty set
// is left as it is.
int32_t SawMulti_Build(ZorvSawMulti* set, int32_t count, int32_t n);
void SawMulti_Free(ZorvSawMulti* set);

// Back: the table level for a phase increment, about -1 - log2|inc| (one unit
// an octave, 126 for an increment of 0), taken from the float's bits.
float SawMulti_Level(float inc);

// Back: the band-limited rising sawtooth at a phase of -1..+1 for a phase
// increment and its level. Reads stay inside the tables whatever the
// arguments: a phase beyond -1..+1 reads as the nearer end (not a number as
// -1), a level that is not a number as silence. An empty set yields the
// exact sawtooth, the phase itself.
double SawMulti_Lookup(const ZorvSawMulti* set, float phase, float inc, float level);
