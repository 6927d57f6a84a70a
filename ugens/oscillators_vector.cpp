// The sine oscillator by blocks: the serial phase step (add the increment,
// at most one correction) apart from the frame-parallel rest (increments,
// fold, polynomial, amplitude), which runs in vector registers. The same
// source is built for the baseline processor, AVX2 and AVX-512 through
// target attributes; each path makes the same IEEE operations in the same
// order as the scalar compute (ugens/phase.h), so the bits are the same.
#include <cstring>

#include "ugens/kind.h"
#include "ugens/phase.h"
#include "ugens/vector_computes.h"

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

// One set of entry points per path; the baseline's has no attribute.
#define ZVU_SINE_PATH(Name, Attribute)                                                                          \
    Attribute void Name##Float(float* p, double t, const float* f, const float* a, float* o) {                \
        SineBlock(p, t, f, a, o);                                                                             \
    }                                                                                                         \
    Attribute void Name##Double(float* p, double t, const float* f, const float* a, double* o) {              \
        SineBlock(p, t, f, a, o);                                                                             \
    }                                                                                                         \
    Attribute void Name##Unit(ZorvUnit* unit) { SineUnit(unit); }

#if defined(__x86_64__)
ZVU_SINE_PATH(SineSse2, )
ZVU_SINE_PATH(SineAvx2, __attribute__((target("avx2"))))
ZVU_SINE_PATH(SineAvx512, __attribute__((target("avx512f"))))
#endif

struct SinePath {
    ZVU_SineKernel kernel;
    ZVU_SineKernelDoubles doubles;
    ZorvComputeFunction compute;  // nullptr: the scalar compute
};

SinePath SinePathFor(ZVU_SimdPath path) {
    switch (path) {
#if defined(__x86_64__)
    case ZVU_SIMD_SSE2: return {&SineSse2Float, &SineSse2Double, &SineSse2Unit};
    case ZVU_SIMD_AVX2: return {&SineAvx2Float, &SineAvx2Double, &SineAvx2Unit};
    case ZVU_SIMD_AVX512: return {&SineAvx512Float, &SineAvx512Double, &SineAvx512Unit};
#endif
    default: return {&SineScalar<float>, &SineScalar<double>, nullptr};
    }
}
}  // namespace

ZVU_SineKernel ZVU_SineKernelFor(ZVU_SimdPath path) { return SinePathFor(path).kernel; }
ZVU_SineKernelDoubles ZVU_SineKernelDoublesFor(ZVU_SimdPath path) { return SinePathFor(path).doubles; }
ZorvComputeFunction ZVU_WaveSineComputeFor(ZVU_SimdPath path) { return SinePathFor(path).compute; }
