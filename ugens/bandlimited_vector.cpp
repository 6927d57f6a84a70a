// The band-limited sawtooth in vectors: the table positions, crossfades and
// reads of several values at once, either the 8 frames of one unit (its
// block compute, AVX-512) or the frames of the units of a batch
// (units/batches.h, one unit per lane: AVX2 and AVX-512). Each lane makes
// the operations of the one-unit compute (ugens/bandlimited.cpp,
// ugens/sawmulti_read.h) in the same order, so the bits are the same: every
// case of a lane's level is computed and the lane's own case chosen, and the
// table values are read lane by lane.
#include <cstdint>
#include <cstring>

#include "back/back.h"
#include "ugens/kind.h"
#include "ugens/lanes.h"
#include "ugens/phase.h"
#include "ugens/phase_lanes.h"
#include "ugens/sawmulti.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"

namespace {

#if defined(__x86_64__)

template <int W>
struct WideLanes {
    typedef int32_t ints __attribute__((vector_size(4 * W)));
    typedef int64_t longs __attribute__((vector_size(8 * W)));
    typedef float pairs __attribute__((vector_size(8 * W)));  // 2W floats
};
template <int W>
using IntLanes = typename WideLanes<W>::ints;
template <int W>
using LongLanes = typename WideLanes<W>::longs;

// Widening to double and rounding to single precision (macros: vectors
// passed by value would change the calling convention between the paths).
#define ZVU_WIDE(W, x) ZVU_WIDEN(W, x)
#define ZVU_ROUNDED(W, x) __builtin_convertvector((x), FloatLanes<W>)

// int32 to int64 lanes in one instruction (see ZVU_Widen in ugens/lanes.h).
template <int W>
ZVU_ALWAYS_INLINE void WidenInts(LongLanes<W>& out, const IntLanes<W>& x) {
#if ZVU_VECTOR_ASM
    if constexpr (W == 8) {
        asm("vpmovsxdq %1, %0" : "=v"(out) : "v"(x));
    } else {
        asm("vpmovsxdq %1, %0" : "=x"(out) : "x"(x));
    }
#else
    out = __builtin_convertvector(x, LongLanes<W>);
#endif
}

using BandSawtoothUnit = ZVU_WaveUnit<ZORV_UNIT_WAVE_BAND_SAWTOOTH>;

// clip(x, lo, hi) as ZVU_Clip takes it (not a number gives lo).
template <int W>
ZVU_ALWAYS_INLINE void ClipLanes(Lanes<W>& out, const Lanes<W>& x, double lo, double hi) {
    const Lanes<W> high = x > ZVU_LANE_SPLAT(W, hi) ? ZVU_LANE_SPLAT(W, hi) : x;
    out = x >= ZVU_LANE_SPLAT(W, lo) ? high : ZVU_LANE_SPLAT(W, lo);
}

// SawMulti_RoundedIndex of W values.
template <int W>
ZVU_ALWAYS_INLINE void RoundedIndexLanes(IntLanes<W>& out, const Lanes<W>& t) {
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
    const Lanes<W> whole = (t - 0.5 + kShift) - kShift;
    out = __builtin_convertvector(whole, IntLanes<W>);
}

// SawMulti_LevelOf of W increments.
template <int W>
ZVU_ALWAYS_INLINE void LevelLanes(FloatLanes<W>& out, const FloatLanes<W>& inc) {
    constexpr double kMantissaScale = 1.1920930376163766e-07;
    IntLanes<W> bits;
    std::memcpy(&bits, &inc, sizeof bits);
    const IntLanes<W> exponent = (bits >> 23) & 0xff;
    const IntLanes<W> mantissa = bits & 0x7fffff;
    const Lanes<W> sum = ZVU_WIDE(W, exponent) + ZVU_WIDE(W, mantissa) * kMantissaScale;
    out = ZVU_ROUNDED(W, 126.0 - sum);
}

// out[j] = the 8 bytes at address[j]: two neighbouring points of a table,
// one 8-byte load per lane. The processor's gather instructions were
// measured slower here (1.25x to 1.3x on the AVX2 batches, no gain on
// AVX-512): the reads of the block's frames overlap either way.
template <int W>
ZVU_ALWAYS_INLINE void GatherPairs(LongLanes<W>& out, const LongLanes<W>& address) {
    ZVU_SetLanes<W>(out, [&](int j) {
        int64_t pair;
        std::memcpy(&pair, reinterpret_cast<const void*>(static_cast<intptr_t>(address[j])), sizeof pair);
        return pair;
    });
}

// The first and the second float of each lane's pair.
template <int W>
ZVU_ALWAYS_INLINE void SplitPairs(FloatLanes<W>& first, FloatLanes<W>& second, const LongLanes<W>& pairs) {
    typename WideLanes<W>::pairs both;
    std::memcpy(&both, &pairs, sizeof both);
    if constexpr (W == 8) {
        first = __builtin_shufflevector(both, both, 0, 2, 4, 6, 8, 10, 12, 14);
        second = __builtin_shufflevector(both, both, 1, 3, 5, 7, 9, 11, 13, 15);
    } else {
        first = __builtin_shufflevector(both, both, 0, 2, 4, 6);
        second = __builtin_shufflevector(both, both, 1, 3, 5, 7);
    }
}

// What an increment decides for the reads: the level's case k, the
// crossfade weight g, the blend toward the exact sawtooth below the top
// table (|inc| 2^count), and the first points of the two tables read
// (tables[k] and tables[k + 1], brought into range: a lane whose case reads
// fewer tables reads valid points all the same, and its case drops them).
template <int W>
struct BandLevel {
    Lanes<W> k;  // an integer, widened
    Lanes<W> g;
    Lanes<W> scale;
    LongLanes<W> low;
    LongLanes<W> high;
};

ZVU_ALWAYS_INLINE bool HasTables(const ZorvSawMulti& set) { return set.count >= 1 && set.tables != nullptr; }

template <int W>
ZVU_ALWAYS_INLINE void LevelOf(BandLevel<W>& out, const FloatLanes<W>& inc, const ZorvSawMulti& set) {
    FloatLanes<W> level;
    LevelLanes<W>(level, inc);
    Lanes<W> clippedLevel;
    ClipLanes<W>(clippedLevel, ZVU_WIDE(W, level), -2.0, 127.0);
    IntLanes<W> k;
    RoundedIndexLanes<W>(k, clippedLevel);
    out.k = ZVU_WIDE(W, k);
    out.g = ZVU_WIDE(W, ZVU_ROUNDED(W, clippedLevel - out.k));
    LongLanes<W> magnitude;  // fabs: the sign bit off
    const Lanes<W> incD = ZVU_WIDE(W, inc);
    std::memcpy(&magnitude, &incD, sizeof magnitude);
    magnitude &= INT64_MAX;
    Lanes<W> a;
    std::memcpy(&a, &magnitude, sizeof a);
    out.scale = a * static_cast<double>(int64_t{1} << set.count);
    const int32_t top = set.count - 1;
    const IntLanes<W> tops = IntLanes<W>{} + top;
    const IntLanes<W> low = k < 0 ? IntLanes<W>{} : (k > tops ? tops : k);
    const IntLanes<W> high = low < tops ? low + 1 : tops;
    int64_t lows[W], highs[W];
    for (int j = 0; j < W; ++j) {
        lows[j] = reinterpret_cast<intptr_t>(set.tables[low[j]]);
        highs[j] = reinterpret_cast<intptr_t>(set.tables[high[j]]);
    }
    std::memcpy(&out.low, lows, sizeof out.low);
    std::memcpy(&out.high, highs, sizeof out.high);
}

// Linear interpolation between two gathered points of each lane's table.
template <int W>
ZVU_ALWAYS_INLINE void ReadLanes(Lanes<W>& out, const LongLanes<W>& table, const LongLanes<W>& offset,
                                 const Lanes<W>& f) {
    LongLanes<W> pairs;
    GatherPairs<W>(pairs, table + offset);
    FloatLanes<W> first, second;
    SplitPairs<W>(first, second, pairs);
    const Lanes<W> low = ZVU_WIDE(W, first);
    out = low + (ZVU_WIDE(W, second) - low) * f;
}

// The band-limited sawtooth at G vectors of W phases (the frames of a
// batch's block, or one unit's block as one vector), as SawMulti_Read gives
// it for the levels (tables present); level[g] decides for phase[g]. Each
// step is made for every vector before the next step: the vectors' chains
// (roundings, index, reads, crossfade) are long and independent, so the
// processor overlaps them, where one vector after another would leave it
// waiting on each.
template <int W, int G>
ZVU_ALWAYS_INLINE void SawAt(Lanes<W>* value, const FloatLanes<W>* phase, const BandLevel<W>* const* level,
                             const ZorvSawMulti& set) {
    const double half = set.half;
    const IntLanes<W> last = IntLanes<W>{} + (set.n - 1);
    Lanes<W> exact[G], t[G], f[G], low[G], high[G];
    IntLanes<W> index[G];
    LongLanes<W> offset[G];
    for (int g = 0; g < G; ++g) {
        Lanes<W> clipped;
        ClipLanes<W>(clipped, ZVU_WIDE(W, phase[g]), -1.0, 1.0);
        exact[g] = ZVU_WIDE(W, ZVU_ROUNDED(W, clipped));
    }
    for (int g = 0; g < G; ++g) t[g] = ZVU_WIDE(W, ZVU_ROUNDED(W, exact[g] * half + half));
    for (int g = 0; g < G; ++g) RoundedIndexLanes<W>(index[g], t[g]);
    for (int g = 0; g < G; ++g) {
        index[g] = index[g] > last ? last : index[g];
        index[g] = index[g] < 0 ? IntLanes<W>{} : index[g];
    }
    for (int g = 0; g < G; ++g) f[g] = ZVU_WIDE(W, ZVU_ROUNDED(W, t[g] - ZVU_WIDE(W, index[g])));
    for (int g = 0; g < G; ++g) {
        WidenInts<W>(offset[g], index[g]);
        offset[g] *= static_cast<int64_t>(sizeof(float));
    }
    for (int g = 0; g < G; ++g) ReadLanes<W>(low[g], level[g]->low, offset[g], f[g]);
    for (int g = 0; g < G; ++g) ReadLanes<W>(high[g], level[g]->high, offset[g], f[g]);
    const double top = set.count - 1;
    for (int g = 0; g < G; ++g) {
        const BandLevel<W>& l = *level[g];
        const Lanes<W> below = exact[g] + (low[g] - exact[g]) * l.scale;  // below the top table's increment
        const Lanes<W> between = low[g] + (high[g] - low[g]) * l.g;
        const Lanes<W> fading = low[g] * l.g;  // the fundamental, fading out
        value[g] = l.k > top - 1.0 ? below : (l.k >= 0.0 ? between : (l.k == -1.0 ? fading : Lanes<W>{}));
    }
}

// The exact sawtooth of an empty set: the clipped phase.
template <int W>
ZVU_ALWAYS_INLINE void ExactAt(Lanes<W>& value, const FloatLanes<W>& phase) {
    Lanes<W> clipped;
    ClipLanes<W>(clipped, ZVU_WIDE(W, phase), -1.0, 1.0);
    value = ZVU_WIDE(W, ZVU_ROUNDED(W, clipped));
}

// ---- One unit by blocks ------------------------------------------------------------

ZVU_ALWAYS_INLINE void BandSawtoothUnitBlock(ZorvUnit* unit) {
    auto* self = reinterpret_cast<BandSawtoothUnit*>(unit);
    ZVU_Floats8 frequency, amplitude;
    std::memcpy(&frequency, ZVU_Block(self->frequency), sizeof frequency);
    std::memcpy(&amplitude, ZVU_Block(self->amplitude), sizeof amplitude);
    const double twoOverRate = ZVU_TwoOverRate();
    ZVU_Doubles8 inc;
    ClipLanes<8>(inc, twoOverRate * ZVU_WIDE(8, frequency), -1.0, 1.0);

    // The serial part: each frame's phase, rounded, depends on the last one.
    float phase = self->phase.zvv_Value;
    ZVU_Floats8 phases;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        phase = static_cast<float>(static_cast<double>(phase) + inc[i]);
        if (phase >= 1.0f) {
            phase = static_cast<float>(static_cast<double>(phase) - 2.0);
        } else if (phase < -1.0f) {
            phase = static_cast<float>(static_cast<double>(phase) + 2.0);
        }
        phases[i] = phase;
    }
    ZVU_WriteBack(self->phase.zvv_Value, phase);

