// Biquads in vector lanes: W filters of a batch (units/batches.h), one per
// lane, frame by frame. Each lane makes its filter's operations in its
// order: y = 2 (a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2), summed left to right
// in double precision, the output history carried in double precision
// through the block and stored in single precision, and the restart from
// rest of a state that is not finite after the block.
#include "ugens/biquad.h"
#include "ugens/kind.h"
#include "ugens/lanes.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"

namespace {

template <int W>
ZVU_ALWAYS_INLINE void BiquadLanes(ZorvUnit* const* units) {
    const float* input[W];
    float* output[W];
    Lanes<W> a0, a1, a2, b1, b2, y1, y2;
    FloatLanes<W> x1, x2;
    for (int j = 0; j < W; ++j) {
        auto* self = reinterpret_cast<FilterBiquadUnit*>(units[j]);
        input[j] = ZVU_Block(self->input);
        output[j] = self->output.zvo_Values;
        a0[j] = self->a0.zvv_Value;
        a1[j] = self->a1.zvv_Value;
        a2[j] = self->a2.zvv_Value;
        b1[j] = self->b1.zvv_Value;
        b2[j] = self->b2.zvv_Value;
        x1[j] = self->x1;
        x2[j] = self->x2;
        y1[j] = self->y1;
        y2[j] = self->y2;
    }
    FloatLanes<W> in[ZORV_BLOCK];
    LoadColumns<W>(in, input);
    FloatLanes<W> out[ZORV_BLOCK];
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const FloatLanes<W> x = in[i];
        const Lanes<W> y = 2.0 * (a0 * __builtin_convertvector(x, Lanes<W>) + a1 * __builtin_convertvector(x1, Lanes<W>) +
                                  a2 * __builtin_convertvector(x2, Lanes<W>) - b1 * y1 - b2 * y2);
        out[i] = __builtin_convertvector(y, FloatLanes<W>);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
    StoreColumns<W>(output, out);
    for (int j = 0; j < W; ++j) {
        auto* self = reinterpret_cast<FilterBiquadUnit*>(units[j]);
        self->x1 = x1[j];
        self->x2 = x2[j];
        self->y1 = static_cast<float>(y1[j]);
        self->y2 = static_cast<float>(y2[j]);
        ZVU_RestIfNotFinite(self->x1, self->x2, self->y1, self->y2);
    }
}

ZVU_ALWAYS_INLINE bool BiquadReadsEarlier(ZorvUnit* unit, ZorvUnit* const* units, int count) {
    return ZVU_ReadsOutputOf<FilterBiquadUnit>(reinterpret_cast<FilterBiquadUnit*>(unit)->input, units, count);
}

ZorvComputeFunction BiquadSingle() { return gZorvBack.laneKinds[ZVU_LANE_BIQUAD].single; }

constexpr int kAvx2Width = 4;
constexpr int kAvx512Width = 8;

#if defined(__x86_64__)
__attribute__((target("avx2"))) void BiquadAvx2Lanes(ZorvUnit* const* units) { BiquadLanes<kAvx2Width>(units); }
__attribute__((target("avx512f"))) void BiquadAvx512Lanes(ZorvUnit* const* units) {
    BiquadLanes<kAvx512Width>(units);
}
ZorvNode* BiquadAvx2Run(ZorvNode* n, ZorvNode* head) {
    return ZVU_RunBatch<kAvx2Width>(n, head, BiquadSingle(), BiquadReadsEarlier, BiquadAvx2Lanes);
}
ZorvNode* BiquadAvx512Run(ZorvNode* n, ZorvNode* head) {
    return ZVU_RunBatch<kAvx512Width>(n, head, BiquadSingle(), BiquadReadsEarlier, BiquadAvx512Lanes);
}
#endif
}  // namespace

ZVU_LaneKind ZVU_FilterBiquadLanesFor(ZVU_SimdPath path, ZorvComputeFunction single) {
    switch (path) {
#if defined(__x86_64__)
    case ZVU_SIMD_AVX2: return ZVU_LaneKind{single, &BiquadAvx2Run};
    case ZVU_SIMD_AVX512: return ZVU_LaneKind{single, &BiquadAvx512Run};
#endif
    default: return ZVU_LaneKind{single, nullptr};
    }
}
