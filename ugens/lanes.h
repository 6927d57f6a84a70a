// Vector lanes for units of one kind computed together (units/batches.h):
// lane j holds unit j of a batch of W, in double precision, and the blocks
// of the W units are turned into 8 columns (frame i of every unit) and back.
// Everything here inlines into the path that uses it, built for that path's
// target.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "ugens/kind.h"
#include "units/unit.h"

#define ZVU_ALWAYS_INLINE inline __attribute__((always_inline))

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

#define ZVU_LANE_SPLAT(W, x) (Lanes<W>{} + (x))

namespace zvu_lanes {
template <typename F, int... L>
ZVU_ALWAYS_INLINE void ForLanes(F f, std::integer_sequence<int, L...>) {
    (f(L), ...);
}
template <typename Vector, typename Value, int... L>
ZVU_ALWAYS_INLINE void SetLanes(Vector& lanes, Value value, std::integer_sequence<int, L...>) {
    lanes = Vector{value(L)...};
}
}  // namespace zvu_lanes

// f(l) for the lanes l = 0 .. W-1, each index known to the compiler, so that
// a lane is taken out of its register directly; and a vector made from W
// values in registers. (Written one by one into a vector in memory, then read
// as a whole, the lanes would stall on the stores.)
template <int W, typename F>
ZVU_ALWAYS_INLINE void ZVU_ForLanes(F f) {
    zvu_lanes::ForLanes(f, std::make_integer_sequence<int, W>{});
}
template <int W, typename Vector, typename Value>
ZVU_ALWAYS_INLINE void ZVU_SetLanes(Vector& lanes, Value value) {
    zvu_lanes::SetLanes(lanes, value, std::make_integer_sequence<int, W>{});
}

// Interleaves the first (second) halves of a and b: a0 b0 a1 b1 ... with
// __builtin_shufflevector, which both GCC (12 and later) and clang know. Out
// parameters: vectors passed by value would change the calling convention
// between the paths.
template <int W>
ZVU_ALWAYS_INLINE void ZipLow(FloatLanes<W>& out, const FloatLanes<W>& a, const FloatLanes<W>& b) {
    if constexpr (W == 8) {
        out = __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
    } else {
        out = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    }
}
template <int W>
ZVU_ALWAYS_INLINE void ZipHigh(FloatLanes<W>& out, const FloatLanes<W>& a, const FloatLanes<W>& b) {
    if constexpr (W == 8) {
        out = __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
    } else {
        out = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    }
}

