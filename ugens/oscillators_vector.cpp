// The sine oscillator by blocks: the serial phase step (add the increment,
// at most one correction) apart from the frame-parallel rest (increments,
// fold, polynomial, amplitude), which runs in vector registers; and sines,
// sawtooths and interpolated noises of a batch (units/batches.h) one unit
// per lane, in vectors side by side (the phase oscillators'
// arithmetic in ugens/phase_lanes.h). The same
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
#include "ugens/random.h"
#include "ugens/vector_computes.h"
#include "core/process.h"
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
// unit's amplitude is its own value, which repeats one value and changes
// only when a port value is applied: the amplitudes as columns, the phases
// as the units store them (in single precision, widened), and either the
// frequencies the same way (`connected` false) or the blocks the
// frequencies read (some of them connected, so they change from block to
// block; their columns are taken at every block).
template <int W, int G>
struct PhaseKept {
    Columns<W, true> frequency[G];
    Columns<W, true> amplitude[G];
    Lanes<W> phase[G];
    const float* frequencyBlock[G * W];
    bool connected;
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

// A block of the batch from what it kept at the last block.
template <int W, int G, typename Record, typename Value>
ZVU_ALWAYS_INLINE void KeptPhaseLanes(ZorvUnit* const* units, float* const* output, PhaseKept<W, G>* kept,
                                      Value value) {
    Lanes<W> phase[G];
    for (int g = 0; g < G; ++g) phase[g] = kept->phase[g];
    if (kept->connected) {
        Columns<W, false> f[G];
        for (int g = 0; g < G; ++g) f[g].Load(kept->frequencyBlock + g * W);
        ZVU_PhaseFrames<W, G, false, true>(f, kept->amplitude, output, phase, ZVU_TwoOverRate(), value);
    } else {
        ZVU_PhaseFrames<W, G, true>(kept->frequency, kept->amplitude, output, phase, ZVU_TwoOverRate(), value);
    }
    StorePhases<W, G, Record>(units, phase, kept);
}

template <int W, int G, typename Record, typename Value>
ZVU_ALWAYS_INLINE void PhaseLanes(ZorvUnit* const* units, Value value) {
    float* output[G * W];
    for (int j = 0; j < G * W; ++j) output[j] = reinterpret_cast<Record*>(units[j])->output.zvo_Values;
    if (PhaseKept<W, G>* kept = ZVU_KeptLanes<PhaseKept<W, G>>(units[0])) {
        KeptPhaseLanes<W, G, Record>(units, output, kept, value);
        return;
    }
    const float* frequency[G * W];
    const float* amplitude[G * W];
    ZVU_Repeats frequencyRepeats, amplitudeRepeats;
    bool ownFrequency = true, ownAmplitude = true;
    for (int j = 0; j < G * W; ++j) {
        auto* self = reinterpret_cast<Record*>(units[j]);
        frequency[j] = ZVU_Block(self->frequency);
        amplitude[j] = ZVU_Block(self->amplitude);
        frequencyRepeats.Add(frequency[j]);
        amplitudeRepeats.Add(amplitude[j]);
        ownFrequency &= frequency[j] == self->frequency.zvi_Values;
        ownAmplitude &= amplitude[j] == self->amplitude.zvi_Values;
    }
    Lanes<W> phase[G];
    for (int g = 0; g < G; ++g) {
        ZVU_SetLanes<W>(phase[g], [&](int l) {
            return static_cast<double>(reinterpret_cast<Record*>(units[g * W + l])->phase.zvv_Value);
        });
    }
    if (!amplitudeRepeats.All()) {
        ZVU_PhaseColumns<W, G, false>(frequency, amplitude, output, phase, ZVU_TwoOverRate(), value);
        StorePhases<W, G, Record>(units, phase, nullptr);
        return;
    }
    Columns<W, true> a[G];
    for (int g = 0; g < G; ++g) a[g].Load(amplitude + g * W);
    // Frequencies of their own that repeat are kept as columns; any other
    // frequencies (a connected one, or values of its own that a timed set
    // changed within the block) are read as blocks, and those of a batch
    // whose frequencies are not all its own keep being read so: the columns
    // of a block that repeats give the same bits as the one column.
    const bool fixed = ownFrequency && frequencyRepeats.All();
    PhaseKept<W, G>* kept = ownAmplitude && (ownFrequency == fixed) ? ZVU_KeepLanes<PhaseKept<W, G>>(units[0]) : nullptr;
    if (fixed) {
        Columns<W, true> f[G];
        for (int g = 0; g < G; ++g) f[g].Load(frequency + g * W);
        ZVU_PhaseFrames<W, G, true>(f, a, output, phase, ZVU_TwoOverRate(), value);
        if (kept != nullptr) {
            for (int g = 0; g < G; ++g) kept->frequency[g] = f[g];
        }
    } else {
        Columns<W, false> f[G];
        for (int g = 0; g < G; ++g) f[g].Load(frequency + g * W);
        ZVU_PhaseFrames<W, G, false, true>(f, a, output, phase, ZVU_TwoOverRate(), value);
        if (kept != nullptr) {
            for (int j = 0; j < G * W; ++j) kept->frequencyBlock[j] = frequency[j];
        }
    }
    if (kept != nullptr) {
        kept->connected = !fixed;
        for (int g = 0; g < G; ++g) kept->amplitude[g] = a[g];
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

// ---- Interpolated noise in lanes ----------------------------------------------

// What a batch of interpolated noises keeps from block to block
// (units/lane_states.h) when every unit's frequency and amplitude are its
// own values, which repeat one value and change only when a port value is
// applied: those values as columns, and each unit's position and its two
// random values as it stores them.
template <int W, int G>
struct NoiseKept {
    Columns<W, true> frequency[G];
    Columns<W, true> amplitude[G];
    Lanes<W> position[G];
    FloatLanes<W> previous[G], next[G];
};

// G vectors of W interpolated noises. The positions do not depend on the
// random values, so they come first, frame by frame in lanes, with the
// frames where each unit draws. Then the draws, unit by unit in the batch's
// (the list's) order and frame by frame within a unit, each the next value
// of the shared sequence: the order in which the units alone would draw
// them. Then the outputs from the positions and the values drawn.
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void NoiseFrames(ZorvUnit* const* units, const Columns<W, Fixed>* f, const Columns<W, Fixed>* a,
                                   Lanes<W>* position, FloatLanes<W>* previous, FloatLanes<W>* next) {
    typedef int64_t Masks __attribute__((vector_size(8 * W)));
    typedef uint64_t Bits __attribute__((vector_size(8 * W)));
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52, as ZVU_FloorIndexNear
    const double framePeriod = gZorvFront.zvf_FramePeriod;
    const Lanes<W> one = ZVU_LANE_SPLAT(W, 1.0);
    const Lanes<W> zero = ZVU_LANE_SPLAT(W, 0.0);
    Lanes<W> at[G][ZORV_BLOCK];
    Masks draws[G][ZORV_BLOCK];
    Masks any[G] = {};
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        for (int g = 0; g < G; ++g) {
            // |1/r * f| limited to 1; not a number gives 0 and holds the position.
            const Lanes<W> x = framePeriod * ZVU_WIDEN(W, f[g][i]);
            const Lanes<W> magnitude = reinterpret_cast<Lanes<W>>(reinterpret_cast<Bits>(x) &
                                                                  (Bits{} + 0x7fffffffffffffffu));
            const Lanes<W> high = magnitude > one ? one : magnitude;
            const Lanes<W> inc = magnitude >= zero ? high : zero;
            const Lanes<W> p = position[g] + inc;
            const Masks draw = p > one;
            draws[g][i] = draw;
            bool wraps = false;
            for (int l = 0; l < W; ++l) wraps |= draws[g][i][l] != 0;
            if (wraps) {  // rare: the wrap stays off the chain of the frames without one
                // The position rounded to single precision, less its floor.
                const Lanes<W> rounded = ZVU_WIDEN(W, __builtin_convertvector(p, FloatLanes<W>));
                const Lanes<W> floor = (rounded - 0.5 + kShift) - kShift;
                position[g] = draw ? rounded - floor : p;
            } else {
                position[g] = p;
            }
            at[g][i] = position[g];
            any[g] |= draw;
        }
    }
    bool drawn = false;
    for (int g = 0; g < G; ++g) {
        for (int l = 0; l < W; ++l) drawn |= any[g][l] != 0;
    }
    float value[G][ZORV_BLOCK][W];
    if (drawn) {
        std::memset(value, 0, sizeof value);
        uint32_t state = gZorvProcess.randomState;
        for (int g = 0; g < G; ++g) {
            for (int l = 0; l < W; ++l) {
                if (any[g][l] == 0) continue;
                for (int i = 0; i < ZORV_BLOCK; ++i) {
                    if (draws[g][i][l] == 0) continue;
                    state = state * 196314165u + 907633515u;
                    value[g][i][l] = static_cast<float>(static_cast<int32_t>(state) * ZVU_TWO_TO_MINUS_31);
                }
            }
        }
        gZorvProcess.randomState = state;
    }
    float* output[G * W];
    for (int j = 0; j < G * W; ++j) output[j] = reinterpret_cast<NoiseInterpolatedUnit*>(units[j])->output.zvo_Values;
    FloatLanes<W> out[G][ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        for (int g = 0; g < G; ++g) {
            if (drawn) {
                FloatLanes<W> fresh;
                std::memcpy(&fresh, value[g][i], sizeof fresh);
                const auto draw = __builtin_convertvector(draws[g][i], typename LaneVector<W>::ints);
                previous[g] = draw ? next[g] : previous[g];
                next[g] = draw ? fresh : next[g];
            }
            const Lanes<W> from = ZVU_WIDEN(W, previous[g]);
            const Lanes<W> v = from + (ZVU_WIDEN(W, next[g]) - from) * at[g][i];
            out[g][i] = __builtin_convertvector(v * ZVU_WIDEN(W, a[g][i]), FloatLanes<W>);
        }
    }
    for (int g = 0; g < G; ++g) StoreColumns<W>(output + g * W, out[g]);
}

// Stores the units' positions and random values, and keeps them where the
// batch keeps its lanes.
template <int W, int G>
ZVU_ALWAYS_INLINE void StoreNoise(ZorvUnit* const* units, const Lanes<W>* position, const FloatLanes<W>* previous,
                                  const FloatLanes<W>* next, NoiseKept<W, G>* kept) {
    for (int g = 0; g < G; ++g) {
        const FloatLanes<W> stored = __builtin_convertvector(position[g], FloatLanes<W>);
        ZVU_ForLanes<W>([&](int l) {
            auto* self = reinterpret_cast<NoiseInterpolatedUnit*>(units[g * W + l]);
            self->previous = previous[g][l];
            self->next = next[g][l];
            ZVU_WriteBack(self->phase.zvv_Value, stored[l]);
        });
        if (kept != nullptr) {
            kept->position[g] = ZVU_WIDEN(W, stored);
            kept->previous[g] = previous[g];
            kept->next[g] = next[g];
        }
    }
}

template <int W, int G>
ZVU_ALWAYS_INLINE void NoiseInterpolatedLanes(ZorvUnit* const* units) {
    using Kept = NoiseKept<W, G>;
    constexpr int kUnits = G * W;
    Lanes<W> position[G];
    FloatLanes<W> previous[G], next[G];
    if (Kept* kept = ZVU_KeptLanes<Kept>(units[0])) {
        for (int g = 0; g < G; ++g) {
            position[g] = kept->position[g];
            previous[g] = kept->previous[g];
            next[g] = kept->next[g];
        }
        NoiseFrames<W, G, true>(units, kept->frequency, kept->amplitude, position, previous, next);
        StoreNoise<W, G>(units, position, previous, next, kept);
        return;
    }
    const float* frequency[kUnits];
    const float* amplitude[kUnits];
    ZVU_Repeats repeats;
    bool own = true;
    for (int j = 0; j < kUnits; ++j) {
        auto* self = reinterpret_cast<NoiseInterpolatedUnit*>(units[j]);
        frequency[j] = ZVU_Block(self->frequency);
        amplitude[j] = ZVU_Block(self->amplitude);
        repeats.Add(frequency[j]);
        repeats.Add(amplitude[j]);
        own &= frequency[j] == self->frequency.zvi_Values && amplitude[j] == self->amplitude.zvi_Values;
    }
    for (int g = 0; g < G; ++g) {
        auto unit = [&](int l) { return reinterpret_cast<NoiseInterpolatedUnit*>(units[g * W + l]); };
        ZVU_SetLanes<W>(position[g], [&](int l) { return static_cast<double>(unit(l)->phase.zvv_Value); });
        ZVU_SetLanes<W>(previous[g], [&](int l) { return unit(l)->previous; });
        ZVU_SetLanes<W>(next[g], [&](int l) { return unit(l)->next; });
    }
    if (!repeats.All()) {
        Columns<W, false> f[G], a[G];
        for (int g = 0; g < G; ++g) {
            f[g].Load(frequency + g * W);
            a[g].Load(amplitude + g * W);
        }
        NoiseFrames<W, G, false>(units, f, a, position, previous, next);
        StoreNoise<W, G>(units, position, previous, next, nullptr);
        return;
    }
    Columns<W, true> f[G], a[G];
    for (int g = 0; g < G; ++g) {
        f[g].Load(frequency + g * W);
        a[g].Load(amplitude + g * W);
    }
    NoiseFrames<W, G, true>(units, f, a, position, previous, next);
    Kept* kept = own ? ZVU_KeepLanes<Kept>(units[0]) : nullptr;
    if (kept != nullptr) {
        for (int g = 0; g < G; ++g) {
            kept->frequency[g] = f[g];
            kept->amplitude[g] = a[g];
        }
    }
    StoreNoise<W, G>(units, position, previous, next, kept);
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
    Attribute void Name##Lanes(ZorvUnit* const* units) { SineLanes<Name##Width, Name##Vectors>(units); } \
    Attribute void Name##Pairs(ZorvUnit* const* units) { SineLanes<Name##Width, 2 * Name##Vectors>(units); } \
    ZVU_LaneKind Name##Run() {                                                                                \
        return ZVU_BatchKind<Name##Vectors * Name##Width>(nullptr, nullptr, Name##Lanes, Name##Pairs);        \
    }                                                                                                         \
    Attribute void Name##SawLanes(ZorvUnit* const* units) { SawtoothLanes<Name##Width, Name##Vectors>(units); } \
    Attribute void Name##SawPairs(ZorvUnit* const* units) {                                                   \
        SawtoothLanes<Name##Width, 2 * Name##Vectors>(units);                                                 \
    }                                                                                                         \
    ZVU_LaneKind Name##SawRun() {                                                                             \
        return ZVU_BatchKind<Name##Vectors * Name##Width>(nullptr, nullptr, Name##SawLanes, Name##SawPairs);  \
    }                                                                                                         \
    Attribute void Name##NoiseLanes(ZorvUnit* const* units) { NoiseInterpolatedLanes<Name##Width, 1>(units); } \
    Attribute void Name##NoisePairs(ZorvUnit* const* units) { NoiseInterpolatedLanes<Name##Width, 2>(units); } \
    ZVU_LaneKind Name##NoiseRun() {                                                                           \
        return ZVU_BatchKind<Name##Width>(nullptr, nullptr, Name##NoiseLanes, Name##NoisePairs);             \
    }

