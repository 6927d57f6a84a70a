// The sine oscillator by blocks: the serial phase step (add the increment,
// at most one correction) apart from the frame-parallel rest (increments,
// fold, polynomial, amplitude), which runs in vector registers; and sines
// and sawtooths of a batch (units/batches.h) one unit per lane, in one
// vector or a pair of vectors (their arithmetic in ugens/phase_lanes.h). The same
// source is built for the baseline processor, AVX2 and AVX-512 through
// target attributes; each path makes the same IEEE operations in the same
// order as the scalar compute (ugens/phase.h, ugens/oscillators.cpp), so the
// bits are the same.
#include <cstdint>
#include <cstring>

#include "ugens/kind.h"
#include "ugens/lanes.h"
#include "ugens/phase.h"
#include "ugens/phase_lanes.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"
#include "units/lane_states.h"

namespace {

// The scalar kernel: the compute exactly as ugens/oscillators.cpp writes it.
template <typename Out>
void SineScalar(float* phasePort, double twoOverRate, const float* frequency, const float* amplitude, Out* out) {
    double phase = *phasePort;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        ZVU_StepPhase(phase, twoOverRate, frequency[i]);
        out[i] = static_cast<Out>(ZVU_SinePi(phase) * amplitude[i]);
    }
    ZVU_WriteBack(*phasePort, static_cast<float>(phase));
}

// A constant in every lane (a macro: vectors passed by value would change
// the calling convention between the paths).
#define ZVU_SPLAT8(x) (ZVU_Doubles8{(x), (x), (x), (x), (x), (x), (x), (x)})

// The block's increments, clip(2/r * f, -1, +1) as ZVU_Clip takes it (not a
// number gives -1).
ZVU_ALWAYS_INLINE void Increments(ZVU_Doubles8& inc, const float* frequency, double twoOverRate) {
    ZVU_Floats8 f;
    std::memcpy(&f, frequency, sizeof f);
    const ZVU_Doubles8 x = twoOverRate * __builtin_convertvector(f, ZVU_Doubles8);
    const ZVU_Doubles8 high = x > ZVU_SPLAT8(1.0) ? ZVU_SPLAT8(1.0) : x;
    inc = x >= ZVU_SPLAT8(-1.0) ? high : ZVU_SPLAT8(-1.0);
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
    const ZVU_Doubles8 x =
        phase > ZVU_SPLAT8(0.5) ? ZVU_SPLAT8(1.0) - phase : (phase < ZVU_SPLAT8(-0.5) ? ZVU_SPLAT8(-1.0) - phase : phase);
    ZVU_SineTaylor(s, ZVU_PI * x);
}

