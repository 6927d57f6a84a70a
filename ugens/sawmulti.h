// The SawMulti wavetable set: eight single-period tables of a rising
// sawtooth with 1, 2, 4, ..., 128 harmonics, built once at initialisation
// and read-only while units run.
#pragma once

#include <cstdint>

#include "units/compute.h"

// The set's record is declared with the compute state (units/compute.h),
// which holds the engine's two sets, gZorvCompute.sawMulti and
// gZorvCompute.triangleMulti.
//
// The band-limited triangles have the same shape: table k holds the triangle
// 1 - 2|phase| built from its odd harmonics up to 2^k with the sawtooths'
// taper, scaled to peak 1. Built and freed beside the SawMulti set.

// Front: at initialisation and termination. Build expects an empty set
// (zero-initialised or freed); it returns 0, or -89 when memory for the set
// cannot be had, leaving the set empty. Free empties the set; an empty set
// is left as it is.
int32_t SawMulti_Build(ZorvSawMulti* set, int32_t count, int32_t n);
void SawMulti_Free(ZorvSawMulti* set);
// Front: builds the triangle set the same way, with the same results; Free
// empties it too.
int32_t SawMulti_BuildTriangles(ZorvSawMulti* set, int32_t count, int32_t n);

// Back: the table level for a phase increment, about -1 - log2|inc| (one unit
// an octave, 126 for an increment of 0), taken from the float's bits.
float SawMulti_Level(float inc);

// Back: the band-limited rising sawtooth at a phase of -1..+1 for a phase
// increment and its level. Reads stay inside the tables whatever the
// arguments: a phase beyond -1..+1 reads as the nearer end (not a number as
// -1), a level that is not a number as silence. An empty set yields the
// exact sawtooth, the phase itself.
double SawMulti_Lookup(const ZorvSawMulti* set, float phase, float inc, float level);

// Back: the band-limited triangle at a phase of -1..+1, read from a triangle
// set as the sawtooth is read from its set: the same tables at the same
// increment, moving on to the exact triangle at the lowest increments. An
// empty set yields the exact triangle 1 - 2|phase|.
double SawMulti_LookupTriangle(const ZorvSawMulti* set, float phase, float inc, float level);
