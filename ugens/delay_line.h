// The delay line of the delay kinds: a circular history of n slots and one
// guard slot after it that mirrors slot 0, so that an interpolation reading
// slots p and p + 1 can cross the wrap without a test.
#pragma once

#include <cstdint>

struct ZorvDelayLine {
    float* buffer;   // length + 1 values, zero-filled: a new line delays silence
    int32_t length;  // n, the history slots, at least 1
    int32_t index;   // the slot the next input is written to, 0..n-1
};

// Front: allocates the zero-filled buffer of length + 1 values. 0; -84 for a
// length below 1 and -89 when the buffer cannot be had, both allocating
// nothing and leaving the line as it was.
int32_t ZVU_InitDelayLine(ZorvDelayLine* line, int32_t length);

// Front: frees the buffer, if any, and clears the pointer, so a second call
// (or a call after a failed init) does nothing. Always 0.
int32_t ZVU_FreeDelayLine(ZorvDelayLine* line);

struct ZorvUnit;

// The delay line of a unit of either delay kind; nullptr for other kinds.
ZorvDelayLine* ZVU_DelayLineOf(ZorvUnit* unit);
