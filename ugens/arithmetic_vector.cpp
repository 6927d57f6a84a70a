// The arithmetic, mixing, bus reader and line input kinds in batches
// (ugens/block_lanes.h): units of one kind that follow one another compute
// by one call, unit after unit, each block's frames in vector lanes. Each
// frame makes the operations of the one-unit compute (ugens/arithmetic.cpp)
// in its order: single-precision inputs widened, every intermediate result
// in double precision, each output rounded to single precision when stored.
#include "units/compute.h"
#include "ugens/arithmetic_units.h"
#include "ugens/block_lanes.h"
#include "ugens/families.h"
#include "ugens/vector_computes.h"
#include "units/lane_states.h"

namespace {

// ---- What each kind reads and writes ------------------------------------------

struct BinaryBlocks {
    using Record = BinaryMathUnit;
    static constexpr int kInputs = 2;
    static constexpr int kOutputs = 1;
    ZVU_ALWAYS_INLINE static void Blocks(Record* self, const float** in, float** out) {
        in[0] = ZVU_Block(self->inputA);
        in[1] = ZVU_Block(self->inputB);
        out[0] = self->output.zvo_Values;
    }
};

struct TernaryBlocks {
    using Record = MultiplyAddUnit;
    static constexpr int kInputs = 3;
    static constexpr int kOutputs = 1;
    ZVU_ALWAYS_INLINE static void Blocks(Record* self, const float** in, float** out) {
        in[0] = ZVU_Block(self->inputA);
        in[1] = ZVU_Block(self->inputB);
        in[2] = ZVU_Block(self->inputC);
        out[0] = self->output.zvo_Values;
    }
};

// A unit's block from the blocks Kind::Blocks named: by ZVU_FramesOf,
// unless the kind computes its blocks itself.
template <typename Kind>
struct FrameKind : Kind {
    template <int W>
    ZVU_ALWAYS_INLINE static void BlockOf(const float* const* in, float* const* out) {
        if constexpr (requires { Kind::template BlockOf<W>(in, out); }) {
            Kind::template BlockOf<W>(in, out);
        } else {
            ZVU_FramesOf<Kind, W>(in, out);
        }
    }
};

#define ZVU_WIDE(x) ZVU_WIDEN(W, x)
#define ZVU_SPLAT(x) ZVU_LANE_SPLAT(W, x)

// ---- Two operands, and multiply and add ----------------------------------------

struct Add : BinaryBlocks {
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        y[0] = ZVU_NARROW(W, ZVU_WIDE(x[0]) + ZVU_WIDE(x[1]));
    }
};
struct AddUnsigned : BinaryBlocks {
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        Lanes<W> sum;
        ZVU_ClipLanes<W>(sum, ZVU_WIDE(x[0]) + ZVU_WIDE(x[1]), 0.0, 2.0);
        y[0] = ZVU_NARROW(W, sum);
    }
};
struct Subtract : BinaryBlocks {
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        y[0] = ZVU_NARROW(W, ZVU_WIDE(x[0]) - ZVU_WIDE(x[1]));
    }
};
struct Multiply : BinaryBlocks {
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        y[0] = ZVU_NARROW(W, ZVU_WIDE(x[0]) * ZVU_WIDE(x[1]));
    }
};
struct MultiplyUnsigned : BinaryBlocks {
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        Lanes<W> product;
        ZVU_ClipLanes<W>(product, ZVU_WIDE(x[0]) * ZVU_WIDE(x[1]), 0.0, 2.0);
        y[0] = ZVU_NARROW(W, product);
    }
};
// A divisor of +0, -0 or not a number is replaced by the single 1e-7. The
// test and the choice are made on the single-precision divisors (widening
// keeps a zero a zero and not a number not a number), where they are whole
// vector operations on every path; on the widened ones, AVX-512F alone
// would take them apart lane by lane.
struct Divide : BinaryBlocks {
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        const FloatLanes<W> b = x[1];
        const FloatLanes<W> smallest = FloatLanes<W>{} + 1e-7f;
        const FloatLanes<W> divisor = (b == FloatLanes<W>{}) | (b != b) ? smallest : b;
        y[0] = ZVU_NARROW(W, ZVU_WIDE(x[0]) / ZVU_WIDE(divisor));
    }
};
// Equal operands give B.
struct Maximum : BinaryBlocks {
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        const Lanes<W> a = ZVU_WIDE(x[0]);
        const Lanes<W> b = ZVU_WIDE(x[1]);
        y[0] = ZVU_NARROW(W, a > b ? a : b);
    }
};
struct Minimum : BinaryBlocks {
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        const Lanes<W> a = ZVU_WIDE(x[0]);
        const Lanes<W> b = ZVU_WIDE(x[1]);
        y[0] = ZVU_NARROW(W, a < b ? a : b);
    }
};
struct Compare : BinaryBlocks {
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        y[0] = ZVU_NARROW(W, ZVU_WIDE(x[0]) > ZVU_WIDE(x[1]) ? ZVU_SPLAT(1.0) : ZVU_SPLAT(0.0));
    }
};
struct MultiplyAdd : TernaryBlocks {
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        y[0] = ZVU_NARROW(W, ZVU_WIDE(x[0]) * ZVU_WIDE(x[1]) + ZVU_WIDE(x[2]));
    }
};
struct MultiplyAddUnsigned : TernaryBlocks {
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        Lanes<W> sum;
        ZVU_ClipLanes<W>(sum, ZVU_WIDE(x[0]) * ZVU_WIDE(x[1]) + ZVU_WIDE(x[2]), 0.0, 2.0);
        y[0] = ZVU_NARROW(W, sum);
    }
};

