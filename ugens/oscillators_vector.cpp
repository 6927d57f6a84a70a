// The sine oscillator by blocks: the serial phase step (add the increment,
// at most one correction) apart from the frame-parallel rest (increments,
// fold, polynomial, amplitude), which runs in vector registers. The same
// source is built for the baseline processor, AVX2 and AVX-512 through
// target attributes; each path makes the same IEEE operations in the same
// order as the scalar compute (ugens/phase.h), so the bits are the same.
#include <cstdint>
#include <cstring>

#include "ugens/kind.h"
#include "ugens/phase.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"

namespace {

#define ZVU_ALWAYS_INLINE inline __attribute__((always_inline))

// The scalar kernel: the compute exactly as ugens/oscillators.cpp writes it.
template <typename Out>
void SineScalar(float* phasePort, double twoOverRate, const float* frequency, const float* amplitude, Out* out) {
    double phase = *phasePort;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        ZVU_StepPhase(phase, twoOverRate, frequency[i]);
        out[i] = static_cast<Out>(ZVU_SinePi(phase) * amplitude[i]);
    }
    *phasePort = static_cast<float>(phase);
}

// A constant in every lane (a macro: vectors passed by value would change
// the calling convention between the paths).
#define Splat(x) (ZVU_Doubles8{(x), (x), (x), (x), (x), (x), (x), (x)})

// The block's increments, clip(2/r * f, -1, +1) as ZVU_Clip takes it (not a
// number gives -1).
ZVU_ALWAYS_INLINE void Increments(ZVU_Doubles8& inc, const float* frequency, double twoOverRate) {
    ZVU_Floats8 f;
    std::memcpy(&f, frequency, sizeof f);
    const ZVU_Doubles8 x = twoOverRate * __builtin_convertvector(f, ZVU_Doubles8);
    const ZVU_Doubles8 high = x > Splat(1.0) ? Splat(1.0) : x;
    inc = x >= Splat(-1.0) ? high : Splat(-1.0);
}

// The serial part: each frame's phase depends on the last one.
ZVU_ALWAYS_INLINE void StepPhases(ZVU_Doubles8& phases, double& phase, const ZVU_Doubles8& inc) {
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        phase += inc[i];
        phase = phase >= 1.0 ? phase - 2.0 : (phase < -1.0 ? phase + 2.0 : phase);
        phases[i] = phase;
    }
}

// sin(pi * phase) for 8 phases: the fold and the polynomial of ZVU_SinePi.
ZVU_ALWAYS_INLINE void SinePi(ZVU_Doubles8& s, const ZVU_Doubles8& phase) {
    constexpr double kPi = 3.141592653589793;
    constexpr double c3 = 0.16666666666666666;
    constexpr double c5 = 0.008333333333333333;
    constexpr double c7 = 0.0001984126984126984;
    constexpr double c9 = 2.7557319223985893e-06;
    constexpr double c11 = 2.505210838544172e-08;
    const ZVU_Doubles8 x =
        phase > Splat(0.5) ? Splat(1.0) - phase : (phase < Splat(-0.5) ? Splat(-1.0) - phase : phase);
    const ZVU_Doubles8 y = kPi * x;
    const ZVU_Doubles8 g = y * y;
    s = y * (1.0 + g * (-c3 + g * (c5 + g * (-c7 + g * (c9 - g * c11)))));
}

template <typename Out>
ZVU_ALWAYS_INLINE void SineBlock(float* phasePort, double twoOverRate, const float* frequency, const float* amplitude,
                                 Out* out) {
    ZVU_Doubles8 inc;
    Increments(inc, frequency, twoOverRate);
    double phase = *phasePort;
    ZVU_Doubles8 phases;
    StepPhases(phases, phase, inc);
    *phasePort = static_cast<float>(phase);
    ZVU_Doubles8 s;
    SinePi(s, phases);
    ZVU_Floats8 a;
    std::memcpy(&a, amplitude, sizeof a);
    const ZVU_Doubles8 product = s * __builtin_convertvector(a, ZVU_Doubles8);
    if constexpr (sizeof(Out) == sizeof(double)) {
        std::memcpy(out, &product, sizeof product);
    } else {
        const ZVU_Floats8 rounded = __builtin_convertvector(product, ZVU_Floats8);
        std::memcpy(out, &rounded, sizeof rounded);
    }
}

using WaveSineUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_SINE>;

ZVU_ALWAYS_INLINE void SineUnit(ZorvUnit* unit) {
    auto* self = reinterpret_cast<WaveSineUnit*>(unit);
    SineBlock(&self->phase.zvv_Value, ZVU_TwoOverRate(), ZVU_Block(self->frequency), ZVU_Block(self->amplitude),
              self->output.zvo_Values);
}

// ---- Units in lanes ----------------------------------------------------------