template <typename Out>
ZVU_ALWAYS_INLINE void SineBlock(float* phasePort, double twoOverRate, const float* frequency, const float* amplitude,
                                 Out* out) {
    ZVU_Doubles8 inc;
    Increments(inc, frequency, twoOverRate);
    double phase = *phasePort;
    ZVU_Doubles8 phases;
    StepPhases(phases, phase, inc);
    ZVU_WriteBack(*phasePort, static_cast<float>(phase));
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

// What a batch keeps from block to block (units/lane_states.h) when every
// unit's frequency and amplitude are its own values, which repeat one value
// and change only when a port value is applied: those values as columns,
// and the phases as the units store them (in single precision, widened).
template <int W, int G>
struct PhaseKept {
    Columns<W, true> frequency[G];
    Columns<W, true> amplitude[G];
    Lanes<W> phase[G];
};

// Stores the stepped phases into the units' records, and into what the
// batch keeps when it keeps them.
template <int W, int G, typename Record>
ZVU_ALWAYS_INLINE void StorePhases(ZorvUnit* const* units, const Lanes<W>* phase, PhaseKept<W, G>* kept) {
    for (int g = 0; g < G; ++g) {
        const FloatLanes<W> stored = __builtin_convertvector(phase[g], FloatLanes<W>);
        ZVU_ForLanes<W>([&](int l) {
            ZVU_WriteBack(reinterpret_cast<Record*>(units[g * W + l])->phase.zvv_Value, stored[l]);
        });
        if (kept != nullptr) kept->phase[g] = ZVU_WIDEN(W, stored);
    }
}

template <int W, int G, typename Record, typename Value>
ZVU_ALWAYS_INLINE void PhaseLanes(ZorvUnit* const* units, Value value) {
    float* output[G * W];
    for (int j = 0; j < G * W; ++j) output[j] = reinterpret_cast<Record*>(units[j])->output.zvo_Values;
    Lanes<W> phase[G];
    if (PhaseKept<W, G>* kept = ZVU_KeptLanes<PhaseKept<W, G>>(units[0])) {
        for (int g = 0; g < G; ++g) phase[g] = kept->phase[g];
        ZVU_PhaseFrames<W, G, true>(kept->frequency, kept->amplitude, output, phase, ZVU_TwoOverRate(), value);
        StorePhases<W, G, Record>(units, phase, kept);
        return;
    }
    const float* frequency[G * W];
    const float* amplitude[G * W];
    ZVU_Repeats repeats;
    bool own = true;
    for (int j = 0; j < G * W; ++j) {
        auto* self = reinterpret_cast<Record*>(units[j]);
        frequency[j] = ZVU_Block(self->frequency);
        amplitude[j] = ZVU_Block(self->amplitude);
        repeats.Add(frequency[j]);
        repeats.Add(amplitude[j]);
        own &= frequency[j] == self->frequency.zvi_Values && amplitude[j] == self->amplitude.zvi_Values;
    }
    for (int g = 0; g < G; ++g) {
        ZVU_SetLanes<W>(phase[g], [&](int l) {
            return static_cast<double>(reinterpret_cast<Record*>(units[g * W + l])->phase.zvv_Value);
        });
    }
    if (!repeats.All()) {
        ZVU_PhaseColumns<W, G, false>(frequency, amplitude, output, phase, ZVU_TwoOverRate(), value);
        StorePhases<W, G, Record>(units, phase, nullptr);
        return;
    }
    Columns<W, true> f[G];
    Columns<W, true> a[G];
    for (int g = 0; g < G; ++g) {
        f[g].Load(frequency + g * W);
        a[g].Load(amplitude + g * W);
    }
    ZVU_PhaseFrames<W, G, true>(f, a, output, phase, ZVU_TwoOverRate(), value);
    PhaseKept<W, G>* kept = own ? ZVU_KeepLanes<PhaseKept<W, G>>(units[0]) : nullptr;
    if (kept != nullptr) {
        for (int g = 0; g < G; ++g) {
            kept->frequency[g] = f[g];
            kept->amplitude[g] = a[g];
        }
    }
    StorePhases<W, G, Record>(units, phase, kept);
}

template <int W, int G>
ZVU_ALWAYS_INLINE void SineLanes(ZorvUnit* const* units) {
    PhaseLanes<W, G, WaveSineUnit>(units, ZVU_SineValue<W>);
}

using WaveSawtoothUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_SAWTOOTH>;

template <int W, int G>
ZVU_ALWAYS_INLINE void SawtoothLanes(ZorvUnit* const* units) {
    PhaseLanes<W, G, WaveSawtoothUnit>(units, ZVU_SawtoothValue<W>);
}


// One set of entry points per path; the baseline's has no attribute.
#define ZVU_SINE_KERNELS(Name, Attribute)                                                                       \
    Attribute void Name##Float(float* p, double t, const float* f, const float* a, float* o) {                \
        SineBlock(p, t, f, a, o);                                                                             \
    }                                                                                                         \
    Attribute void Name##Double(float* p, double t, const float* f, const float* a, double* o) {              \
        SineBlock(p, t, f, a, o);                                                                             \
    }
#define ZVU_SINE_UNIT(Name, Attribute)                                                                          \
    ZVU_SINE_KERNELS(Name, Attribute)                                                                         \
    Attribute void Name##Unit(ZorvUnit* unit) { SineUnit(unit); }
