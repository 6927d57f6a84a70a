// The band-limited reads in vector lanes: the table positions, levels,
// crossfades and reads of several values at once, for the block computes
// and the batches of the band-limited kinds (ugens/bandlimited_vector.cpp,
// ugens/bandlimited_shapes.cpp). Each lane makes the operations of the
// one-unit compute (ugens/bandlimited.cpp, ugens/sawmulti_read.h) in the
// same order, so the bits are the same: every case of a lane's level is
// computed and the lane's own case chosen, and the table values are read
// lane by lane. Everything inlines into the path that uses it, built for
// that path's target (x86-64 only).
#pragma once

#if defined(__x86_64__)

#include <cstdint>
#include <cstring>

#include "ugens/lanes.h"
#include "ugens/phase.h"
#include "ugens/sawmulti.h"

template <int W>
struct ZVU_WideLanes {
    typedef int32_t ints __attribute__((vector_size(4 * W)));
    typedef int64_t longs __attribute__((vector_size(8 * W)));
    typedef float pairs __attribute__((vector_size(8 * W)));  // 2W floats
};
template <int W>
using IntLanes = typename ZVU_WideLanes<W>::ints;
template <int W>
using LongLanes = typename ZVU_WideLanes<W>::longs;

// Widening to double and rounding to single precision (macros: vectors
// passed by value would change the calling convention between the paths).
#define ZVU_WIDE(W, x) ZVU_WIDEN(W, x)
#define ZVU_ROUNDED(W, x) __builtin_convertvector((x), FloatLanes<W>)

// clip(x, lo, hi) as ZVU_Clip takes it (not a number gives lo).
template <int W>
ZVU_ALWAYS_INLINE void ZVU_ClipLanes(Lanes<W>& out, const Lanes<W>& x, double lo, double hi) {
    const Lanes<W> high = x > ZVU_LANE_SPLAT(W, hi) ? ZVU_LANE_SPLAT(W, hi) : x;
    out = x >= ZVU_LANE_SPLAT(W, lo) ? high : ZVU_LANE_SPLAT(W, lo);
}

// |x| of single values: the sign bit off, as fabs does.
template <int W>
ZVU_ALWAYS_INLINE void ZVU_MagnitudeLanes(FloatLanes<W>& out, const FloatLanes<W>& x) {
    IntLanes<W> bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= INT32_MAX;
    std::memcpy(&out, &bits, sizeof out);
}

// SawMulti_RoundedIndex of W values.
template <int W>
ZVU_ALWAYS_INLINE void ZVU_RoundedIndexLanes(IntLanes<W>& out, const Lanes<W>& t) {
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
    const Lanes<W> whole = (t - 0.5 + kShift) - kShift;
    out = __builtin_convertvector(whole, IntLanes<W>);
}

// SawMulti_LevelOf of W increments.
template <int W>
ZVU_ALWAYS_INLINE void ZVU_LevelLanes(FloatLanes<W>& out, const FloatLanes<W>& inc) {
    constexpr double kMantissaScale = 1.1920930376163766e-07;
    IntLanes<W> bits;
    std::memcpy(&bits, &inc, sizeof bits);
    const IntLanes<W> exponent = (bits >> 23) & 0xff;
    const IntLanes<W> mantissa = bits & 0x7fffff;
    const Lanes<W> sum = ZVU_WIDE(W, exponent) + ZVU_WIDE(W, mantissa) * kMantissaScale;
    out = ZVU_ROUNDED(W, 126.0 - sum);
}

// The two neighbouring points at index[j] of table[j], for each lane j,
// one 8-byte load per lane (the delay lines' taps).
template <int W>
ZVU_ALWAYS_INLINE void ZVU_GatherPairs(LongLanes<W>& out, const float* const* table, const IntLanes<W>& index) {
    ZVU_SetLanes<W>(out, [&](int j) {
        int64_t pair;
        std::memcpy(&pair, table[j] + index[j], sizeof pair);
        return pair;
    });
}