template <int W>
struct LaneVector {
    typedef double type __attribute__((vector_size(8 * W)));
    typedef float floats __attribute__((vector_size(4 * W)));
    typedef int32_t ints __attribute__((vector_size(4 * W)));
};
template <int W>
using Lanes = typename LaneVector<W>::type;
template <int W>
using FloatLanes = typename LaneVector<W>::floats;

#define LaneSplat(W, x) (Lanes<W>{} + (x))

// Interleaves the first (second) halves of a and b: a0 b0 a1 b1 ... (out
// parameters: vectors passed by value would change the calling convention
// between the paths).
template <int W>
ZVU_ALWAYS_INLINE void ZipLow(FloatLanes<W>& out, const FloatLanes<W>& a, const FloatLanes<W>& b) {
    if constexpr (W == 8) {
        out = __builtin_shuffle(a, b, typename LaneVector<W>::ints{0, 8, 1, 9, 2, 10, 3, 11});
    } else {
        out = __builtin_shuffle(a, b, typename LaneVector<W>::ints{0, 4, 1, 5});
    }
}
template <int W>
ZVU_ALWAYS_INLINE void ZipHigh(FloatLanes<W>& out, const FloatLanes<W>& a, const FloatLanes<W>& b) {
    if constexpr (W == 8) {
        out = __builtin_shuffle(a, b, typename LaneVector<W>::ints{4, 12, 5, 13, 6, 14, 7, 15});
    } else {
        out = __builtin_shuffle(a, b, typename LaneVector<W>::ints{2, 6, 3, 7});
    }
}

// Transposes W rows of W values in place: log2(W) rounds of pairing row k
// with row k + W/2 by interleaving.
template <int W>
ZVU_ALWAYS_INLINE void Transpose(FloatLanes<W>* m) {
    for (int round = 1; round < W; round *= 2) {
        FloatLanes<W> t[W];
        for (int k = 0; k < W / 2; ++k) {
            ZipLow<W>(t[2 * k], m[k], m[k + W / 2]);
            ZipHigh<W>(t[2 * k + 1], m[k], m[k + W / 2]);
        }
        for (int k = 0; k < W; ++k) m[k] = t[k];
    }
}

// The 8 frames of W blocks as 8 vectors of W lanes (frame i of unit j in
// lane j of column i), and back.
template <int W>
ZVU_ALWAYS_INLINE void LoadColumns(FloatLanes<W>* columns, const float* const* rows) {
    for (int h = 0; h < ZORV_BLOCK; h += W) {
        FloatLanes<W>* m = columns + h;
        for (int j = 0; j < W; ++j) std::memcpy(&m[j], rows[j] + h, sizeof m[j]);
        Transpose<W>(m);
    }
}
template <int W>
ZVU_ALWAYS_INLINE void StoreColumns(float* const* rows, FloatLanes<W>* columns) {
    for (int h = 0; h < ZORV_BLOCK; h += W) {
        FloatLanes<W>* m = columns + h;
        Transpose<W>(m);
        for (int j = 0; j < W; ++j) std::memcpy(rows[j] + h, &m[j], sizeof m[j]);
    }
}

// W sine units, one per lane, frame by frame: each lane makes its unit's
// operations in its unit's order. All of a block's inputs are read before
// any output is written, so a unit that reads a later member (or itself)
// sees that output's last block, as it would alone.
template <int W>
ZVU_ALWAYS_INLINE void SineLanes(ZorvUnit* const* units) {
    constexpr double kPi = 3.141592653589793;
    constexpr double c3 = 0.16666666666666666;
    constexpr double c5 = 0.008333333333333333;
    constexpr double c7 = 0.0001984126984126984;
    constexpr double c9 = 2.7557319223985893e-06;
    constexpr double c11 = 2.505210838544172e-08;
    const float* frequency[W];
    const float* amplitude[W];
    float* output[W];
    Lanes<W> phase;
    for (int j = 0; j < W; ++j) {
        auto* self = reinterpret_cast<WaveSineUnit*>(units[j]);
        frequency[j] = ZVU_Block(self->frequency);
        amplitude[j] = ZVU_Block(self->amplitude);
        output[j] = self->output.zvo_Values;
        phase[j] = self->phase.zvv_Value;
    }
    FloatLanes<W> f[ZORV_BLOCK];
    FloatLanes<W> a[ZORV_BLOCK];
    LoadColumns<W>(f, frequency);
    LoadColumns<W>(a, amplitude);
    const double twoOverRate = ZVU_TwoOverRate();
    const Lanes<W> one = LaneSplat(W, 1.0);
    const Lanes<W> minusOne = LaneSplat(W, -1.0);
    FloatLanes<W> out[ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const Lanes<W> x = twoOverRate * __builtin_convertvector(f[i], Lanes<W>);
        const Lanes<W> high = x > one ? one : x;
        const Lanes<W> inc = x >= minusOne ? high : minusOne;
        phase += inc;
        phase = phase >= one ? phase - 2.0 : (phase < minusOne ? phase + 2.0 : phase);
        const Lanes<W> folded =
            phase > LaneSplat(W, 0.5) ? one - phase : (phase < LaneSplat(W, -0.5) ? minusOne - phase : phase);
        const Lanes<W> y = kPi * folded;
        const Lanes<W> g = y * y;
        const Lanes<W> s = y * (1.0 + g * (-c3 + g * (c5 + g * (-c7 + g * (c9 - g * c11)))));
        out[i] = __builtin_convertvector(s * __builtin_convertvector(a[i], Lanes<W>), FloatLanes<W>);
    }
    StoreColumns<W>(output, out);
    for (int j = 0; j < W; ++j) reinterpret_cast<WaveSineUnit*>(units[j])->phase.zvv_Value = static_cast<float>(phase[j]);
}

