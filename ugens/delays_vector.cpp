// The variable delay in lanes: the units of a batch (units/batches.h), one
// unit per lane, on the AVX2 and AVX-512 paths, frame after frame. Each lane
// makes the operations of its unit's one-unit compute (ugens/delays.cpp) in
// the same order: the delay in frames, held within 1..n-1 (compared in
// double precision, where the single values and the line's length as a
// single value compare as they do in single precision), its whole part by
// the rounding of ZVU_FloorIndexNear, the two neighbouring taps read in one
// load a lane from each unit's own line and interpolated. The delay times
// are taken as columns and the outputs stored as rows by transposes, not a
// lane at a time. Each unit's frame
// reads its line after its last frame wrote it and before its own write, as
// alone; where no frame of the batch reads what the block writes, the
// blocks are written into the lines after all the reads. Every input is
// read before any output is written, so a unit that reads a later member
// sees its last block; a unit that delays its own output writes each output
// frame into its line, as alone.
#include <cstdint>
#include <cstring>

#include "units/compute.h"
#include "core/front.h"
#include "ugens/bandlimited_lanes.h"
#include "ugens/delays.h"
#include "ugens/families.h"
#include "ugens/kind.h"
#include "ugens/lanes.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"

namespace {

#if defined(__x86_64__)

constexpr int kFrames = ZORV_BLOCK;

// The delays of a batch's frames, from the delay times alone: d in frames,
// held within 1..n-1, and the whole part j = floor(d) + 1 of each frame; and
// the nearest j of the block.
template <int W, int G>
struct VariableDelays {
    Lanes<W> d[kFrames][G];
    IntLanes<W> j[kFrames][G];
    IntLanes<W> nearest[G];
};

template <int W, int G>
ZVU_ALWAYS_INLINE void ComputeDelays(VariableDelays<W, G>& out, const FloatLanes<W> (*seconds)[kFrames],
                                     const IntLanes<W>* length) {
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52, as ZVU_FloorIndexNear
    const double rate = gZorvFront.zvf_FrameRate;
    Lanes<W> longest[G];  // n - 1, exact
    Lanes<W> lengthAsSingle[G];
    for (int g = 0; g < G; ++g) {
        longest[g] = __builtin_convertvector(length[g] - 1, Lanes<W>);
        lengthAsSingle[g] = ZVU_WIDE(W, __builtin_convertvector(length[g], FloatLanes<W>));
    }
    for (int i = 0; i < kFrames; ++i) {
        for (int g = 0; g < G; ++g) {
            const Lanes<W> asked = ZVU_WIDE(W, ZVU_ROUNDED(W, rate * ZVU_WIDE(W, seconds[g][i])));
            const Lanes<W> atLeastOne = asked >= 1.0 ? asked : ZVU_LANE_SPLAT(W, 1.0);
            const Lanes<W> d = asked >= lengthAsSingle[g] ? longest[g] : atLeastOne;
            const Lanes<W> whole = (d - 0.5 + kShift) - kShift;
            const IntLanes<W> j = __builtin_convertvector(whole, IntLanes<W>) + 1;
            out.d[i][g] = d;
            out.j[i][g] = j;
            out.nearest[g] = i == 0 ? j : (j < out.nearest[g] ? j : out.nearest[g]);
        }
    }
}

// One frame's read of each lane: the taps older (slot p) and newer (p + 1)
// interpolated at f = j - d.
template <int W>
ZVU_ALWAYS_INLINE void ReadTaps(FloatLanes<W>& out, float* const* buffer, const IntLanes<W>& p, const Lanes<W>& d,
                                const IntLanes<W>& j) {
    const Lanes<W> f = __builtin_convertvector(j, Lanes<W>) - d;
    LongLanes<W> taps;
    ZVU_GatherPairs<W>(taps, buffer, p);
    FloatLanes<W> olderSingle;
    FloatLanes<W> newerSingle;
    ZVU_SplitPairs<W>(olderSingle, newerSingle, taps);
    const Lanes<W> older = ZVU_WIDE(W, olderSingle);
    const Lanes<W> newer = ZVU_WIDE(W, newerSingle);
    out = ZVU_ROUNDED(W, older + (newer - older) * f);
}

template <int W, int G>
ZVU_ALWAYS_INLINE void VariableLanes(ZorvUnit* const* units) {
    constexpr int N = W * G;
    float input[N][kFrames];
    bool ownInput[N];
    float* buffer[N];
    float* output[N];
    const float* times[N];
    for (int u = 0; u < N; ++u) {
        auto* self = reinterpret_cast<DelayVariableUnit*>(units[u]);
        const float* in = ZVU_Block(self->input);
        output[u] = self->output.zvo_Values;
        ownInput[u] = in == output[u];
        std::memcpy(input[u], in, sizeof input[u]);
        times[u] = ZVU_Block(self->delayTime);
        buffer[u] = self->line.buffer;
    }
    // The delay times as columns (frame i of lane l in lane l of column i),
    // read with the inputs before any output is written; the outputs are
    // gathered in columns too and stored as rows at the end.
    FloatLanes<W> seconds[G][kFrames];
    for (int g = 0; g < G; ++g) LoadColumns<W>(seconds[g], times + g * W);
    IntLanes<W> length[G];
    IntLanes<W> index[G];
    for (int g = 0; g < G; ++g) {
        ZVU_SetLanes<W>(length[g], [&](int l) {
            return reinterpret_cast<DelayVariableUnit*>(units[g * W + l])->line.length;
        });
        ZVU_SetLanes<W>(index[g], [&](int l) {
            return reinterpret_cast<DelayVariableUnit*>(units[g * W + l])->line.index;
        });
    }
    VariableDelays<W, G> delays;
    ComputeDelays<W, G>(delays, seconds, length);
    // Where every frame reads slots more than a block behind its write and
    // no unit's writes wrap in this block, no read sees a write of the
    // block: all the taps are read, then each unit's block is written into
    // its line at once. Otherwise frame after frame, each read before its
    // write.
    bool apart = true;
    for (int g = 0; g < G; ++g) {
        ZVU_ForLanes<W>([&](int l) {
            apart = apart && delays.nearest[g][l] > kFrames && length[g][l] - index[g][l] >= kFrames;
        });
    }
    FloatLanes<W> out[G][kFrames];
    if (apart) {
        for (int i = 0; i < kFrames; ++i) {
            for (int g = 0; g < G; ++g) {
                IntLanes<W> p = index[g] + i - delays.j[i][g];
                p = p < 0 ? p + length[g] : p;
                ReadTaps<W>(out[g][i], buffer + g * W, p, delays.d[i][g], delays.j[i][g]);
            }
        }
        for (int g = 0; g < G; ++g) StoreColumns<W>(output + g * W, out[g]);
        for (int u = 0; u < N; ++u) {
            const int32_t at = index[u / W][u % W];
            const float* block = ownInput[u] ? output[u] : input[u];
            std::memcpy(buffer[u] + at, block, sizeof input[u]);
            if (at == 0) buffer[u][length[u / W][u % W]] = block[0];
        }
        for (int g = 0; g < G; ++g) {
            index[g] += kFrames;
            index[g] = index[g] >= length[g] ? 0 : index[g];
        }
    } else {
        for (int i = 0; i < kFrames; ++i) {
            for (int g = 0; g < G; ++g) {
                IntLanes<W> p = index[g] - delays.j[i][g];
                p = p < 0 ? p + length[g] : p;
                ReadTaps<W>(out[g][i], buffer + g * W, p, delays.d[i][g], delays.j[i][g]);
                ZVU_ForLanes<W>([&](int l) {
                    const int u = g * W + l;
                    const float value = ownInput[u] ? out[g][i][l] : input[u][i];
                    buffer[u][index[g][l]] = value;
                    if (index[g][l] == 0) buffer[u][length[g][l]] = value;
                });
                index[g] += 1;
                index[g] = index[g] >= length[g] ? 0 : index[g];
            }
        }
        for (int g = 0; g < G; ++g) StoreColumns<W>(output + g * W, out[g]);
    }
    for (int u = 0; u < N; ++u) {
        reinterpret_cast<DelayVariableUnit*>(units[u])->line.index = index[u / W][u % W];
    }
}

constexpr int kAvx2Width = 4;
constexpr int kAvx512Width = 8;

__attribute__((target("avx2"))) void VariableAvx2Lanes(ZorvUnit* const* units) {
    VariableLanes<kAvx2Width, 1>(units);
}
__attribute__((target("avx2"))) void VariableAvx2Pairs(ZorvUnit* const* units) {
    VariableLanes<kAvx2Width, 2>(units);
}
__attribute__((target("avx512f"))) void VariableAvx512Lanes(ZorvUnit* const* units) {
    VariableLanes<kAvx512Width, 1>(units);
}
__attribute__((target("avx512f"))) void VariableAvx512Pairs(ZorvUnit* const* units) {
    VariableLanes<kAvx512Width, 2>(units);
}
ZVU_LaneKind VariableAvx2Run() {
    return ZVU_BatchKind<kAvx2Width>(nullptr, nullptr, VariableAvx2Lanes, VariableAvx2Pairs);
}
ZVU_LaneKind VariableAvx512Run() {
    return ZVU_BatchKind<kAvx512Width>(nullptr, nullptr, VariableAvx512Lanes, VariableAvx512Pairs);
}
#endif

}  // namespace

void ZVU_SelectDelayBatches(ZVU_SimdPath path) {
    gZorvCompute.laneKinds[ZVU_LANE_DELAY_FIXED] = ZVU_DelayFixedBatchesFor(path);
    const ZorvComputeFunction single = gZorvClassDelayVariable.zvc_Compute;
#if defined(__x86_64__)
    gZorvCompute.laneKinds[ZVU_LANE_DELAY_VARIABLE] =
        ZVU_LanesOnVectorPaths(path, single, &VariableAvx2Run, &VariableAvx512Run);
#else
    gZorvCompute.laneKinds[ZVU_LANE_DELAY_VARIABLE] = ZVU_LanesOnVectorPaths(path, single, nullptr, nullptr);
#endif
}