#define ZVU_SINE_PATH(Name, Attribute)                                                                          \
    ZVU_SINE_UNIT(Name, Attribute)                                                                            \
    Attribute void Name##Lanes(ZorvUnit* const* units) { SineLanes<Name##Width, 1>(units); }             \
    Attribute void Name##Pairs(ZorvUnit* const* units) { SineLanes<Name##Width, 2>(units); }             \
    ZVU_LaneKind Name##Run() {                                                                                \
        return ZVU_BatchKind<Name##Width>(nullptr, nullptr,     Name##Lanes, Name##Pairs);                    \
    }                                                                                                         \
    Attribute void Name##SawLanes(ZorvUnit* const* units) { SawtoothLanes<Name##Width, 1>(units); }      \
    Attribute void Name##SawPairs(ZorvUnit* const* units) { SawtoothLanes<Name##Width, 2>(units); }      \
    ZVU_LaneKind Name##SawRun() {                                                                             \
        return ZVU_BatchKind<Name##Width>(nullptr, nullptr,        Name##SawLanes, Name##SawPairs);         \
    }

// Lanes per vector: one register of doubles (wider generic vectors are
// split into scalars by the compiler); a pair computes two such vectors side
// by side. On the baseline, two lanes were
// measured slower than one unit at a time, so it keeps to single units.
constexpr int SineAvx2Width = 4;
constexpr int SineAvx512Width = 8;

#if defined(__x86_64__)
ZVU_SINE_KERNELS(SineSse2, )
ZVU_SINE_PATH(SineAvx2, __attribute__((target("avx2"))))
ZVU_SINE_PATH(SineAvx512, __attribute__((target("avx512f"))))
#endif

struct SinePath {
    ZVU_SineKernel kernel;
    ZVU_SineKernelDoubles doubles;
    ZorvComputeFunction compute;                       // nullptr: the scalar compute
    ZVU_LaneKind (*run)();     // nullptr: no lanes
    ZVU_LaneKind (*sawRun)();  // the sawtooth's lanes
};

SinePath SinePathFor(ZVU_SimdPath path) {
    switch (path) {
#if defined(__x86_64__)
    // The baseline's block compute was measured slower than the scalar one
    // (3.2 against 2.2 ns a unit-frame, 1000 units), so units keep the
    // scalar compute there; the kernel stays for the tests.
    case ZVU_SIMD_SSE2: return {&SineSse2Float, &SineSse2Double, nullptr, nullptr, nullptr};
    case ZVU_SIMD_AVX2: return {&SineAvx2Float, &SineAvx2Double, &SineAvx2Unit, &SineAvx2Run, &SineAvx2SawRun};
    case ZVU_SIMD_AVX512:
        return {&SineAvx512Float, &SineAvx512Double, &SineAvx512Unit, &SineAvx512Run, &SineAvx512SawRun};
#endif
    default: return {&SineScalar<float>, &SineScalar<double>, nullptr, nullptr, nullptr};
    }
}
}  // namespace

ZVU_SineKernel ZVU_SineKernelFor(ZVU_SimdPath path) { return SinePathFor(path).kernel; }
ZVU_SineKernelDoubles ZVU_SineKernelDoublesFor(ZVU_SimdPath path) { return SinePathFor(path).doubles; }
ZorvComputeFunction ZVU_WaveSineComputeFor(ZVU_SimdPath path) { return SinePathFor(path).compute; }

namespace {
ZVU_LaneKind LanesOf(ZVU_LaneKind (*run)(), ZorvComputeFunction single) {
    ZVU_LaneKind kind = run != nullptr ? run() : ZVU_LaneKind{single, 0, nullptr, nullptr, nullptr};
    kind.single = single;
    return kind;
}
}  // namespace

ZVU_LaneKind ZVU_WaveSineLanesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    return LanesOf(SinePathFor(path).run, single);
}

ZVU_LaneKind ZVU_WaveSawtoothLanesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    return LanesOf(SinePathFor(path).sawRun, single);
}
