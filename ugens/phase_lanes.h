// The arithmetic of phase oscillators in vector lanes on plain blocks: the
// units' lanes (ugens/oscillators_vector.cpp) gather their records' blocks
// into it, and the benchmarks' limits run it alone. Everything inlines into
// the path that uses it, built for that path's target.
#pragma once

#include "ugens/lanes.h"
#include "ugens/phase.h"

// The x86 minimum and maximum, a < b ? a : b and a > b ? a : b, which the
// compiler makes one instruction each. (Either returns b when a is not a
// number, and b when the two are equal.)
template <int W>
ZVU_ALWAYS_INLINE void ZVU_Min(Lanes<W>& out, const Lanes<W>& a, const Lanes<W>& b) {
    out = a < b ? a : b;
}
template <int W>
ZVU_ALWAYS_INLINE void ZVU_Max(Lanes<W>& out, const Lanes<W>& a, const Lanes<W>& b) {
    out = a > b ? a : b;
}

// clip(x, -1, +1) as ZVU_Clip takes it, x > 1 ? 1 : (x >= -1 ? x : -1), as
// the maximum with -1, then the minimum with +1: not a number gives -1 in
// both, and -1, +1 and either zero come out with their own bits. Two
// instructions where the comparisons and selections were four.
template <int W>
ZVU_ALWAYS_INLINE void ZVU_ClipIncrement(Lanes<W>& inc, const Lanes<W>& x) {
    Lanes<W> low;
    ZVU_Max<W>(low, x, ZVU_LANE_SPLAT(W, -1.0));
    ZVU_Min<W>(inc, low, ZVU_LANE_SPLAT(W, 1.0));
}

// One frame's correction, p >= 1 ? p - 2 : (p < -1 ? p + 2 : p): the
// comparisons wait on p and the selections on them, the two sums beside
// them. (One sum of a chosen constant is an instruction less, but a step
// longer on the chain from frame to frame, and it was measured slower.)
template <int W>
ZVU_ALWAYS_INLINE void ZVU_WrapPhase(Lanes<W>& wrapped, const Lanes<W>& p) {
    wrapped = p >= ZVU_LANE_SPLAT(W, 1.0) ? p - 2.0 : (p < ZVU_LANE_SPLAT(W, -1.0) ? p + 2.0 : p);
}