// Lanes per vector: one register of doubles (wider generic vectors are
// split into scalars by the compiler). A batch is Vectors such vectors side
// by side, a pair twice as many. On AVX2 a batch is two vectors of four
// units, or four: four phase chains hide one another's waits where two
// leave the unit idle (500 voices of the fm, additive and ringmod benchmark
// voices took 3-5 % less time than in batches of 4 and 8), at the cost of up
// to 7 units left to compute alone where there were up to 3. On the baseline, two
// lanes were measured slower than one unit at a time, so it keeps to
// single units.
constexpr int SineAvx2Width = 4;
constexpr int SineAvx512Width = 8;
constexpr int SineAvx2Vectors = 2;
constexpr int SineAvx512Vectors = 1;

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
    ZVU_LaneKind (*noiseRun)();  // the interpolated noise's lanes
};

SinePath SinePathFor(ZVU_SimdPath path) {
    switch (path) {
#if defined(__x86_64__)
    // The baseline's block compute was measured slower than the scalar one
    // (3.2 against 2.2 ns a unit-frame, 1000 units), so units keep the
    // scalar compute there; the kernel stays for the tests.
    case ZVU_SIMD_SSE2: return {&SineSse2Float, &SineSse2Double, nullptr, nullptr, nullptr, nullptr};
    case ZVU_SIMD_AVX2:
        return {&SineAvx2Float, &SineAvx2Double, &SineAvx2Unit, &SineAvx2Run, &SineAvx2SawRun, &SineAvx2NoiseRun};
    case ZVU_SIMD_AVX512:
        return {&SineAvx512Float, &SineAvx512Double, &SineAvx512Unit,
                &SineAvx512Run,   &SineAvx512SawRun, &SineAvx512NoiseRun};
#endif
    default: return {&SineScalar<float>, &SineScalar<double>, nullptr, nullptr, nullptr, nullptr};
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

// Measured against the one-unit compute (ns a unit-frame, 1000 units at
// 440 Hz): 0.60 on AVX2 and 0.47 on AVX-512 against 1.28; whole processes
// of 500 units: at 5 Hz 0.46 and 0.38 of its cost, at 2000 Hz 0.93 and
// 0.86. With the wrap computed in every frame (no test for one) the lanes
// were 1.05 and 0.69 at 2000 Hz but 0.84 and 0.51 at 5 Hz.
ZVU_LaneKind ZVU_NoiseInterpolatedLanesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    return LanesOf(SinePathFor(path).noiseRun, single);
}