// Whether a block is (in) the output of one of the first `count` units.
ZVU_ALWAYS_INLINE bool ReadsOutput(const float* block, ZorvUnit* const* units, int count) {
    for (int k = 0; k < count; ++k) {
        const float* out = reinterpret_cast<WaveSineUnit*>(units[k])->output.zvo_Values;
        if (block >= out && block < out + ZORV_BLOCK) return true;
    }
    return false;
}

// Whether the sine reads (as frequency or amplitude) an output of one of the
// units before it in the batch; an input that reads its own values reads
// no output.
ZVU_ALWAYS_INLINE bool SineReadsEarlier(ZorvUnit* unit, ZorvUnit* const* units, int count) {
    auto* self = reinterpret_cast<WaveSineUnit*>(unit);
    const float* frequency = ZVU_Block(self->frequency);
    const float* amplitude = ZVU_Block(self->amplitude);
    return (frequency != self->frequency.zvi_Values && ReadsOutput(frequency, units, count)) ||
           (amplitude != self->amplitude.zvi_Values && ReadsOutput(amplitude, units, count));
}

// One set of entry points per path; the baseline's has no attribute.
#define ZVU_SINE_UNIT(Name, Attribute)                                                                          \
    Attribute void Name##Float(float* p, double t, const float* f, const float* a, float* o) {                \
        SineBlock(p, t, f, a, o);                                                                             \
    }                                                                                                         \
    Attribute void Name##Double(float* p, double t, const float* f, const float* a, double* o) {              \
        SineBlock(p, t, f, a, o);                                                                             \
    }                                                                                                         \
    Attribute void Name##Unit(ZorvUnit* unit) { SineUnit(unit); }
#define ZVU_SINE_PATH(Name, Attribute)                                                                          \
    ZVU_SINE_UNIT(Name, Attribute)                                                                            \
    Attribute void Name##Lanes(ZorvUnit* const* units) { SineLanes<Name##Width>(units); }                \
    ZorvNode* Name##Run(ZorvNode* n, ZorvNode* head) {                                                        \
        return ZVU_RunBatch<Name##Width>(n, head, &Name##Unit, SineReadsEarlier, Name##Lanes);                \
    }

// Lanes per batch: one vector register of doubles (wider generic vectors
// are split into scalars by the compiler). On the baseline, two lanes were
// measured slower than one unit at a time, so it keeps to single units.
constexpr int SineAvx2Width = 4;
constexpr int SineAvx512Width = 8;

#if defined(__x86_64__)
ZVU_SINE_UNIT(SineSse2, )
ZVU_SINE_PATH(SineAvx2, __attribute__((target("avx2"))))
ZVU_SINE_PATH(SineAvx512, __attribute__((target("avx512f"))))
#endif

struct SinePath {
    ZVU_SineKernel kernel;
    ZVU_SineKernelDoubles doubles;
    ZorvComputeFunction compute;  // nullptr: the scalar compute
    ZorvNode* (*run)(ZorvNode* n, ZorvNode* head);  // nullptr: no lanes
};

SinePath SinePathFor(ZVU_SimdPath path) {
    switch (path) {
#if defined(__x86_64__)
    case ZVU_SIMD_SSE2: return {&SineSse2Float, &SineSse2Double, &SineSse2Unit, nullptr};
    case ZVU_SIMD_AVX2: return {&SineAvx2Float, &SineAvx2Double, &SineAvx2Unit, &SineAvx2Run};
    case ZVU_SIMD_AVX512: return {&SineAvx512Float, &SineAvx512Double, &SineAvx512Unit, &SineAvx512Run};
#endif
    default: return {&SineScalar<float>, &SineScalar<double>, nullptr, nullptr};
    }
}
}  // namespace

ZVU_SineKernel ZVU_SineKernelFor(ZVU_SimdPath path) { return SinePathFor(path).kernel; }
ZVU_SineKernelDoubles ZVU_SineKernelDoublesFor(ZVU_SimdPath path) { return SinePathFor(path).doubles; }
ZorvComputeFunction ZVU_WaveSineComputeFor(ZVU_SimdPath path) { return SinePathFor(path).compute; }

ZVU_LaneKind ZVU_WaveSineLanesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    return ZVU_LaneKind{single, SinePathFor(path).run};
}
