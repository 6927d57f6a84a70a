// The biquad's arithmetic on one block of plain values, for the limit
// kernels: y = 2 (a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2) summed left to right
// in double precision, the output history carried in double precision
// through the block and kept in single precision between blocks, as the
// one-unit compute makes it.
#pragma once

#include <cstring>
#include <vector>

#include "ugens/biquad_lanes.h"

inline void LimitBiquadBlock(const float* in, const double c[5], float& x1Kept, float& x2Kept, float& y1Kept,
                             float& y2Kept, float* out) {
    float x1 = x1Kept, x2 = x2Kept;  // in registers: out may alias the kept values
    double y1 = y1Kept, y2 = y2Kept;
    for (int i = 0; i < 8; ++i) {
        const float x = in[i];
        const double y = 2.0 * (c[0] * x + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2);
        out[i] = static_cast<float>(y);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
    x1Kept = x1;
    x2Kept = x2;
    y1Kept = static_cast<float>(y1);
    y2Kept = static_cast<float>(y2);
}

// Vector g of a batch of biquads from each unit's own coefficients
// (coefficient[0..4]: a0, a1, a2, b1, b2 by unit), lanes from unit `at` on,
// as the engine's filters each hold their own: one set for all would let
// the compiler keep one register for every vector of a pair.
template <int W, int G>
ZVU_ALWAYS_INLINE void LoadLaneCoefficients(ZVU_BiquadLanes<W, G>& f, int g, const std::vector<double>* coefficient,
                                            int at) {
    std::memcpy(&f.a0[g], &coefficient[0][at], sizeof f.a0[g]);
    std::memcpy(&f.a1[g], &coefficient[1][at], sizeof f.a1[g]);
    std::memcpy(&f.a2[g], &coefficient[2][at], sizeof f.a2[g]);
    std::memcpy(&f.b1[g], &coefficient[3][at], sizeof f.b1[g]);
    std::memcpy(&f.b2[g], &coefficient[4][at], sizeof f.b2[g]);
}
