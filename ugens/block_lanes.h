// Batches whose units compute one after another, each a block at a time with
// the frames in vector lanes (W frames to a vector: 4 with AVX2, 8 with
// AVX-512): for the kinds whose frames do not depend on one another (each
// output frame from the same frame of the inputs), and for those whose
// serial part is cheap to compute for a whole block at once. A batch
// computes its units in the order it lists them, each exactly as it would
// alone, so that a unit that reads another member of its batch (before or
// after it, or itself) sees what it would see alone: such a batch may take
// any units of its kind that follow one another. What it saves is the
// per-unit cost of a pass (one visit and one call a unit).
//
// Everything here inlines into the path that uses it, built for that path's
// target.
#pragma once

#include <cstring>

#include "units/compute.h"
#include "ugens/lanes.h"
#include "units/batches.h"

// Frames h .. h + W - 1 of a block, and back; the double-precision lanes of
// a block's frames, and back, rounded to single precision (vectors are
// passed by reference or by macro: by value they would change the calling
// convention between the paths).
template <int W>
ZVU_ALWAYS_INLINE void ZVU_LoadFrames(FloatLanes<W>& lanes, const float* block, int h) {
    std::memcpy(&lanes, block + h, sizeof lanes);
}
template <int W>
ZVU_ALWAYS_INLINE void ZVU_StoreFrames(float* block, int h, const FloatLanes<W>& lanes) {
    std::memcpy(block + h, &lanes, sizeof lanes);
}
#define ZVU_NARROW(W, x) __builtin_convertvector((x), FloatLanes<W>)

// clip(x, lo, hi) in lanes, as ZVU_Clip takes it: below lo gives lo, above
// hi gives hi, not a number gives lo.
template <int W>
ZVU_ALWAYS_INLINE void ZVU_ClipLanes(Lanes<W>& out, const Lanes<W>& x, double lo, double hi) {
    const Lanes<W> high = x > ZVU_LANE_SPLAT(W, hi) ? ZVU_LANE_SPLAT(W, hi) : x;
    out = x >= ZVU_LANE_SPLAT(W, lo) ? high : ZVU_LANE_SPLAT(W, lo);
}

// One block of a frame-by-frame kind: Kind::Blocks(record, in, out) names
// its Kind::kInputs input and Kind::kOutputs output blocks, and
// Kind::Frames<W>(out, in) computes W frames of the outputs from the same
// frames of the inputs. All the inputs of W frames are read before their
// outputs are written, and no frame reads another frame's inputs, so an
// output that is also an input of the unit (one that reads itself) is read
// before it is written, frame by frame, as alone.
// ZVU_FramesOf computes the block from the blocks Kind::Blocks named.
template <typename Kind, int W>
ZVU_ALWAYS_INLINE void ZVU_FramesOf(const float* const* in, float* const* out) {
    for (int h = 0; h < ZORV_BLOCK; h += W) {
        FloatLanes<W> x[Kind::kInputs > 0 ? Kind::kInputs : 1];
        for (int j = 0; j < Kind::kInputs; ++j) ZVU_LoadFrames<W>(x[j], in[j], h);
        FloatLanes<W> y[Kind::kOutputs];
        Kind::template Frames<W>(y, x);
        for (int j = 0; j < Kind::kOutputs; ++j) ZVU_StoreFrames<W>(out[j], h, y[j]);
    }
}
template <typename Kind, int W>
ZVU_ALWAYS_INLINE void ZVU_FrameBlock(ZorvUnit* unit) {
    const float* in[Kind::kInputs > 0 ? Kind::kInputs : 1];
    float* out[Kind::kOutputs];
    Kind::Blocks(reinterpret_cast<typename Kind::Record*>(unit), in, out);
    ZVU_FramesOf<Kind, W>(in, out);
}

// The batch: Count units, each by Kind::Block<W> (ZVU_FrameBlock for the
// frame-by-frame kinds), in the batch's order.
template <typename Kind, int W, int Count>
ZVU_ALWAYS_INLINE void ZVU_BlockBatch(ZorvUnit* const* units) {
    for (int k = 0; k < Count; ++k) Kind::template Block<W>(units[k]);
}

// A batch computed unit after unit reads nothing too early, whatever its
// units read.
inline bool ZVU_ReadsNothingEarly(ZorvUnit*, ZorvUnit* const*, int) { return false; }

// Units a batch of them computes: at least 8 that follow one another, or 16.
constexpr int ZVU_BLOCK_BATCH = 8;