// ---- Select: B where Select > 0, else A (single precision throughout) -----------

struct Select {
    using Record = SelectUnit;
    static constexpr int kInputs = 3;
    static constexpr int kOutputs = 1;
    ZVU_ALWAYS_INLINE static void Blocks(Record* self, const float** in, float** out) {
        in[0] = ZVU_Block(self->inputA);
        in[1] = ZVU_Block(self->inputB);
        in[2] = ZVU_Block(self->select);
        out[0] = self->output.zvo_Values;
    }
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        y[0] = x[2] > FloatLanes<W>{} ? x[1] : x[0];
    }
};

// ---- Crossfades and pans: a position p as the weight 0.5 p + 0.5 -----------------

#define ZVU_POSITION_WEIGHT(p) (0.5 * ZVU_WIDEN(W, p) + 0.5)
// a * in1 + (1 - a) * in0
#define ZVU_CROSS_FADE(a, in0, in1) ((a) * (in1) + (1.0 - (a)) * (in0))

struct CrossFade {
    using Record = CrossFadeUnit;
    static constexpr int kInputs = 3;
    static constexpr int kOutputs = 1;
    ZVU_ALWAYS_INLINE static void Blocks(Record* self, const float** in, float** out) {
        in[0] = ZVU_Block(self->input[0]);
        in[1] = ZVU_Block(self->input[1]);
        in[2] = ZVU_Block(self->fade);
        out[0] = self->output.zvo_Values;
    }
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        const Lanes<W> a = ZVU_POSITION_WEIGHT(x[2]);
        y[0] = ZVU_NARROW(W, ZVU_CROSS_FADE(a, ZVU_WIDE(x[0]), ZVU_WIDE(x[1])));
    }
};

struct CrossFade2D {
    using Record = CrossFade2DUnit;
    static constexpr int kInputs = 6;
    static constexpr int kOutputs = 1;
    ZVU_ALWAYS_INLINE static void Blocks(Record* self, const float** in, float** out) {
        for (int j = 0; j < 4; ++j) in[j] = ZVU_Block(self->input[j]);
        in[4] = ZVU_Block(self->fade[0]);
        in[5] = ZVU_Block(self->fade[1]);
        out[0] = self->output.zvo_Values;
    }
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        const Lanes<W> a = ZVU_POSITION_WEIGHT(x[4]);
        const Lanes<W> b = ZVU_POSITION_WEIGHT(x[5]);
        const Lanes<W> top = ZVU_CROSS_FADE(a, ZVU_WIDE(x[0]), ZVU_WIDE(x[1]));
        const Lanes<W> bottom = ZVU_CROSS_FADE(a, ZVU_WIDE(x[3]), ZVU_WIDE(x[2]));
        y[0] = ZVU_NARROW(W, b * top + (1.0 - b) * bottom);
    }
};

// The right part multiplies the input as read after the left part is
// stored, as the one-unit compute reads it: an input connected to the
// unit's own left part then reads the new left frame.
struct Pan {
    using Record = PanUnit;
    static constexpr int kInputs = 2;
    static constexpr int kOutputs = 2;
    ZVU_ALWAYS_INLINE static void Blocks(Record* self, const float** in, float** out) {
        in[0] = ZVU_Block(self->input);
        in[1] = ZVU_Block(self->pan);
        out[0] = self->output[0].zvo_Values;
        out[1] = self->output[1].zvo_Values;
    }
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x, bool readsLeft) {
        const Lanes<W> a = ZVU_POSITION_WEIGHT(x[1]);
        y[0] = ZVU_NARROW(W, (1.0 - a) * ZVU_WIDE(x[0]));
        y[1] = ZVU_NARROW(W, a * ZVU_WIDE(readsLeft ? y[0] : x[0]));
    }
    template <int W>
    ZVU_ALWAYS_INLINE static void BlockOf(const float* const* in, float* const* out) {
        const bool readsLeft = in[0] == out[0];
        for (int h = 0; h < ZORV_BLOCK; h += W) {
            FloatLanes<W> x[kInputs], y[kOutputs];
            for (int j = 0; j < kInputs; ++j) ZVU_LoadFrames<W>(x[j], in[j], h);
            Frames<W>(y, x, readsLeft);
            for (int j = 0; j < kOutputs; ++j) ZVU_StoreFrames<W>(out[j], h, y[j]);
        }
    }
};

