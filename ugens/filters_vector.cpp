// Biquads and state-variable filters in vector lanes: W filters of a batch
// (units/batches.h), one per lane, frame by frame, in one vector or a pair. Each lane makes its
// filter's operations in its order, as its one-unit compute
// (ugens/filters.cpp) does: for the biquad y = 2 (a0 x + a1 x1 + a2 x2 - b1 y1
// - b2 y2), summed left to right in double precision, the output history
// carried in double precision through the block and stored in single
// precision; for the state-variable filter the clipped lowpass state carried
// in double precision and the bandpass state rounded every frame. Both
// restart from rest a state that is not finite after the block, and hold
// silent at rest, as their one-unit computes do, the units put back to rest
// under unstable settings.
#include <cstdint>
#include <cstring>

#include "ugens/biquad.h"
#include "ugens/biquad_lanes.h"
#include "ugens/kind.h"
#include "ugens/lanes.h"
#include "ugens/state_variable.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"
#include "units/lane_states.h"

namespace {

// Whether any lane of a mask of comparisons is clear.
template <int W>
ZVU_ALWAYS_INLINE bool AnyLaneClear(const typename LaneVector<W>::ints& mask) {
    uint64_t words[W / 2];
    std::memcpy(words, &mask, sizeof words);
    uint64_t all = ~uint64_t{0};
    for (uint64_t w : words) all &= w;
    return all != ~uint64_t{0};
}

// A batch with a held filter (ugens/filters.cpp: silent while its settings
// stay unstable) computes its units one at a time, held ones by their hold;
// when one becomes held, the lanes the batch kept (which do not know of the
// hold) are let go, so that its next block comes here.
template <typename Unit>
ZVU_ALWAYS_INLINE bool AnyHeld(ZorvUnit* const* units, int count) {
    uint8_t held = 0;
    for (int j = 0; j < count; ++j) held |= reinterpret_cast<Unit*>(units[j])->held;
    return held != 0;
}
void ComputeOneByOne(ZorvUnit* const* units, int count, ZorvComputeFunction single) {
    for (int j = 0; j < count; ++j) single(units[j]);
}
void ForgetKeptLanes(ZorvUnit* leader) {
    if (leader->zvu_LaneState != nullptr) leader->zvu_LaneState->epoch = 0;
}

ZorvComputeFunction BiquadSingle() { return gZorvCompute.laneKinds[ZVU_LANE_BIQUAD].single; }
ZorvComputeFunction StateVariableSingle() { return gZorvCompute.laneKinds[ZVU_LANE_STATE_VARIABLE].single; }

// The lanes of a batch of biquads as its records hold them: coefficients
// widened, histories as stored (the output history rounded to single
// precision, widened).
template <int W, int G>
ZVU_ALWAYS_INLINE void LoadBiquads(ZVU_BiquadLanes<W, G>& f, ZorvUnit* const* units) {
    auto unit = [units](int g, int l) { return reinterpret_cast<FilterBiquadUnit*>(units[g * W + l]); };
    for (int g = 0; g < G; ++g) {
        ZVU_SetLanes<W>(f.a0[g], [&](int l) { return static_cast<double>(unit(g, l)->a0.zvv_Value); });
        ZVU_SetLanes<W>(f.a1[g], [&](int l) { return static_cast<double>(unit(g, l)->a1.zvv_Value); });
        ZVU_SetLanes<W>(f.a2[g], [&](int l) { return static_cast<double>(unit(g, l)->a2.zvv_Value); });
        ZVU_SetLanes<W>(f.b1[g], [&](int l) { return static_cast<double>(unit(g, l)->b1.zvv_Value); });
        ZVU_SetLanes<W>(f.b2[g], [&](int l) { return static_cast<double>(unit(g, l)->b2.zvv_Value); });
        ZVU_SetLanes<W>(f.x1[g], [&](int l) { return unit(g, l)->x1; });
        ZVU_SetLanes<W>(f.x2[g], [&](int l) { return unit(g, l)->x2; });
        ZVU_SetLanes<W>(f.y1[g], [&](int l) { return static_cast<double>(unit(g, l)->y1); });
        ZVU_SetLanes<W>(f.y2[g], [&](int l) { return static_cast<double>(unit(g, l)->y2); });
    }
}

// Stores the histories after a block into the records, and into what the
// batch keeps when it keeps them, each lane back at rest when the sum of
// its four values (in double precision, left to right) is not finite, as
// ZVU_RestIfNotFinite puts a lone filter.
// Returns whether a lane was put back to rest; `finiteLanes` tells which
// were not.
template <int W, int G>
ZVU_ALWAYS_INLINE bool StoreBiquads(ZorvUnit* const* units, const ZVU_BiquadLanes<W, G>& f,
                                    ZVU_BiquadLanes<W, G>* kept, typename LaneVector<W>::ints* finiteLanes) {
    using Ints = typename LaneVector<W>::ints;
    Ints allFinite = ~Ints{};
    for (int g = 0; g < G; ++g) {
        FloatLanes<W> x1 = f.x1[g];
        FloatLanes<W> x2 = f.x2[g];
        FloatLanes<W> y1 = __builtin_convertvector(f.y1[g], FloatLanes<W>);
        FloatLanes<W> y2 = __builtin_convertvector(f.y2[g], FloatLanes<W>);
        const Lanes<W> sum = ZVU_WIDEN(W, x1) + ZVU_WIDEN(W, x2) + ZVU_WIDEN(W, y1) + ZVU_WIDEN(W, y2);
        const Ints finite = __builtin_convertvector(sum - sum == ZVU_LANE_SPLAT(W, 0.0), Ints);  // not inf - inf, nor NaN
        allFinite &= finite;
        finiteLanes[g] = finite;
        const FloatLanes<W> rest{};
        x1 = finite ? x1 : rest;
        x2 = finite ? x2 : rest;
        y1 = finite ? y1 : rest;
        y2 = finite ? y2 : rest;
        float* rows[W];
        for (int l = 0; l < W; ++l) rows[l] = &reinterpret_cast<FilterBiquadUnit*>(units[g * W + l])->x1;
        ZVU_StoreLaneQuads<W>(rows, x1, x2, y1, y2);
        if (kept != nullptr) {
            kept->x1[g] = x1;
            kept->x2[g] = x2;
            kept->y1[g] = ZVU_WIDEN(W, y1);
            kept->y2[g] = ZVU_WIDEN(W, y2);
        }
    }
    return AnyLaneClear<W>(allFinite);
}

// After a block in which a lane was put back to rest: the units put back
// under unstable coefficients are held, as their one-unit compute holds them.
// Returns whether one is.
template <int W, int G>
ZVU_ALWAYS_INLINE bool HoldUnstableBiquads(ZorvUnit* const* units, const typename LaneVector<W>::ints* finiteLanes) {
    bool any = false;
    for (int j = 0; j < G * W; ++j) {
        auto* self = reinterpret_cast<FilterBiquadUnit*>(units[j]);
        if (finiteLanes[j / W][j % W] == 0 && !ZVU_BiquadStable(self)) {
            self->held = 1;
            any = true;
        }
    }
    return any;
}

// What a batch of biquads keeps from block to block (units/lane_states.h):
// its lanes (the coefficients change only when a port value is applied, the
// histories only by the batch) and the blocks its inputs read (which change
// only with the plan).
template <int W, int G>
struct BiquadKept {
    ZVU_BiquadLanes<W, G> f;
    const float* input[G * W];
};

template <int W, int G>
ZVU_ALWAYS_INLINE void BiquadLanes(ZorvUnit* const* units) {
    float* output[G * W];
    for (int j = 0; j < G * W; ++j) output[j] = reinterpret_cast<FilterBiquadUnit*>(units[j])->output.zvo_Values;
    typename LaneVector<W>::ints finite[G];
    BiquadKept<W, G>* kept = ZVU_KeptLanes<BiquadKept<W, G>>(units[0]);
    if (kept != nullptr) {  // computed where it is kept
        kept->f.Run(kept->input, output);
        if (StoreBiquads<W, G>(units, kept->f, &kept->f, finite) && HoldUnstableBiquads<W, G>(units, finite)) {
            ForgetKeptLanes(units[0]);
        }
        return;
    }
    if (AnyHeld<FilterBiquadUnit>(units, G * W)) return ComputeOneByOne(units, G * W, BiquadSingle());
    const float* input[G * W];
    for (int j = 0; j < G * W; ++j) input[j] = ZVU_Block(reinterpret_cast<FilterBiquadUnit*>(units[j])->input);
    ZVU_BiquadLanes<W, G> f;
    LoadBiquads<W, G>(f, units);
    kept = ZVU_KeepLanes<BiquadKept<W, G>>(units[0]);
    if (kept != nullptr) {  // the coefficients and inputs; the histories follow the block
        kept->f = f;
        for (int j = 0; j < G * W; ++j) kept->input[j] = input[j];
    }
    f.Run(input, output);
    if (StoreBiquads<W, G>(units, f, kept != nullptr ? &kept->f : nullptr, finite) &&
        HoldUnstableBiquads<W, G>(units, finite)) {
        ForgetKeptLanes(units[0]);
    }
}


// The frequencies of frame i of vector g, widened, from the units' own
// columns (Fixed: one column repeats through the block). Out parameters:
// vectors returned by value would change the calling convention between the
// paths.
template <int W, bool Fixed>
struct OwnFrequency {
    const Columns<W, Fixed>* columns;
    ZVU_ALWAYS_INLINE void At(Lanes<W>& out, int g, int i) const { out = ZVU_WIDEN(W, columns[g][i]); }
};

// The same when every unit's frequency reads one block (one sweep feeding
// every filter of the batch): each frame is widened once, and its value
// repeats in every lane of every vector.
template <int W>
struct SharedFrequency {
    double frame[ZORV_BLOCK];
    ZVU_ALWAYS_INLINE void Load(const float* block) {
        for (int i = 0; i < ZORV_BLOCK; ++i) frame[i] = block[i];
    }
    ZVU_ALWAYS_INLINE void At(Lanes<W>& out, int, int i) const { out = ZVU_LANE_SPLAT(W, frame[i]); }
};

// The frames of G vectors of W filters: x the input columns, f the
// frequencies (OwnFrequency or SharedFrequency), a and d the amplitude and
// damping columns. Fixed: those two repeat in every lane, so their
// conversions to double precision happen once. The G vectors' chains of
// state are independent, so they overlap.
template <int W, int G, bool Fixed, typename Frequency>
ZVU_ALWAYS_INLINE void StateVariableFrames(const float* const* input, const Frequency& f,
                                           const Columns<W, Fixed>* a, const Columns<W, Fixed>* d,
                                           float* const* const* outputs, Lanes<W>* low, FloatLanes<W>* band) {
    FloatLanes<W> x[G][ZORV_BLOCK];
    for (int g = 0; g < G; ++g) LoadColumns<W>(x[g], input + g * W);
    const Lanes<W> one = ZVU_LANE_SPLAT(W, 1.0);
    const Lanes<W> minusOne = ZVU_LANE_SPLAT(W, -1.0);
    FloatLanes<W> lo[G][ZORV_BLOCK], bp[G][ZORV_BLOCK], hp[G][ZORV_BLOCK], out[G][ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        for (int g = 0; g < G; ++g) {
            Lanes<W> fi;
            f.At(fi, g, i);
            const Lanes<W> di = ZVU_WIDEN(W, d[g][i]);
            const Lanes<W> ai = ZVU_WIDEN(W, a[g][i]);
            const Lanes<W> b = ZVU_WIDEN(W, band[g]);
            const Lanes<W> sum = low[g] + fi * b;
            const Lanes<W> below = sum > one ? one : sum;
            low[g] = sum >= minusOne ? below : minusOne;  // ZVU_Clip: not a number gives -1
            lo[g][i] = __builtin_convertvector(low[g], FloatLanes<W>);
            out[g][i] = __builtin_convertvector(ai * low[g], FloatLanes<W>);
            const Lanes<W> high = ZVU_WIDEN(W, x[g][i]) - di * b - low[g];
            hp[g][i] = __builtin_convertvector(high, FloatLanes<W>);
            band[g] = __builtin_convertvector(b + fi * high, FloatLanes<W>);
            bp[g][i] = band[g];
        }
    }
    for (int g = 0; g < G; ++g) {
        StoreColumns<W>(outputs[0] + g * W, lo[g]);
        StoreColumns<W>(outputs[1] + g * W, bp[g]);
        StoreColumns<W>(outputs[2] + g * W, hp[g]);
        StoreColumns<W>(outputs[3] + g * W, out[g]);
    }
}

// The amplitude and damping columns of G vectors of filters from their
// units' blocks, and the frequency ones.
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void LoadStateVariableControls(Columns<W, Fixed>* a, Columns<W, Fixed>* d,
                                                 const float* const* amplitude, const float* const* damping) {
    for (int g = 0; g < G; ++g) {
        a[g].Load(amplitude + g * W);
        d[g].Load(damping + g * W);
    }
}
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void LoadStateVariableFrequencies(Columns<W, Fixed>* f, const float* const* frequency) {
    for (int g = 0; g < G; ++g) f[g].Load(frequency + g * W);
}

// What a batch of state-variable filters keeps from block to block
// (units/lane_states.h) when every unit's amplitude and damping are its own
// values, which repeat one value and change only when a port value is
// applied, and so are its frequencies, or else every frequency reads one
// block: those values as columns, the blocks its inputs read (which change
// only with the plan: the shared frequency block among them, none when the
// frequencies are the units' own) and the states as the records hold them
// (the lowpass state rounded to single precision).
template <int W, int G>
struct StateVariableKept {
    Columns<W, true> frequency[G], amplitude[G], damping[G];
    FloatLanes<W> low[G], band[G];
    const float* input[G * W];
    const float* sharedFrequency;
};

// Whether every unit's frequency reads the first one's block.
template <int Units>
ZVU_ALWAYS_INLINE bool OneBlock(const float* const* blocks) {
    bool same = true;
    for (int j = 1; j < Units; ++j) same &= blocks[j] == blocks[0];
    return same;
}

// Stores the states after a block into the records, and into what the batch
// keeps when it keeps them, each lane back at rest when the sum of its two
// states (in double precision) is not finite, as ZVU_RestIfNotFinite puts a
// lone filter.
// Returns whether a lane was put back to rest; `finiteLanes` tells which
// were not.
template <int W, int G>
ZVU_ALWAYS_INLINE bool StoreStateVariables(ZorvUnit* const* units, const Lanes<W>* low, const FloatLanes<W>* band,
                                           StateVariableKept<W, G>* kept, typename LaneVector<W>::ints* finiteLanes) {
    using Ints = typename LaneVector<W>::ints;
    Ints allFinite = ~Ints{};
    for (int g = 0; g < G; ++g) {
        FloatLanes<W> lowStored = __builtin_convertvector(low[g], FloatLanes<W>);
        FloatLanes<W> bandStored = band[g];
        const Lanes<W> sum = ZVU_WIDEN(W, lowStored) + ZVU_WIDEN(W, bandStored);
        const Ints finite = __builtin_convertvector(sum - sum == ZVU_LANE_SPLAT(W, 0.0), Ints);  // not inf - inf, nor NaN
        allFinite &= finite;
        finiteLanes[g] = finite;
        const FloatLanes<W> rest{};
        lowStored = finite ? lowStored : rest;
        bandStored = finite ? bandStored : rest;
        ZVU_ForLanes<W>([&](int l) {
            auto* self = reinterpret_cast<FilterStateVariableUnit*>(units[g * W + l]);
            self->low = lowStored[l];
            self->band = bandStored[l];
        });
        if (kept != nullptr) {
            kept->low[g] = lowStored;
            kept->band[g] = bandStored;
        }
    }
    return AnyLaneClear<W>(allFinite);
}

// After a block in which a lane was put back to rest: the units put back
// under unstable settings in this block are held, as their one-unit compute
// holds them. Returns whether one is.
template <int W, int G>
ZVU_ALWAYS_INLINE bool HoldUnstableStateVariables(ZorvUnit* const* units,
                                                  const typename LaneVector<W>::ints* finiteLanes) {
    bool any = false;
    for (int j = 0; j < G * W; ++j) {
        auto* self = reinterpret_cast<FilterStateVariableUnit*>(units[j]);
        if (finiteLanes[j / W][j % W] == 0 &&
            !ZVU_StateVariableStable(ZVU_Block(self->frequency), ZVU_Block(self->damping))) {
            self->held = 1;
            any = true;
        }
    }
    return any;
}

// A block from what the batch keeps.
template <int W, int G>
ZVU_ALWAYS_INLINE void KeptStateVariableFrames(const StateVariableKept<W, G>& kept, float* const* const* outputs,
                                               Lanes<W>* low, FloatLanes<W>* band) {
    if (kept.sharedFrequency != nullptr) {
        SharedFrequency<W> f;
        f.Load(kept.sharedFrequency);
        StateVariableFrames<W, G, true>(kept.input, f, kept.amplitude, kept.damping, outputs, low, band);
    } else {
        const OwnFrequency<W, true> f{kept.frequency};
        StateVariableFrames<W, G, true>(kept.input, f, kept.amplitude, kept.damping, outputs, low, band);
    }
}

// Amplitudes and dampings that repeat one value (as the units' own values
// always do) take one column; frequencies too, or, where every unit's reads
// one block, that block's frames. A batch whose amplitudes and dampings are
// the units' own keeps its lanes when its frequencies are too or all read
// one block.
template <int W, int G>
ZVU_ALWAYS_INLINE void StateVariableLanes(ZorvUnit* const* units) {
    constexpr int kUnits = G * W;
    float* lowpass[kUnits];
    float* bandpass[kUnits];
    float* highpass[kUnits];
    float* output[kUnits];
    for (int j = 0; j < kUnits; ++j) {
        auto* self = reinterpret_cast<FilterStateVariableUnit*>(units[j]);
        lowpass[j] = self->lowpass.zvo_Values;
        bandpass[j] = self->bandpass.zvo_Values;
        highpass[j] = self->highpass.zvo_Values;
        output[j] = self->output.zvo_Values;
    }
    float* const* const outputs[4] = {lowpass, bandpass, highpass, output};
    Lanes<W> low[G];
    FloatLanes<W> band[G];
    using Kept = StateVariableKept<W, G>;
    typename LaneVector<W>::ints finite[G];
    if (Kept* kept = ZVU_KeptLanes<Kept>(units[0])) {
        for (int g = 0; g < G; ++g) {
            low[g] = ZVU_WIDEN(W, kept->low[g]);
            band[g] = kept->band[g];
        }
        KeptStateVariableFrames<W, G>(*kept, outputs, low, band);
        if (StoreStateVariables<W, G>(units, low, band, kept, finite) &&
            HoldUnstableStateVariables<W, G>(units, finite)) {
            ForgetKeptLanes(units[0]);
        }
        return;
    }
    if (AnyHeld<FilterStateVariableUnit>(units, kUnits)) return ComputeOneByOne(units, kUnits, StateVariableSingle());
    const float* input[kUnits];
    const float* frequency[kUnits];
    const float* amplitude[kUnits];
    const float* damping[kUnits];
    ZVU_Repeats frequencyRepeats, controlRepeats;
    bool ownFrequency = true;
    bool ownControls = true;
    for (int j = 0; j < kUnits; ++j) {
        auto* self = reinterpret_cast<FilterStateVariableUnit*>(units[j]);
        input[j] = ZVU_Block(self->input);
        frequency[j] = ZVU_Block(self->frequency);
        amplitude[j] = ZVU_Block(self->amplitude);
        damping[j] = ZVU_Block(self->damping);
        frequencyRepeats.Add(frequency[j]);
        controlRepeats.Add(amplitude[j]);
        controlRepeats.Add(damping[j]);
        ownFrequency &= frequency[j] == self->frequency.zvi_Values;
        ownControls &= amplitude[j] == self->amplitude.zvi_Values && damping[j] == self->damping.zvi_Values;
    }
    auto unit = [units](int g, int l) { return reinterpret_cast<FilterStateVariableUnit*>(units[g * W + l]); };
    for (int g = 0; g < G; ++g) {
        ZVU_SetLanes<W>(low[g], [&](int l) { return static_cast<double>(unit(g, l)->low); });
        ZVU_SetLanes<W>(band[g], [&](int l) { return unit(g, l)->band; });
    }
    if (!controlRepeats.All()) {
        Columns<W, false> f[G], a[G], d[G];
        LoadStateVariableFrequencies<W, G, false>(f, frequency);
        LoadStateVariableControls<W, G, false>(a, d, amplitude, damping);
        StateVariableFrames<W, G, false>(input, OwnFrequency<W, false>{f}, a, d, outputs, low, band);
        if (StoreStateVariables<W, G>(units, low, band, nullptr, finite)) HoldUnstableStateVariables<W, G>(units, finite);
        return;
    }
    Columns<W, true> a[G], d[G];
    LoadStateVariableControls<W, G, true>(a, d, amplitude, damping);
    Kept* kept = nullptr;
    const bool shared = !(ownFrequency && frequencyRepeats.All()) && OneBlock<kUnits>(frequency);
    if (shared) {
        SharedFrequency<W> f;
        f.Load(frequency[0]);
        StateVariableFrames<W, G, true>(input, f, a, d, outputs, low, band);
        if (ownControls) kept = ZVU_KeepLanes<Kept>(units[0]);
        if (kept != nullptr) kept->sharedFrequency = frequency[0];
    } else if (frequencyRepeats.All()) {
        Columns<W, true> f[G];
        LoadStateVariableFrequencies<W, G, true>(f, frequency);
        StateVariableFrames<W, G, true>(input, OwnFrequency<W, true>{f}, a, d, outputs, low, band);
        if (ownControls && ownFrequency) kept = ZVU_KeepLanes<Kept>(units[0]);
        if (kept != nullptr) {
            for (int g = 0; g < G; ++g) kept->frequency[g] = f[g];
            kept->sharedFrequency = nullptr;
        }
    } else {
        Columns<W, false> f[G];
        LoadStateVariableFrequencies<W, G, false>(f, frequency);
        StateVariableFrames<W, G, true>(input, OwnFrequency<W, false>{f}, a, d, outputs, low, band);
    }
    if (kept != nullptr) {
        for (int g = 0; g < G; ++g) {
            kept->amplitude[g] = a[g];
            kept->damping[g] = d[g];
        }
        for (int j = 0; j < kUnits; ++j) kept->input[j] = input[j];
    }
    if (StoreStateVariables<W, G>(units, low, band, kept, finite) && HoldUnstableStateVariables<W, G>(units, finite)) {
        ForgetKeptLanes(units[0]);
    }
}

constexpr int kAvx2Width = 4;
constexpr int kAvx512Width = 8;

#if defined(__x86_64__)
__attribute__((target("avx2"))) void BiquadAvx2Lanes(ZorvUnit* const* units) { BiquadLanes<kAvx2Width, 1>(units); }
__attribute__((target("avx2"))) void BiquadAvx2Pairs(ZorvUnit* const* units) { BiquadLanes<kAvx2Width, 2>(units); }
__attribute__((target("avx512f"))) void BiquadAvx512Lanes(ZorvUnit* const* units) {
    BiquadLanes<kAvx512Width, 1>(units);
}
__attribute__((target("avx512f"))) void BiquadAvx512Pairs(ZorvUnit* const* units) {
    BiquadLanes<kAvx512Width, 2>(units);
}
// On AVX2 a batch of state-variable filters is two vectors of four units,
// or four: each frame's state waits on the last, and four vectors' chains
// hide one another's waits where two leave the unit idle.
__attribute__((target("avx2"))) void StateVariableAvx2Lanes(ZorvUnit* const* units) {
    StateVariableLanes<kAvx2Width, 2>(units);
}
__attribute__((target("avx2"))) void StateVariableAvx2Pairs(ZorvUnit* const* units) {
    StateVariableLanes<kAvx2Width, 4>(units);
}
__attribute__((target("avx512f"))) void StateVariableAvx512Lanes(ZorvUnit* const* units) {
    StateVariableLanes<kAvx512Width, 1>(units);
}
__attribute__((target("avx512f"))) void StateVariableAvx512Pairs(ZorvUnit* const* units) {
    StateVariableLanes<kAvx512Width, 2>(units);
}
ZVU_LaneKind StateVariableAvx2Run() {
    return ZVU_BatchKind<2 * kAvx2Width>(nullptr, nullptr, StateVariableAvx2Lanes, StateVariableAvx2Pairs);
}
ZVU_LaneKind StateVariableAvx512Run() {
    return ZVU_BatchKind<kAvx512Width>(nullptr, nullptr, StateVariableAvx512Lanes, StateVariableAvx512Pairs);
}
ZVU_LaneKind BiquadAvx2Run() { return ZVU_BatchKind<kAvx2Width>(nullptr, nullptr, BiquadAvx2Lanes, BiquadAvx2Pairs); }
ZVU_LaneKind BiquadAvx512Run() {
    return ZVU_BatchKind<kAvx512Width>(nullptr, nullptr, BiquadAvx512Lanes, BiquadAvx512Pairs);
}
#endif
}  // namespace

ZVU_LaneKind ZVU_FilterBiquadLanesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
#if defined(__x86_64__)
    return ZVU_LanesOnVectorPaths(path, single, &BiquadAvx2Run, &BiquadAvx512Run);
#else
    return ZVU_LanesOnVectorPaths(path, single, nullptr, nullptr);
#endif
}

ZVU_LaneKind ZVU_FilterStateVariableLanesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
#if defined(__x86_64__)
    return ZVU_LanesOnVectorPaths(path, single, &StateVariableAvx2Run, &StateVariableAvx512Run);
#else
    return ZVU_LanesOnVectorPaths(path, single, nullptr, nullptr);
#endif
}