// Transposes 8 rows of 8 values in place in 24 shuffles that each stay
// one instruction: pairs of rows interleaved within their 128-bit halves,
// then pairs of pairs, then the halves exchanged. (Three rounds of whole-row
// interleaving, as below, took about 65 instructions: an interleave across
// the halves is two or three.)
ZVU_ALWAYS_INLINE void Transpose8(FloatLanes<8>* m) {
    FloatLanes<8> t[8], u[8];
    for (int k = 0; k < 4; ++k) {
        t[2 * k] = __builtin_shufflevector(m[2 * k], m[2 * k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[2 * k + 1] = __builtin_shufflevector(m[2 * k], m[2 * k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    // u[4 * h + c]: frames c and c + 4 of rows 4h .. 4h + 3
    for (int h = 0; h < 2; ++h) {
        const FloatLanes<8>* p = t + 4 * h;
        u[4 * h + 0] = __builtin_shufflevector(p[0], p[2], 0, 1, 8, 9, 4, 5, 12, 13);
        u[4 * h + 1] = __builtin_shufflevector(p[0], p[2], 2, 3, 10, 11, 6, 7, 14, 15);
        u[4 * h + 2] = __builtin_shufflevector(p[1], p[3], 0, 1, 8, 9, 4, 5, 12, 13);
        u[4 * h + 3] = __builtin_shufflevector(p[1], p[3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    for (int c = 0; c < 4; ++c) {
        m[c] = __builtin_shufflevector(u[c], u[4 + c], 0, 1, 2, 3, 8, 9, 10, 11);
        m[c + 4] = __builtin_shufflevector(u[c], u[4 + c], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// Transposes W rows of W values in place: log2(W) rounds of pairing row k
// with row k + W/2 by interleaving (8 rows: Transpose8).
template <int W>
ZVU_ALWAYS_INLINE void Transpose(FloatLanes<W>* m) {
    if constexpr (W == 8) {
        Transpose8(m);
        return;
    }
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

// Stores lane l of a, b, c and d as four floats in a row at rows[l]: two
// rounds of interleaving (floats, then pairs of floats) turn the four
// vectors into W rows, two to a vector with 8 lanes.
template <int W>
ZVU_ALWAYS_INLINE void ZVU_StoreLaneQuads(float* const* rows, const FloatLanes<W>& a, const FloatLanes<W>& b,
                                          const FloatLanes<W>& c, const FloatLanes<W>& d) {
    FloatLanes<W> ab[2], cd[2];
    ZipLow<W>(ab[0], a, b);
    ZipHigh<W>(ab[1], a, b);
    ZipLow<W>(cd[0], c, d);
    ZipHigh<W>(cd[1], c, d);
    for (int h = 0; h < 2; ++h) {
        FloatLanes<W> low, high;
        if constexpr (W == 8) {
            low = __builtin_shufflevector(ab[h], cd[h], 0, 1, 8, 9, 2, 3, 10, 11);
            high = __builtin_shufflevector(ab[h], cd[h], 4, 5, 12, 13, 6, 7, 14, 15);
        } else {
            low = __builtin_shufflevector(ab[h], cd[h], 0, 1, 4, 5);
            high = __builtin_shufflevector(ab[h], cd[h], 2, 3, 6, 7);
        }
        const int at = h * W / 2;  // the first of the rows in ab[h] and cd[h]
        if constexpr (W == 8) {
            std::memcpy(rows[at], &low, 16);
            std::memcpy(rows[at + 1], reinterpret_cast<const char*>(&low) + 16, 16);
            std::memcpy(rows[at + 2], &high, 16);
            std::memcpy(rows[at + 3], reinterpret_cast<const char*>(&high) + 16, 16);
        } else {
            std::memcpy(rows[at], &low, 16);
            std::memcpy(rows[at + 1], &high, 16);
        }
    }
}

// Loads four floats in a row at rows[l] into lane l of quad[0] .. quad[3],
// as ZVU_StoreLaneQuads stores them: rows paired into vectors (W = 8: row
// l and l + 4 in one, a row to each 128-bit half), then two rounds of
// interleaving within the halves.
template <int W>
ZVU_ALWAYS_INLINE void ZVU_LoadLaneQuads(FloatLanes<W>* quad, const float* const* rows) {
    FloatLanes<W> m[4];
    FloatLanes<W> t[4];
    for (int k = 0; k < 4; ++k) {
        if constexpr (W == 8) {
            // The halves joined in registers: written into a vector in memory
            // as two halves, then read whole, they stall on the stores.
            FloatLanes<4> low, high;
            std::memcpy(&low, rows[k], 16);
            std::memcpy(&high, rows[k + 4], 16);
            m[k] = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
        } else {
            std::memcpy(&m[k], rows[k], 16);
        }
    }
    if constexpr (W == 8) {
        for (int h = 0; h < 2; ++h) {
            t[2 * h] = __builtin_shufflevector(m[2 * h], m[2 * h + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            t[2 * h + 1] = __builtin_shufflevector(m[2 * h], m[2 * h + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }
        for (int h = 0; h < 2; ++h) {
            quad[2 * h] = __builtin_shufflevector(t[h], t[h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            quad[2 * h + 1] = __builtin_shufflevector(t[h], t[h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    } else {
        for (int h = 0; h < 2; ++h) {
            t[2 * h] = __builtin_shufflevector(m[2 * h], m[2 * h + 1], 0, 4, 1, 5);
            t[2 * h + 1] = __builtin_shufflevector(m[2 * h], m[2 * h + 1], 2, 6, 3, 7);
        }
        for (int h = 0; h < 2; ++h) {
            quad[2 * h] = __builtin_shufflevector(t[h], t[h + 2], 0, 1, 4, 5);
            quad[2 * h + 1] = __builtin_shufflevector(t[h], t[h + 2], 2, 3, 6, 7);
        }
    }
}

// The 8 columns of W inputs (frame i in column i). When every block
// repeats one value (an unconnected input always does), one column of the
// first frames serves every frame: no transpose, and what a frame computes
// from it alone the compiler computes once.
template <int W, bool Fixed>
struct Columns {
    FloatLanes<W> column[Fixed ? 1 : ZORV_BLOCK];

    ZVU_ALWAYS_INLINE void Load(const float* const* rows) {
        if constexpr (Fixed) {
            // Through a small array: built in registers, the column draws a
            // false warning of a value used before it is set from GCC 12.
            float first[W];
            for (int j = 0; j < W; ++j) first[j] = rows[j][0];
            std::memcpy(&column[0], first, sizeof first);
        } else {
            LoadColumns<W>(column, rows);
        }
    }
    ZVU_ALWAYS_INLINE const FloatLanes<W>& operator[](int i) const { return column[Fixed ? 0 : i]; }
};

// Collects whether blocks repeat their first value, bit for bit (so that -0
// is not taken for +0, nor one not-a-number for another): each adds the
// bits that differ from the next frame's; all repeat when none differ.
struct ZVU_Repeats {
    typedef uint32_t Bits8 __attribute__((vector_size(32)));
    Bits8 differ{};

    ZVU_ALWAYS_INLINE void Add(const float* block) {
        Bits8 v;
        std::memcpy(&v, block, sizeof v);
        differ |= v ^ __builtin_shufflevector(v, v, 1, 2, 3, 4, 5, 6, 7, 0);
    }
    ZVU_ALWAYS_INLINE bool All() const {
        uint32_t any = 0;
        for (int i = 0; i < ZORV_BLOCK; ++i) any |= differ[i];
        return any == 0;
    }
};

// Widening conversions in one instruction each, for the vector paths (x86-64
// with AVX2 or AVX-512): GCC 12 splits __builtin_convertvector of a whole
// register into halves (convert, extract, convert, insert). Widening is
// exact, so the bits are those of the split conversion. ZVU_WIDEN(W, x) is
// the same as a value (a statement expression: vectors passed by value would
// change the calling convention between the paths). Clang converts in one
// instruction by itself, and checks the operands of an instruction written
// out against the target of the template rather than of the path, so it
// takes the compiler's conversion.
#if defined(__x86_64__) && !defined(__clang__)
#define ZVU_VECTOR_ASM 1
#else
#define ZVU_VECTOR_ASM 0
#endif
#if ZVU_VECTOR_ASM
template <int W>
ZVU_ALWAYS_INLINE void ZVU_Widen(Lanes<W>& out, const FloatLanes<W>& x) {
    if constexpr (W == 8) {
        asm("vcvtps2pd %1, %0" : "=v"(out) : "v"(x));
    } else {
        asm("vcvtps2pd %1, %0" : "=x"(out) : "x"(x));
    }
}
template <int W>
ZVU_ALWAYS_INLINE void ZVU_Widen(Lanes<W>& out, const typename LaneVector<W>::ints& x) {
    if constexpr (W == 8) {
        asm("vcvtdq2pd %1, %0" : "=v"(out) : "v"(x));
    } else {
        asm("vcvtdq2pd %1, %0" : "=x"(out) : "x"(x));
    }
}
#define ZVU_WIDEN(W, x)                   \
    ({                                    \
        Lanes<W> zvu_widened_;            \
        ZVU_Widen<W>(zvu_widened_, (x));  \
        zvu_widened_;                     \
    })
#else
#define ZVU_WIDEN(W, x) __builtin_convertvector((x), Lanes<W>)
#endif