struct PanGains {
    using Record = PanGainsUnit;
    static constexpr int kInputs = 1;
    static constexpr int kOutputs = 2;
    ZVU_ALWAYS_INLINE static void Blocks(Record* self, const float** in, float** out) {
        in[0] = ZVU_Block(self->pan);
        out[0] = self->output[0].zvo_Values;
        out[1] = self->output[1].zvo_Values;
    }
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        const Lanes<W> a = ZVU_POSITION_WEIGHT(x[0]);
        y[0] = ZVU_NARROW(W, 1.0 - a);
        y[1] = ZVU_NARROW(W, a);
    }
};

// ---- The bus reader: its accumulator times the amplitude, then cleared ----------

struct BusReader {
    using Record = BusReaderUnit;
    static constexpr int kInputs = 2;
    static constexpr int kOutputs = 2;
    ZVU_ALWAYS_INLINE static void Blocks(Record* self, const float** in, float** out) {
        in[0] = self->busIn.zvb_Sum;
        in[1] = ZVU_Block(self->amplitude);
        out[0] = self->output.zvo_Values;
        out[1] = self->busIn.zvb_Sum;
    }
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        y[0] = ZVU_NARROW(W, ZVU_WIDE(x[0]) * ZVU_WIDE(x[1]));
        y[1] = FloatLanes<W>{};
    }
};

// ---- The line input: the current block of both channels, copied --------------------

struct LineIn {
    using Record = LineInUnit;
    static constexpr bool kBlocksMove = true;  // the line input's current block
    static constexpr int kInputs = 2;
    static constexpr int kOutputs = 2;
    ZVU_ALWAYS_INLINE static void Blocks(Record* self, const float** in, float** out) {
        in[0] = gZorvCompute.inputLeftBlock;
        in[1] = gZorvCompute.inputRightBlock;
        out[0] = self->output[0].zvo_Values;
        out[1] = self->output[1].zvo_Values;
    }
    template <int W>
    ZVU_ALWAYS_INLINE static void Frames(FloatLanes<W>* y, const FloatLanes<W>* x) {
        y[0] = x[0];
        y[1] = x[1];
    }
};

#undef ZVU_WIDE
#undef ZVU_SPLAT
#undef ZVU_POSITION_WEIGHT
#undef ZVU_CROSS_FADE

// ---- One set of batches per path -----------------------------------------------------

// The batch of a kind registered at gZorvCompute.laneKinds[Index], on a path
// with W frames to a vector: 8 units, or 16 where as many follow.
template <int Index, typename Kind, void (*Lanes)(ZorvUnit* const*), void (*Pairs)(ZorvUnit* const*)>
ZVU_LaneKind BatchRun() {
    return ZVU_BatchKind<ZVU_BLOCK_BATCH>(nullptr, nullptr, Lanes, Pairs);
}

#if defined(__x86_64__)
// What a batch keeps from block to block (units/lane_states.h): the blocks
// each unit reads and writes, which change only with the plan (not those of
// a kind whose blocks move on every block).
template <typename Kind, int Count>
struct BlocksKept {
    const float* in[Count][Kind::kInputs > 0 ? Kind::kInputs : 1];
    float* out[Count][Kind::kOutputs];
};

template <typename Kind>
constexpr bool BlocksMove() {
    if constexpr (requires { Kind::kBlocksMove; }) {
        return Kind::kBlocksMove;
    } else {
        return false;
    }
}

