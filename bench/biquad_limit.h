// The biquad's arithmetic on one block of plain values, for the limit
// kernels: y = 2 (a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2) summed left to right
// in double precision, the output history carried in double precision
// through the block and kept in single precision between blocks, as the
// one-unit compute makes it.
#pragma once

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