// G vectors of W phase oscillators of one kind, one per lane, frame by
// frame, from their frequency and amplitude columns f and a: each lane makes
// its unit's operations in its unit's order; twoOverRate is 2/r as the
// oscillators take it. First the phases of every frame, the serial part (the
// G vectors' chains are independent, so they overlap); then value(product,
// phase, a) over arrays of kValues phase vectors at a time gives their
// products, step by step across the array, so that the long chains of
// their polynomials stand side by side in the instruction stream rather
// than one after another: one after another, the processor's window fills
// with the steps of one chain waiting on one another. The columns hold all
// of a block's inputs before any output is written, so a unit that reads a
// later member (or itself) sees that output's last block, as it would alone.
// Fixed: every frequency block repeats one value (one column each);
// FixedAmplitude: every amplitude block does.
template <int W, int G, bool Fixed, bool FixedAmplitude = Fixed, typename Value>
ZVU_ALWAYS_INLINE void ZVU_PhaseFrames(const Columns<W, Fixed>* f, const Columns<W, FixedAmplitude>* a,
                                       float* const* output, Lanes<W>* phase, double twoOverRate, Value value) {
    constexpr int kFrames = ZORV_BLOCK * G;  // phase vectors in a block, frame-major
    constexpr int kValues = Value::kValues < kFrames ? Value::kValues : kFrames;
    static_assert(kFrames % kValues == 0);
    Lanes<W> stepped[kFrames];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        for (int g = 0; g < G; ++g) {
            Lanes<W> inc;
            ZVU_ClipIncrement<W>(inc, twoOverRate * ZVU_WIDEN(W, f[g][i]));
            ZVU_WrapPhase<W>(phase[g], phase[g] + inc);
            stepped[i * G + g] = phase[g];
        }
    }
    FloatLanes<W> out[G][ZORV_BLOCK];
    for (int k = 0; k < kFrames; k += kValues) {
        Lanes<W> amplitude[kValues];
        Lanes<W> product[kValues];
        for (int n = 0; n < kValues; ++n) amplitude[n] = ZVU_WIDEN(W, a[(k + n) % G][(k + n) / G]);
        value(product, stepped + k, amplitude);
        for (int n = 0; n < kValues; ++n) {
            out[(k + n) % G][(k + n) / G] = __builtin_convertvector(product[n], FloatLanes<W>);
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

// The fold of ZVU_SinePi, p > 0.5 ? 1 - p : (p < -0.5 ? -1 - p : p), as
// max(min(p, 1 - p), -1 - p), four instructions where it was six. For
// every p the two give the same bits: above 0.5, 1 - p is below p and above
// -1 - p; below -0.5, p is below 1 - p and -1 - p above p (exact from -2 to
// -0.5, and above p beyond); between them p lies within both bounds, and
// where it meets one (at +-0.5) the bound has p's bits. Zeros keep their
// sign; not a number comes out of 1 - p and -1 - p as it went in, as the
// one-unit compute passes it on.
template <int W>
ZVU_ALWAYS_INLINE void ZVU_FoldPhase(Lanes<W>& folded, const Lanes<W>& p) {
    Lanes<W> high;
    ZVU_Min<W>(high, p, ZVU_LANE_SPLAT(W, 1.0) - p);
    ZVU_Max<W>(folded, high, ZVU_LANE_SPLAT(W, -1.0) - p);
}

// sin(pi * phase) * amplitude for N phase vectors: the fold and the
// polynomial of ZVU_SinePi (ZVU_SineTaylor's nesting, innermost first), each
// step across the N vectors before the next.
template <int W>
struct ZVU_SineValues {
    static constexpr int kValues = 8;  // chains side by side (4: slower, 16: no faster on AVX2)
    template <int N>
    ZVU_ALWAYS_INLINE void operator()(Lanes<W> (&product)[N], const Lanes<W>* phase,
                                      const Lanes<W> (&amplitude)[N]) const {
        using C = ZVU_SineCoefficients;
        constexpr double c3 = C::c3, c5 = C::c5, c7 = C::c7, c9 = C::c9, c11 = C::c11;
        Lanes<W> y[N], g[N], t[N];
        for (int n = 0; n < N; ++n) {
            Lanes<W> folded;
            ZVU_FoldPhase<W>(folded, phase[n]);
            y[n] = ZVU_PI * folded;
        }
        for (int n = 0; n < N; ++n) g[n] = y[n] * y[n];
        for (int n = 0; n < N; ++n) t[n] = c9 - g[n] * c11;
        for (int n = 0; n < N; ++n) t[n] = -c7 + g[n] * t[n];
        for (int n = 0; n < N; ++n) t[n] = c5 + g[n] * t[n];
        for (int n = 0; n < N; ++n) t[n] = -c3 + g[n] * t[n];
        for (int n = 0; n < N; ++n) t[n] = y[n] * (1.0 + g[n] * t[n]);
        for (int n = 0; n < N; ++n) product[n] = t[n] * amplitude[n];
    }
};
template <int W>
constexpr ZVU_SineValues<W> ZVU_SineValue{};

// The sawtooth's value is its phase times the amplitude.
template <int W>
struct ZVU_SawtoothValues {
    static constexpr int kValues = 4;
    template <int N>
    ZVU_ALWAYS_INLINE void operator()(Lanes<W> (&product)[N], const Lanes<W>* phase,
                                      const Lanes<W> (&amplitude)[N]) const {
        for (int n = 0; n < N; ++n) product[n] = phase[n] * amplitude[n];
    }
};
template <int W>
constexpr ZVU_SawtoothValues<W> ZVU_SawtoothValue{};
