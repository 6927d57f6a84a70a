// The biquad's arithmetic in vector lanes on plain blocks: its units' lanes
// (ugens/filters_vector.cpp) gather their records into it, and the
// benchmarks' limits run it alone. G vectors of W filters, one per lane;
// each lane makes its filter's operations in its order,
// y = 2 (a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2) summed left to right in double
// precision. The G vectors' chains of output history are independent, so
// they overlap.
#pragma once

#include "ugens/lanes.h"

template <int W, int G>
struct ZVU_BiquadLanes {
    Lanes<W> a0[G], a1[G], a2[G], b1[G], b2[G];  // the coefficients
    FloatLanes<W> x1[G], x2[G];                  // previous inputs
    Lanes<W> y1[G], y2[G];                       // previous outputs, carried

    // One block: all inputs are read before any output is written.
    ZVU_ALWAYS_INLINE void Run(const float* const* input, float* const* output) {
        FloatLanes<W> in[G][ZORV_BLOCK];
        for (int g = 0; g < G; ++g) LoadColumns<W>(in[g], input + g * W);
        FloatLanes<W> out[G][ZORV_BLOCK];
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            for (int g = 0; g < G; ++g) {
                const FloatLanes<W> x = in[g][i];
                const Lanes<W> y = 2.0 * (a0[g] * ZVU_WIDEN(W, x) +
                                          a1[g] * ZVU_WIDEN(W, x1[g]) +
                                          a2[g] * ZVU_WIDEN(W, x2[g]) - b1[g] * y1[g] - b2[g] * y2[g]);
                out[g][i] = __builtin_convertvector(y, FloatLanes<W>);
                x2[g] = x1[g];
                x1[g] = x;
                y2[g] = y1[g];
                y1[g] = y;
            }
        }
        for (int g = 0; g < G; ++g) StoreColumns<W>(output + g * W, out[g]);
    }
};