    const ZorvSawMulti& set = gZorvBack.sawMulti;
    ZVU_Doubles8 value;
    if (HasTables(set)) {
        BandLevel<8> level;
        LevelOf<8>(level, ZVU_ROUNDED(8, inc), set);
        const BandLevel<8>* levels[1] = {&level};
        SawAt<8, 1>(&value, &phases, levels, set);
    } else {
        ExactAt<8>(value, phases);
    }
    const ZVU_Floats8 rounded = ZVU_ROUNDED(8, value * ZVU_WIDE(8, amplitude));
    std::memcpy(self->output.zvo_Values, &rounded, sizeof rounded);
}

// ---- Units in lanes -----------------------------------------------------------------

// W sawtooths, one per lane: first the serial part, each frame's phase
// from the last, then the reads of all the block's frames at once (SawAt),
// measured 1.25x to 1.45x faster than frame by frame. Every input is read
// before any output is written, so a unit that reads a later member (or
// itself) sees its last block. Fixed: every frequency and amplitude block
// repeats one value, so the increments and what they decide are made once.
template <int W, bool Fixed>
ZVU_ALWAYS_INLINE void BandSawtoothFrames(const float* const* frequency, const float* const* amplitude,
                                          float* const* output, FloatLanes<W>& phase) {
    Columns<W, Fixed> f;
    Columns<W, Fixed> a;
    f.Load(frequency);
    a.Load(amplitude);
    const double twoOverRate = ZVU_TwoOverRate();
    FloatLanes<W> phases[ZORV_BLOCK];
    FloatLanes<W> incs[Fixed ? 1 : ZORV_BLOCK];  // each frame's increment, rounded
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        Lanes<W> inc;
        ClipLanes<W>(inc, twoOverRate * ZVU_WIDE(W, f[i]), -1.0, 1.0);
        phase = ZVU_ROUNDED(W, ZVU_WIDE(W, phase) + inc);
        const FloatLanes<W> down = ZVU_ROUNDED(W, ZVU_WIDE(W, phase) - 2.0);
        const FloatLanes<W> up = ZVU_ROUNDED(W, ZVU_WIDE(W, phase) + 2.0);
        phase = phase >= 1.0f ? down : (phase < -1.0f ? up : phase);
        phases[i] = phase;
        if (!Fixed || i == 0) incs[Fixed ? 0 : i] = ZVU_ROUNDED(W, inc);
    }
    const ZorvSawMulti& set = gZorvBack.sawMulti;
    Lanes<W> value[ZORV_BLOCK];
    if (HasTables(set)) {
        BandLevel<W> levels[Fixed ? 1 : ZORV_BLOCK];
        const BandLevel<W>* level[ZORV_BLOCK];
        for (int i = 0; i < ZORV_BLOCK; ++i) {
            if (!Fixed || i == 0) LevelOf<W>(levels[Fixed ? 0 : i], incs[Fixed ? 0 : i], set);
            level[i] = &levels[Fixed ? 0 : i];
        }
        SawAt<W, ZORV_BLOCK>(value, phases, level, set);
    } else {
        for (int i = 0; i < ZORV_BLOCK; ++i) ExactAt<W>(value[i], phases[i]);
    }
    FloatLanes<W> out[ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) out[i] = ZVU_ROUNDED(W, value[i] * ZVU_WIDE(W, a[i]));
    StoreColumns<W>(output, out);
}