// The batch: its units in its order, each block from the blocks it reads
// and writes, as kept (or gathered from the records, and kept).
template <typename Kind, int W, int Count>
ZVU_ALWAYS_INLINE void FrameBatch(ZorvUnit* const* units) {
    using Kept = BlocksKept<Kind, Count>;
    const Kept* kept = BlocksMove<Kind>() ? nullptr : ZVU_KeptLanes<Kept>(units[0]);
    Kept gathered;
    if (kept == nullptr) {
        Kept* keep = BlocksMove<Kind>() ? nullptr : ZVU_KeepLanes<Kept>(units[0]);
        Kept& blocks = keep != nullptr ? *keep : gathered;
        for (int k = 0; k < Count; ++k) {
            Kind::Blocks(reinterpret_cast<typename Kind::Record*>(units[k]), blocks.in[k], blocks.out[k]);
        }
        kept = &blocks;
    }
    for (int k = 0; k < Count; ++k) {
        // Copied once: a store to a block could, for all the compiler
        // knows, change the kept pointers, which it would then load again
        // for every vector. Seven pointers (the 2-D crossfade's) no longer
        // stay in registers: those are left where they are kept.
        if constexpr (Kind::kInputs + Kind::kOutputs > 4) {
            FrameKind<Kind>::template BlockOf<W>(kept->in[k], kept->out[k]);
            continue;
        }
        const float* in[Kind::kInputs > 0 ? Kind::kInputs : 1];
        float* out[Kind::kOutputs];
        for (int j = 0; j < Kind::kInputs; ++j) in[j] = kept->in[k][j];
        for (int j = 0; j < Kind::kOutputs; ++j) out[j] = kept->out[k][j];
        FrameKind<Kind>::template BlockOf<W>(in, out);
    }
}

template <typename Kind, int Count>
__attribute__((target("avx2"))) void Avx2Batch(ZorvUnit* const* units) {
    FrameBatch<Kind, 4, Count>(units);
}
template <typename Kind, int Count>
__attribute__((target("avx512f"))) void Avx512Batch(ZorvUnit* const* units) {
    FrameBatch<Kind, 8, Count>(units);
}

template <int Index, typename Kind>
void SelectLanes(ZVU_SimdPath path, const ZorvUnitClass& cls) {
    constexpr int kUnits = ZVU_BLOCK_BATCH;
    gZorvCompute.laneKinds[Index] = ZVU_LanesOnVectorPaths(
        path, cls.zvc_Compute, &BatchRun<Index, Kind, Avx2Batch<Kind, kUnits>, Avx2Batch<Kind, 2 * kUnits>>,
        &BatchRun<Index, Kind, Avx512Batch<Kind, kUnits>, Avx512Batch<Kind, 2 * kUnits>>);
}
#else
template <int Index, typename Kind>
void SelectLanes(ZVU_SimdPath path, const ZorvUnitClass& cls) {
    gZorvCompute.laneKinds[Index] = ZVU_LanesOnVectorPaths(path, cls.zvc_Compute, nullptr, nullptr);
}
#endif

}  // namespace

void ZVU_SelectArithmeticLanes(ZVU_SimdPath path) {
    SelectLanes<ZVU_LANE_MATH_ADD, Add>(path, gZorvClassMathAdd);
    SelectLanes<ZVU_LANE_MATH_ADD_UNSIGNED, AddUnsigned>(path, gZorvClassMathAddUnsigned);
    SelectLanes<ZVU_LANE_MATH_SUBTRACT, Subtract>(path, gZorvClassMathSubtract);
    SelectLanes<ZVU_LANE_MATH_MULTIPLY, Multiply>(path, gZorvClassMathMultiply);
    SelectLanes<ZVU_LANE_MATH_MULTIPLY_UNSIGNED, MultiplyUnsigned>(path, gZorvClassMathMultiplyUnsigned);
    SelectLanes<ZVU_LANE_MATH_MULTIPLY_ADD, MultiplyAdd>(path, gZorvClassMathMultiplyAdd);
    SelectLanes<ZVU_LANE_MATH_MULTIPLY_ADD_UNSIGNED, MultiplyAddUnsigned>(path, gZorvClassMathMultiplyAddUnsigned);
    SelectLanes<ZVU_LANE_MATH_DIVIDE, Divide>(path, gZorvClassMathDivide);
    SelectLanes<ZVU_LANE_MATH_MAXIMUM, Maximum>(path, gZorvClassMathMaximum);
    SelectLanes<ZVU_LANE_MATH_MINIMUM, Minimum>(path, gZorvClassMathMinimum);
    SelectLanes<ZVU_LANE_MATH_COMPARE, Compare>(path, gZorvClassMathCompare);
    SelectLanes<ZVU_LANE_MATH_SELECT, Select>(path, gZorvClassMathSelect);
    SelectLanes<ZVU_LANE_CROSS_FADE, CrossFade>(path, gZorvClassMixCrossFade);
    SelectLanes<ZVU_LANE_CROSS_FADE_2D, CrossFade2D>(path, gZorvClassMixCrossFade2D);
    SelectLanes<ZVU_LANE_PAN, Pan>(path, gZorvClassMixPan);
    SelectLanes<ZVU_LANE_PAN_GAINS, PanGains>(path, gZorvClassMixPanGains);
    SelectLanes<ZVU_LANE_BUS_READER, BusReader>(path, gZorvClassBusReader);
    SelectLanes<ZVU_LANE_LINE_IN, LineIn>(path, gZorvClassLineIn);
}