// The first and the second float of each lane's pair.
template <int W>
ZVU_ALWAYS_INLINE void ZVU_SplitPairs(FloatLanes<W>& first, FloatLanes<W>& second, const LongLanes<W>& pairs) {
    typename ZVU_WideLanes<W>::pairs both;
    std::memcpy(&both, &pairs, sizeof both);
    if constexpr (W == 8) {
        first = __builtin_shufflevector(both, both, 0, 2, 4, 6, 8, 10, 12, 14);
        second = __builtin_shufflevector(both, both, 1, 3, 5, 7, 9, 11, 13, 15);
    } else {
        first = __builtin_shufflevector(both, both, 0, 2, 4, 6);
        second = __builtin_shufflevector(both, both, 1, 3, 5, 7);
    }
}

// The four points of each lane's entry index[j] in its level's interleaved
// tables (units/compute.h: the low table's two neighbouring points, then
// the high table's), one 16-byte load per lane, as four vectors of lanes.
// The processor's gather instructions were measured slower for the pairs
// these loads replace (1.25x to 1.3x on the AVX2 batches, no gain on
// AVX-512): the reads of the block's frames overlap either way.
template <int W>
ZVU_ALWAYS_INLINE void ZVU_GatherQuads(FloatLanes<W>* out, const float* const* quads, const IntLanes<W>& index) {
    typedef float quad __attribute__((vector_size(16)));
    quad q[W];
    for (int j = 0; j < W; ++j) std::memcpy(&q[j], quads[j] + 4 * index[j], sizeof q[j]);
    if constexpr (W == 8) {
        typedef float eight __attribute__((vector_size(32)));
        typedef float sixteen __attribute__((vector_size(64)));
        eight pair[4];
        for (int h = 0; h < 4; ++h) pair[h] = __builtin_shufflevector(q[2 * h], q[2 * h + 1], 0, 1, 2, 3, 4, 5, 6, 7);
        const sixteen a = __builtin_shufflevector(pair[0], pair[1], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const sixteen b = __builtin_shufflevector(pair[2], pair[3], 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        out[0] = __builtin_shufflevector(a, b, 0, 4, 8, 12, 16, 20, 24, 28);
        out[1] = __builtin_shufflevector(a, b, 1, 5, 9, 13, 17, 21, 25, 29);
        out[2] = __builtin_shufflevector(a, b, 2, 6, 10, 14, 18, 22, 26, 30);
        out[3] = __builtin_shufflevector(a, b, 3, 7, 11, 15, 19, 23, 27, 31);
    } else {
        const quad t0 = __builtin_shufflevector(q[0], q[1], 0, 4, 1, 5);
        const quad t1 = __builtin_shufflevector(q[2], q[3], 0, 4, 1, 5);
        const quad t2 = __builtin_shufflevector(q[0], q[1], 2, 6, 3, 7);
        const quad t3 = __builtin_shufflevector(q[2], q[3], 2, 6, 3, 7);
        out[0] = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
        out[1] = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
        out[2] = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
        out[3] = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
    }
}

// What an increment decides for the reads: the level's case k, the
// crossfade weight g, the blend toward the exact shape below the top
// table (|inc| 2^count), and the first entry of the interleaved level read
// (level k, brought into range: the case below the top table reads the top
// table as the last level's high one, the fundamental's fading case table 0
// as the first level's low one; a lane whose case reads no table reads
// valid points all the same, and its case drops them).
template <int W>
struct ZVU_BandLevel {
    Lanes<W> k;  // an integer, widened
    Lanes<W> g;
    Lanes<W> scale;
    const float* quads[W];  // lane j's level
};

ZVU_ALWAYS_INLINE bool ZVU_HasTables(const ZorvSawMulti& set) {
    return set.count >= 1 && set.tables != nullptr && set.quads != nullptr;
}

template <int W>
ZVU_ALWAYS_INLINE void ZVU_LevelOf(ZVU_BandLevel<W>& out, const FloatLanes<W>& inc, const ZorvSawMulti& set) {
    FloatLanes<W> level;
    ZVU_LevelLanes<W>(level, inc);
    Lanes<W> clippedLevel;
    ZVU_ClipLanes<W>(clippedLevel, ZVU_WIDE(W, level), -2.0, 127.0);
    IntLanes<W> k;
    ZVU_RoundedIndexLanes<W>(k, clippedLevel);
    out.k = ZVU_WIDE(W, k);
    out.g = ZVU_WIDE(W, ZVU_ROUNDED(W, clippedLevel - out.k));
    LongLanes<W> magnitude;  // fabs: the sign bit off
    const Lanes<W> incD = ZVU_WIDE(W, inc);
    std::memcpy(&magnitude, &incD, sizeof magnitude);
    magnitude &= INT64_MAX;
    Lanes<W> a;
    std::memcpy(&a, &magnitude, sizeof a);
    out.scale = a * static_cast<double>(int64_t{1} << set.count);
    const IntLanes<W> last = IntLanes<W>{} + (set.count > 1 ? set.count - 2 : 0);
    const IntLanes<W> m = k < 0 ? IntLanes<W>{} : (k > last ? last : k);
    for (int j = 0; j < W; ++j) out.quads[j] = set.quads + 4 * static_cast<int64_t>(set.n) * m[j];
}

// Linear interpolation between the two gathered points of each lane's low
// and high table.
template <int W>
ZVU_ALWAYS_INLINE void ZVU_ReadLanes(Lanes<W>& low, Lanes<W>& high, const float* const* quads,
                                     const IntLanes<W>& index, const Lanes<W>& f) {
    FloatLanes<W> points[4];
    ZVU_GatherQuads<W>(points, quads, index);
    const Lanes<W> lowFirst = ZVU_WIDE(W, points[0]);
    low = lowFirst + (ZVU_WIDE(W, points[1]) - lowFirst) * f;
    const Lanes<W> highFirst = ZVU_WIDE(W, points[2]);
    high = highFirst + (ZVU_WIDE(W, points[3]) - highFirst) * f;
}

// The exact shapes at a clipped phase p (a single value, widened): the
// sawtooth is p itself, the triangle 1 - 2|p| as the one-unit read takes it.
struct ZVU_SawtoothShape {
    template <typename V>
    ZVU_ALWAYS_INLINE void operator()(V& exact, const V& p) const {
        exact = p;
    }
};
struct ZVU_TriangleShape {
    template <typename V>
    ZVU_ALWAYS_INLINE void operator()(V& exact, const V& p) const {
        exact = p >= 0.0 ? 1.0 - 2.0 * p : 1.0 + 2.0 * p;
    }
};

// The band-limited shape at G vectors of W phases (the frames of a batch's
// block, or one unit's block as one vector), as SawMulti_ReadShape gives it
// for the levels (tables present); level[g] decides for phase[g]. Each
// step is made for every vector before the next step: the vectors' chains
// (roundings, index, reads, crossfade) are long and independent, so the
// processor overlaps them, where one vector after another would leave it
// waiting on each.
template <int W, int G, typename Shape>
ZVU_ALWAYS_INLINE void ZVU_ShapeAt(Lanes<W>* value, const FloatLanes<W>* phase,
                                   const ZVU_BandLevel<W>* const* level, const ZorvSawMulti& set, Shape shape) {
    const double half = set.half;
    const IntLanes<W> last = IntLanes<W>{} + (set.n - 1);
    Lanes<W> p[G], t[G], f[G], low[G], high[G];
    IntLanes<W> index[G];
    for (int g = 0; g < G; ++g) {
        Lanes<W> clipped;
        ZVU_ClipLanes<W>(clipped, ZVU_WIDE(W, phase[g]), -1.0, 1.0);
        p[g] = ZVU_WIDE(W, ZVU_ROUNDED(W, clipped));
    }
    for (int g = 0; g < G; ++g) t[g] = ZVU_WIDE(W, ZVU_ROUNDED(W, p[g] * half + half));
    for (int g = 0; g < G; ++g) ZVU_RoundedIndexLanes<W>(index[g], t[g]);
    for (int g = 0; g < G; ++g) {
        index[g] = index[g] > last ? last : index[g];
        index[g] = index[g] < 0 ? IntLanes<W>{} : index[g];
    }
    for (int g = 0; g < G; ++g) f[g] = ZVU_WIDE(W, ZVU_ROUNDED(W, t[g] - ZVU_WIDE(W, index[g])));
    for (int g = 0; g < G; ++g) ZVU_ReadLanes<W>(low[g], high[g], level[g]->quads, index[g], f[g]);
    const double top = set.count - 1;
    for (int g = 0; g < G; ++g) {
        const ZVU_BandLevel<W>& l = *level[g];
        Lanes<W> exact;
        shape(exact, p[g]);
        const Lanes<W> below = exact + (high[g] - exact) * l.scale;  // below the top table's increment
        const Lanes<W> between = low[g] + (high[g] - low[g]) * l.g;
        const Lanes<W> fading = low[g] * l.g;  // the fundamental, fading out
        value[g] = l.k > top - 1.0 ? below : (l.k >= 0.0 ? between : (l.k == -1.0 ? fading : Lanes<W>{}));
    }
}

// The exact shape of an empty set at the clipped phase.
template <int W, typename Shape>
ZVU_ALWAYS_INLINE void ZVU_ExactAt(Lanes<W>& value, const FloatLanes<W>& phase, Shape shape) {
    Lanes<W> clipped;
    ZVU_ClipLanes<W>(clipped, ZVU_WIDE(W, phase), -1.0, 1.0);
    const Lanes<W> p = ZVU_WIDE(W, ZVU_ROUNDED(W, clipped));
    shape(value, p);
}

// The corrected phases phase - 2 and phase + 2, for a stepped phase of
// -2..+2 (a phase of -1..+1 plus an increment of -1..+1, rounded to single
// precision) that lies beyond one end: from 1..2 or -2..-1 the result is a
// multiple of the phase's own spacing (2^-23) of magnitude at most 1, which
// single precision holds, so the single difference equals the difference
// made in double precision and rounded, bit for bit.
template <int W>
ZVU_ALWAYS_INLINE void ZVU_PhaseCorrections(FloatLanes<W>& down, FloatLanes<W>& up, const FloatLanes<W>& phase) {
    down = phase - 2.0f;
    up = phase + 2.0f;
}

// The phase step of a block for G vectors of W band-limited oscillators,
// one per lane, from their frequency columns f[g]: the phase rounded to
// single precision after the addition and again after a correction, as
// ZVU_StepPhaseSingle makes it; frame i's phase of vector g into
// phases[8g + i], and its clipped increment, rounded, into incs[8g + i]
// (Fixed: the first frame's only, which is every frame's, into incs[g]).
// The G phase chains are independent, so they overlap.
template <int W, int G, bool Fixed>
ZVU_ALWAYS_INLINE void ZVU_BandPhases(FloatLanes<W>* phases, FloatLanes<W>* incs, const Columns<W, Fixed>* f,
                                      FloatLanes<W>* phase, double twoOverRate) {
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        for (int g = 0; g < G; ++g) {
            Lanes<W> inc;
            ZVU_ClipLanes<W>(inc, twoOverRate * ZVU_WIDE(W, f[g][i]), -1.0, 1.0);
            FloatLanes<W> p = ZVU_ROUNDED(W, ZVU_WIDE(W, phase[g]) + inc);
            // A correction is exact in single precision (see
            // ZVU_PhaseCorrections), so it takes no trip through double
            // precision.
            FloatLanes<W> down, up;
            ZVU_PhaseCorrections<W>(down, up, p);
            p = p >= 1.0f ? down : (p < -1.0f ? up : p);
            phase[g] = p;
            phases[ZORV_BLOCK * g + i] = p;
            if (!Fixed || i == 0) incs[Fixed ? g : ZORV_BLOCK * g + i] = ZVU_ROUNDED(W, inc);
        }
    }
}

// The levels of the increments of G vectors' blocks (Fixed: one for every
// frame of a vector), and which of them each frame reads by, laid out as
// ZVU_BandPhases lays out the phases.
template <int W, int G, bool Fixed>
struct ZVU_BandLevels {
    static constexpr int kPerVector = Fixed ? 1 : ZORV_BLOCK;
    ZVU_BandLevel<W> levels[G * kPerVector];
    const ZVU_BandLevel<W>* level[G * ZORV_BLOCK];

    ZVU_ALWAYS_INLINE void Make(const FloatLanes<W>* incs, const ZorvSawMulti& set) {
        for (int l = 0; l < G * kPerVector; ++l) ZVU_LevelOf<W>(levels[l], incs[l], set);
        Use(levels);
    }
    // Reads by levels made before (as Make lays them out).
    ZVU_ALWAYS_INLINE void Use(const ZVU_BandLevel<W>* made) {
        for (int g = 0; g < G; ++g) {
            for (int i = 0; i < ZORV_BLOCK; ++i) level[ZORV_BLOCK * g + i] = &made[g * kPerVector + (Fixed ? 0 : i)];
        }
    }
};

#endif