template <int W>
ZVU_ALWAYS_INLINE void BandSawtoothLanes(ZorvUnit* const* units) {
    const float* frequency[W];
    const float* amplitude[W];
    float* output[W];
    FloatLanes<W> phase;
    ZVU_Repeats repeats;
    for (int j = 0; j < W; ++j) {
        auto* self = reinterpret_cast<BandSawtoothUnit*>(units[j]);
        frequency[j] = ZVU_Block(self->frequency);
        amplitude[j] = ZVU_Block(self->amplitude);
        repeats.Add(frequency[j]);
        repeats.Add(amplitude[j]);
        output[j] = self->output.zvo_Values;
        phase[j] = self->phase.zvv_Value;
    }
    if (repeats.All()) {
        BandSawtoothFrames<W, true>(frequency, amplitude, output, phase);
    } else {
        BandSawtoothFrames<W, false>(frequency, amplitude, output, phase);
    }
    for (int j = 0; j < W; ++j) ZVU_WriteBack(reinterpret_cast<BandSawtoothUnit*>(units[j])->phase.zvv_Value, phase[j]);
}


constexpr int kAvx2Width = 4;
constexpr int kAvx512Width = 8;

// The block compute only on AVX-512: built for the baseline and for AVX2 it
// was measured 1.3x to 1.4x slower than the one-unit compute with its
// inline table read (ugens/bandlimited.cpp), so those paths keep that one.
__attribute__((target("avx512f"))) void BandSawtoothAvx512(ZorvUnit* unit) { BandSawtoothUnitBlock(unit); }

