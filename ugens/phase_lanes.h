// The arithmetic of phase oscillators in vector lanes on plain blocks: the
// units' lanes (ugens/oscillators_vector.cpp) gather their records' blocks
// into it, and the benchmarks' limits run it alone. Everything inlines into
// the path that uses it, built for that path's target.
#pragma once

#include "ugens/lanes.h"
#include "ugens/phase.h"

// G vectors of W phase oscillators of one kind, one per lane, frame by
// frame, from their frequency and amplitude columns f and a: each lane makes
// its unit's operations in its unit's order; value(out, phase, a) gives the
// frame's products from the stepped phases and the amplitudes; twoOverRate
// is 2/r as the oscillators take it. The G vectors' phase chains are
// independent, so they overlap. The columns hold all of a block's inputs
// before any output is written, so a unit that reads a later member (or
// itself) sees that output's last block, as it would alone. Fixed: every
// frequency and amplitude block repeats one value (one column each).
template <int W, int G, bool Fixed, typename Value>
ZVU_ALWAYS_INLINE void ZVU_PhaseFrames(const Columns<W, Fixed>* f, const Columns<W, Fixed>* a, float* const* output,
                                       Lanes<W>* phase, double twoOverRate, Value value) {
    const Lanes<W> one = ZVU_LANE_SPLAT(W, 1.0);
    const Lanes<W> minusOne = ZVU_LANE_SPLAT(W, -1.0);
    FloatLanes<W> out[G][ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        for (int g = 0; g < G; ++g) {
            const Lanes<W> x = twoOverRate * ZVU_WIDEN(W, f[g][i]);
            const Lanes<W> high = x > one ? one : x;
            const Lanes<W> inc = x >= minusOne ? high : minusOne;
            Lanes<W> p = phase[g] + inc;
            p = p >= one ? p - 2.0 : (p < minusOne ? p + 2.0 : p);
            phase[g] = p;
            Lanes<W> product;
            value(product, p, ZVU_WIDEN(W, a[g][i]));
            out[g][i] = __builtin_convertvector(product, FloatLanes<W>);
        }
    }
    for (int g = 0; g < G; ++g) StoreColumns<W>(output + g * W, out[g]);
}

// The same from the units' input blocks.
template <int W, int G, bool Fixed, typename Value>
ZVU_ALWAYS_INLINE void ZVU_PhaseColumns(const float* const* frequency, const float* const* amplitude,
                                        float* const* output, Lanes<W>* phase, double twoOverRate, Value value) {
    Columns<W, Fixed> f[G];
    Columns<W, Fixed> a[G];
    for (int g = 0; g < G; ++g) {
        f[g].Load(frequency + g * W);
        a[g].Load(amplitude + g * W);
    }
    ZVU_PhaseFrames<W, G, Fixed>(f, a, output, phase, twoOverRate, value);
}

// sin(pi * phase) * amplitude: the fold and the polynomial of ZVU_SinePi.
template <int W>
ZVU_ALWAYS_INLINE void ZVU_SineValue(Lanes<W>& product, const Lanes<W>& phase, const Lanes<W>& amplitude) {
    const Lanes<W> one = ZVU_LANE_SPLAT(W, 1.0);
    const Lanes<W> minusOne = ZVU_LANE_SPLAT(W, -1.0);
    const Lanes<W> folded = phase > ZVU_LANE_SPLAT(W, 0.5)
                                ? one - phase
                                : (phase < ZVU_LANE_SPLAT(W, -0.5) ? minusOne - phase : phase);
    Lanes<W> s;
    ZVU_SineTaylor(s, ZVU_PI * folded);
    product = s * amplitude;
}

// The sawtooth's value is its phase times the amplitude.
template <int W>
ZVU_ALWAYS_INLINE void ZVU_SawtoothValue(Lanes<W>& product, const Lanes<W>& phase, const Lanes<W>& amplitude) {
    product = phase * amplitude;
}