__attribute__((target("avx2"))) void BandSawtoothAvx2Lanes(ZorvUnit* const* units) {
    BandSawtoothLanes<kAvx2Width>(units);
}
__attribute__((target("avx512f"))) void BandSawtoothAvx512Lanes(ZorvUnit* const* units) {
    BandSawtoothLanes<kAvx512Width>(units);
}
ZVU_LaneKind BandSawtoothAvx2Run() { return ZVU_BatchKind<kAvx2Width>(nullptr, nullptr, BandSawtoothAvx2Lanes); }
ZVU_LaneKind BandSawtoothAvx512Run() {
    return ZVU_BatchKind<kAvx512Width>(nullptr, nullptr, BandSawtoothAvx512Lanes);
}
#endif
}  // namespace

ZorvComputeFunction ZVU_WaveBandSawtoothComputeFor(ZVU_SimdPath path) {
    switch (path) {
#if defined(__x86_64__)
    case ZVU_SIMD_AVX512: return &BandSawtoothAvx512;
#endif
    default: return nullptr;
    }
}

ZVU_LaneKind ZVU_WaveBandSawtoothLanesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
#if defined(__x86_64__)
    return ZVU_LanesOnVectorPaths(path, single, &BandSawtoothAvx2Run, &BandSawtoothAvx512Run);
#else
    return ZVU_LanesOnVectorPaths(path, single, nullptr, nullptr);
#endif
}
