// Arithmetic, mixing, bus and line units. None of them keeps state between
// blocks: each combines frame i of its input blocks into frame i of its
// outputs. Inputs are single precision, every intermediate result is double
// precision, and each output frame is rounded to single precision when it is
// stored.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "units/compute.h"
#include "ugens/arithmetic_units.h"
#include "ugens/sum_units.h"
#include "ugens/families.h"
#include "ugens/kind.h"
#include "ugens/vector_computes.h"
#include "zorv.h"

namespace {

// A divisor of +0, -0 or NaN is replaced by this single-precision value.
constexpr float kSmallestDivisor = 1e-7f;

// A Fade or Pan position p (-1..+1, extrapolating beyond) as a weight 0..1.
double PositionWeight(float p) { return 0.5 * p + 0.5; }

// ---- Two operands ---------------------------------------------------------------

using BinaryFrame = double (*)(double a, double b);

// One instance exists per operation. Frame is a template argument, so the operation is fixed at
// compile time, and each instance still has the plain ZorvUnit signature that a class needs for
// its compute function.
template <BinaryFrame Frame>
void ComputeBinary(ZorvUnit* unit) {
    // The cast is valid only for a unit created from a class laid out as BinaryMathUnit.
    // BinaryClass keeps the two together by naming that record for the size, the port offsets and
    // this function.
    auto* self = reinterpret_cast<BinaryMathUnit*>(unit);
    const float* a = ZVU_Block(self->inputA);
    const float* b = ZVU_Block(self->inputB);
    float* out = self->output.zvo_Values;
    // The operands widen to double at the call, so an intermediate such as 3e38 + 3e38, too large
    // for a float, is still finite inside Frame. Single precision returns only at the store.
    for (int i = 0; i < ZORV_BLOCK; ++i) out[i] = ZVU_Store(Frame(a[i], b[i]));
}

double AddFrame(double a, double b) { return a + b; }
// The sum is limited to the range 0..2: 1.5 + 1.0 gives 2.0 instead of 2.5, and 0.25 + -0.5 gives
// 0.0.
double AddUnsignedFrame(double a, double b) { return ZVU_Clip(a + b, 0.0, 2.0); }
double SubtractFrame(double a, double b) { return a - b; }
double MultiplyFrame(double a, double b) { return a * b; }
// The limit applies to the finished product, so 1.5 * 1.5 = 2.25 is stored as 2.0, and operands of
// opposite sign give 0.0.
double MultiplyUnsignedFrame(double a, double b) { return ZVU_Clip(a * b, 0.0, 2.0); }

// Dividing by zero gives a large finite value for ordinary operands: 1 / 0 becomes about 1e7. The
// sign of the zero is lost, so 1 / -0 is also about +1e7. Only exact zeros and NaN are replaced; a
// tiny divisor such as -1e-9 is used as it is and gives about -1e9. A NaN in A still comes
// through.
double DivideFrame(double a, double b) {
    // The comparison catches both zeros, since -0.0 == 0.0 holds. NaN compares unequal to
    // everything, itself included, and so needs its own test.
    const bool unsafe = b == 0.0 || std::isnan(b);
    // The constant widens from float, so the divisor is the single-precision neighbour of 1e-7 and
    // not the closer double. Writing a double literal here would change the last bits of the
    // quotient.
    return a / (unsafe ? static_cast<double>(kSmallestDivisor) : b);
}

// Equal operands give B, so the sign of a zero comes from B.
double MaximumFrame(double a, double b) { return a > b ? a : b; }
// Operand order matters for more than zeros: a comparison with NaN is false, so B is returned. A
// NaN in A is therefore dropped, while a NaN in B is passed on. MaximumFrame behaves the same way.
double MinimumFrame(double a, double b) { return a < b ? a : b; }
// The comparison is strict: equal operands give 0.0, and so does a NaN on either side.
double CompareFrame(double a, double b) { return a > b ? 1.0 : 0.0; }

// The two-operand kinds differ only in their signal types: both operands
// share one, the result has its own (an unsigned product is declared signed).
template <uint8_t Operands, uint8_t Result>
constexpr ZorvPortDesc kBinaryPorts[] = {
    ZVU_Port(ZORV_PORT_INPUT_A, ZV_PORT_INPUT, Operands, 1, offsetof(BinaryMathUnit, inputA)),
    ZVU_Port(ZORV_PORT_INPUT_B, ZV_PORT_INPUT, Operands, 1, offsetof(BinaryMathUnit, inputB)),
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, Result, 1, offsetof(BinaryMathUnit, output)),
};

// Result defaults to Operands, so one signal type describes all three ports unless a third
// argument is given. With no types named, all three ports are raw.
template <BinaryFrame Frame, uint8_t Operands = ZV_SIGNAL_RAW, uint8_t Result = Operands>
constexpr ZorvUnitClass BinaryClass(uint32_t typeId) {
    // The port table holds byte offsets into BinaryMathUnit and the compute function casts to it.
    // All three arguments must keep describing the same record, or the ports would point at the
    // wrong fields.
    return ZVU_Class<BinaryMathUnit>(typeId, kBinaryPorts<Operands, Result>, &ComputeBinary<Frame>);
}

// ---- Multiply and add: A * B + C ---------------------------------------------

using TernaryFrame = double (*)(double a, double b, double c);

template <TernaryFrame Frame>
void ComputeMultiplyAdd(ZorvUnit* unit) {
    // Both multiply-add classes use this record and differ only in Frame and port table, so a
    // change to the record's fields reaches both.
    auto* self = reinterpret_cast<MultiplyAddUnit*>(unit);
    const float* a = ZVU_Block(self->inputA);
    const float* b = ZVU_Block(self->inputB);
    const float* c = ZVU_Block(self->inputC);
    float* out = self->output.zvo_Values;
    // A product of two floats needs at most 48 significant bits and fits a double's 53 exactly.
    // Rounding therefore happens only in the addition and at the store, not between multiply and
    // add.
    for (int i = 0; i < ZORV_BLOCK; ++i) out[i] = ZVU_Store(Frame(a[i], b[i], c[i]));
}

double MultiplyAddFrame(double a, double b, double c) { return a * b + c; }
// Only the final sum is limited. With A = -1, B = 0.5 and C = 1 the result is 0.5; limiting the
// product first would turn -0.5 into 0 and give 1.0.
double MultiplyAddUnsignedFrame(double a, double b, double c) { return ZVU_Clip(a * b + c, 0.0, 2.0); }

const ZorvPortDesc kMathMultiplyAddPorts[] = {
    ZVU_Port(ZORV_PORT_INPUT_A, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(MultiplyAddUnit, inputA)),
    ZVU_Port(ZORV_PORT_INPUT_B, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(MultiplyAddUnit, inputB)),
    ZVU_Port(ZORV_PORT_INPUT_C, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(MultiplyAddUnit, inputC)),
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_RAW, 1, offsetof(MultiplyAddUnit, output)),
};

// Signed factors, an unsigned addend and an unsigned result.
const ZorvPortDesc kMathMultiplyAddUnsignedPorts[] = {
    ZVU_Port(ZORV_PORT_INPUT_A, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 1, offsetof(MultiplyAddUnit, inputA)),
    ZVU_Port(ZORV_PORT_INPUT_B, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 1, offsetof(MultiplyAddUnit, inputB)),
    ZVU_Port(ZORV_PORT_INPUT_C, ZV_PORT_INPUT, ZV_SIGNAL_UNSIGNED, 1, offsetof(MultiplyAddUnit, inputC)),
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_UNSIGNED, 1, offsetof(MultiplyAddUnit, output)),
};

// ---- Select: B where Select > 0, else A ---------------------------------------

// A NaN selector is not above 0 and picks A.
float SelectFrame(float a, float b, float select) { return select > 0.0f ? b : a; }

void ComputeSelect(ZorvUnit* unit) {
    auto* self = reinterpret_cast<SelectUnit*>(unit);
    const float* a = ZVU_Block(self->inputA);
    const float* b = ZVU_Block(self->inputB);
    const float* select = ZVU_Block(self->select);
    float* out = self->output.zvo_Values;
    // The chosen float is copied without arithmetic, so it needs neither widening nor ZVU_Store.
    // The choice is made for each frame, so the output can switch between A and B within a block.
    for (int i = 0; i < ZORV_BLOCK; ++i) out[i] = SelectFrame(a[i], b[i], select[i]);
}

// Only the selector is signed, because its test is against zero; the operands and the result stay
// raw, as the unit passes their values on unchanged.
const ZorvPortDesc kMathSelectPorts[] = {
    ZVU_Port(ZORV_PORT_INPUT_A, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(SelectUnit, inputA)),
    ZVU_Port(ZORV_PORT_INPUT_B, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(SelectUnit, inputB)),
    ZVU_Port(ZORV_PORT_SELECT, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 1, offsetof(SelectUnit, select)),
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_RAW, 1, offsetof(SelectUnit, output)),
};

// ---- Crossfades -------------------------------------------------------------------

// Weight a on in1, 1 - a on in0.
double CrossFadeFrame(double a, double in0, double in1) { return a * in1 + (1.0 - a) * in0; }

// Fade -1 gives part 0, +1 gives part 1.
void ComputeCrossFade(ZorvUnit* unit) {
    auto* self = reinterpret_cast<CrossFadeUnit*>(unit);
    const float* in0 = ZVU_Block(self->input[0]);
    const float* in1 = ZVU_Block(self->input[1]);
    const float* fade = ZVU_Block(self->fade);
    float* out = self->output.zvo_Values;
    // Fade 0.5 gives weight 0.75, hence 0.75 * in1 + 0.25 * in0. The weight is not limited: Fade 3
    // gives weight 2, and the output is 2 * in1 - in0.
    for (int i = 0; i < ZORV_BLOCK; ++i) out[i] = ZVU_Store(CrossFadeFrame(PositionWeight(fade[i]), in0[i], in1[i]));
}

// The part number of the input port is the index into the input array, so part 0 is the signal
// heard at Fade -1.
const ZorvPortDesc kMixCrossFadePorts[] = {
    ZVU_Port(ZORV_PORT_INPUT, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 2, offsetof(CrossFadeUnit, input)),
    ZVU_Port(ZORV_PORT_FADE, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 1, offsetof(CrossFadeUnit, fade)),
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_RAW, 1, offsetof(CrossFadeUnit, output)),
};

// Four inputs at the corners of a square, in circular order: part 0 at
// (Fade0 -1, Fade1 +1), part 1 at (+1, +1), part 2 at (+1, -1), part 3 at (-1, -1).
double CrossFade2DFrame(double a, double b, double in0, double in1, double in2, double in3) {
    // The first blend runs along the edge where Fade1 is +1, the second along the opposite edge,
    // and b mixes the two. The second takes in3 before in2 because circular numbering runs
    // backwards there; swapping them would mirror that edge. With both fades at 0, each input has
    // weight 0.25.
    return b * CrossFadeFrame(a, in0, in1) + (1.0 - b) * CrossFadeFrame(a, in3, in2);
}

void ComputeCrossFade2D(ZorvUnit* unit) {
    auto* self = reinterpret_cast<CrossFade2DUnit*>(unit);
    const float* in0 = ZVU_Block(self->input[0]);
    const float* in1 = ZVU_Block(self->input[1]);
    const float* in2 = ZVU_Block(self->input[2]);
    const float* in3 = ZVU_Block(self->input[3]);
    const float* fadeX = ZVU_Block(self->fade[0]);
    const float* fadeY = ZVU_Block(self->fade[1]);
    float* out = self->output.zvo_Values;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        // Fade part 0 moves between the left and right corners and part 1 between the lower and
        // upper ones. For fades (+1, -1), a is 1 and b is 0, which leaves in2 alone.
        const double a = PositionWeight(fadeX[i]);
        const double b = PositionWeight(fadeY[i]);
        out[i] = ZVU_Store(CrossFade2DFrame(a, b, in0[i], in1[i], in2[i], in3[i]));
    }
}

const ZorvPortDesc kMixCrossFade2DPorts[] = {
    ZVU_Port(ZORV_PORT_INPUT, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 4, offsetof(CrossFade2DUnit, input)),
    ZVU_Port(ZORV_PORT_FADE, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 2, offsetof(CrossFade2DUnit, fade)),
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_RAW, 1, offsetof(CrossFade2DUnit, output)),
};

// ---- Panning (linear law) ----------------------------------------------------------

// Pan -1 puts everything in part 0 (left).
void ComputePan(ZorvUnit* unit) {
    auto* self = reinterpret_cast<PanUnit*>(unit);
    const float* in = ZVU_Block(self->input);
    const float* pan = ZVU_Block(self->pan);
    float* left = self->output[0].zvo_Values;
    float* right = self->output[1].zvo_Values;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const double a = PositionWeight(pan[i]);
        // The two gains add up to 1, so left and right sum to the input apart from rounding, and
        // the centre gives each side half. Pan is not limited: at 3 the left gain is -1 and the
        // right gain 2.
        left[i] = ZVU_Store((1.0 - a) * in[i]);
        right[i] = ZVU_Store(a * in[i]);
    }
}

const ZorvPortDesc kMixPanPorts[] = {
    ZVU_Port(ZORV_PORT_INPUT, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(PanUnit, input)),
    ZVU_Port(ZORV_PORT_PAN, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 1, offsetof(PanUnit, pan)),
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_RAW, 2, offsetof(PanUnit, output)),
};

// The two gains of a pan position, for panning elsewhere in a patch.
void ComputePanGains(ZorvUnit* unit) {
    auto* self = reinterpret_cast<PanGainsUnit*>(unit);
    const float* pan = ZVU_Block(self->pan);
    float* left = self->output[0].zvo_Values;
    float* right = self->output[1].zvo_Values;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const double a = PositionWeight(pan[i]);
        // These are the same weights that ComputePan applies, without a signal: Pan 0.5 gives 0.25
        // on the left and 0.75 on the right. A change to the panning law has to be made in both
        // functions to keep them in step.
        left[i] = ZVU_Store(1.0 - a);
        right[i] = ZVU_Store(a);
    }
}

const ZorvPortDesc kMixPanGainsPorts[] = {
    ZVU_Port(ZORV_PORT_PAN, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 1, offsetof(PanGainsUnit, pan)),
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_SIGNED, 2, offsetof(PanGainsUnit, output)),
};

// ---- Buses ---------------------------------------------------------------------------
// Writers add into the reader's accumulator; only the reader clears it. A
// writer computed after the reader in a block is heard in the next block.

void ComputeBusReader(ZorvUnit* unit) {
    auto* self = reinterpret_cast<BusReaderUnit*>(unit);
    // This points into the unit's own record, at the block that writers add to, and not at an
    // ordinary input block. That is why it is not const.
    float* acc = self->busIn.zvb_Sum;
    const float* amplitude = ZVU_Block(self->amplitude);
    float* out = self->output.zvo_Values;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        // The frame must be read before the next line clears it. The cast makes the multiplication
        // double precision; without it two floats would be multiplied in single precision.
        out[i] = ZVU_Store(static_cast<double>(acc[i]) * amplitude[i]);
        // Clearing here lets the writers that follow start from zero. Without it each block would
        // be added on top of all the earlier ones.
        acc[i] = 0.0f;
    }
}

const ZorvPortDesc kBusReaderPorts[] = {
    ZVU_Port(ZORV_PORT_BUS_IN, ZV_PORT_BUS_INPUT, ZV_SIGNAL_SIGNED, 1, offsetof(BusReaderUnit, busIn)),
    ZVU_AmplitudePort<BusReaderUnit>(),
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_RAW, 1, offsetof(BusReaderUnit, output)),
};

// Unconnected, the target is the scratch block that nothing reads.
void ComputeBusWriter(ZorvUnit* unit) {
    auto* self = reinterpret_cast<BusWriterUnit*>(unit);
    // The target is shared: several writers can point at one accumulator. This function must
    // therefore add to what is already there and never overwrite it with the input alone.
    float* acc = ZVU_Target(self->busOut);
    const float* input = ZVU_Block(self->input);
    ZVU_Floats8 sum[1];
    // The running sum is copied into a local vector, because memcpy needs no particular alignment
    // of the float array and breaks no aliasing rule. The size copied is eight floats, one block.
    std::memcpy(sum, acc, sizeof sum);
    // The tag's type carries the flag: a function parameter is not a constant expression, so its
    // value is read through decltype to serve as a template argument. The array comes in by
    // reference, so the additions land in the block that ZVU_SumFinite was given.
    ZVU_SumFinite(sum, [input](ZVU_Floats8(&s)[1], auto finite) { ZVU_AddBlock<decltype(finite)::value>(s[0], input); });
    // The bus changes only here, once the whole block is summed; leaving this out would drop the
    // writer's signal.
    std::memcpy(acc, sum, sizeof sum);
}

const ZorvPortDesc kBusWriterPorts[] = {
    ZVU_Port(ZORV_PORT_INPUT, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(BusWriterUnit, input)),
    ZVU_Port(ZORV_PORT_BUS_OUT, ZV_PORT_BUS_OUTPUT, ZV_SIGNAL_SIGNED, 1, offsetof(BusWriterUnit, busOut)),
};

// ---- The sound card: the current block of the line input and of the mix -------------

void ComputeLineIn(ZorvUnit* unit) {
    auto* self = reinterpret_cast<LineInUnit*>(unit);
    const float* left = gZorvCompute.inputLeftBlock;
    const float* right = gZorvCompute.inputRightBlock;
    // The samples are copied into the unit's own outputs because connected inputs read from there.
    // The shared blocks are only read, so several of these units in a patch all deliver the same
    // frames.
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        self->output[0].zvo_Values[i] = left[i];
        self->output[1].zvo_Values[i] = right[i];
    }
}

const ZorvPortDesc kLineInPorts[] = {
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_SIGNED, 2, offsetof(LineInUnit, output)),
};

// The unit adds its inputs to the mix that is already there and does not clear it, so several line
// outputs are heard together.
void ComputeLineOut(ZorvUnit* unit) {
    auto* self = reinterpret_cast<LineOutUnit*>(unit);
    const float* left = ZVU_Block(self->input[0]);
    const float* right = ZVU_Block(self->input[1]);
    ZVU_Floats8 mix[2];
    std::memcpy(&mix[0], gZorvCompute.mixLeftBlock, sizeof mix[0]);
    std::memcpy(&mix[1], gZorvCompute.mixRightBlock, sizeof mix[1]);
    // Both channels go through one call, so within a run of the lambda the left and right blocks
    // are handled with the same finite flag.
    ZVU_SumFinite(mix, [left, right](ZVU_Floats8(&m)[2], auto finite) {
        ZVU_MixBlock<decltype(finite)::value>(m[0], left);
        ZVU_MixBlock<decltype(finite)::value>(m[1], right);
    });
    // Both sums go back to the shared mix, where the next line output of this block picks them up
    // and adds its own.
    std::memcpy(gZorvCompute.mixLeftBlock, &mix[0], sizeof mix[0]);
    std::memcpy(gZorvCompute.mixRightBlock, &mix[1], sizeof mix[1]);
}

// There is no output port: the result leaves through the mix blocks in gZorvCompute, so nothing
// can be connected after this unit.
const ZorvPortDesc kLineOutPorts[] = {
    ZVU_Port(ZORV_PORT_INPUT, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 2, offsetof(LineOutUnit, input)),
};

}  // namespace

// The class objects stand outside the unnamed namespace so that other sources can refer to them,
// while the port tables and compute functions above stay private to this one.
ZorvUnitClass gZorvClassMathAdd = BinaryClass<AddFrame>(ZORV_UNIT_MATH_ADD);
// With no third argument the result is unsigned like the operands, which matches the 0..2 limit in
// AddUnsignedFrame.
ZorvUnitClass gZorvClassMathAddUnsigned =
    BinaryClass<AddUnsignedFrame, ZV_SIGNAL_UNSIGNED>(ZORV_UNIT_MATH_ADD_UNSIGNED);
ZorvUnitClass gZorvClassMathSubtract = BinaryClass<SubtractFrame>(ZORV_UNIT_MATH_SUBTRACT);
ZorvUnitClass gZorvClassMathMultiply = BinaryClass<MultiplyFrame>(ZORV_UNIT_MATH_MULTIPLY);
// The third argument is needed here, since the default would declare the product unsigned.
ZorvUnitClass gZorvClassMathMultiplyUnsigned =
    BinaryClass<MultiplyUnsignedFrame, ZV_SIGNAL_UNSIGNED, ZV_SIGNAL_SIGNED>(ZORV_UNIT_MATH_MULTIPLY_UNSIGNED);
ZorvUnitClass gZorvClassMathDivide = BinaryClass<DivideFrame>(ZORV_UNIT_MATH_DIVIDE);
ZorvUnitClass gZorvClassMathMaximum = BinaryClass<MaximumFrame>(ZORV_UNIT_MATH_MAXIMUM);
ZorvUnitClass gZorvClassMathMinimum = BinaryClass<MinimumFrame>(ZORV_UNIT_MATH_MINIMUM);
ZorvUnitClass gZorvClassMathCompare = BinaryClass<CompareFrame>(ZORV_UNIT_MATH_COMPARE);
ZorvUnitClass gZorvClassMathMultiplyAdd = ZVU_Class<MultiplyAddUnit>(
    ZORV_UNIT_MATH_MULTIPLY_ADD, kMathMultiplyAddPorts, &ComputeMultiplyAdd<MultiplyAddFrame>);
// It shares its record and compute template with the plain version; the port table and the frame
// function must be changed together, since one declares the unsigned result and the other enforces
// its range.
ZorvUnitClass gZorvClassMathMultiplyAddUnsigned = ZVU_Class<MultiplyAddUnit>(
    ZORV_UNIT_MATH_MULTIPLY_ADD_UNSIGNED, kMathMultiplyAddUnsignedPorts, &ComputeMultiplyAdd<MultiplyAddUnsignedFrame>);
ZorvUnitClass gZorvClassMathSelect = ZVU_Class<SelectUnit>(ZORV_UNIT_MATH_SELECT, kMathSelectPorts, &ComputeSelect);
ZorvUnitClass gZorvClassMixCrossFade =
    ZVU_Class<CrossFadeUnit>(ZORV_UNIT_MIX_CROSS_FADE, kMixCrossFadePorts, &ComputeCrossFade);
ZorvUnitClass gZorvClassMixCrossFade2D =
    ZVU_Class<CrossFade2DUnit>(ZORV_UNIT_MIX_CROSS_FADE_2D, kMixCrossFade2DPorts, &ComputeCrossFade2D);
ZorvUnitClass gZorvClassMixPan = ZVU_Class<PanUnit>(ZORV_UNIT_MIX_PAN, kMixPanPorts, &ComputePan);
ZorvUnitClass gZorvClassMixPanGains =
    ZVU_Class<PanGainsUnit>(ZORV_UNIT_MIX_PAN_GAINS, kMixPanGainsPorts, &ComputePanGains);
ZorvUnitClass gZorvClassBusReader = ZVU_Class<BusReaderUnit>(ZORV_UNIT_BUS_READER, kBusReaderPorts, &ComputeBusReader);
ZorvUnitClass gZorvClassBusWriter = ZVU_Class<BusWriterUnit>(ZORV_UNIT_BUS_WRITER, kBusWriterPorts, &ComputeBusWriter);

ZorvUnitClass gZorvClassLineIn = ZVU_Class<LineInUnit>(ZORV_UNIT_LINE_IN, kLineInPorts, &ComputeLineIn);
ZorvUnitClass gZorvClassLineOut = ZVU_Class<LineOutUnit>(ZORV_UNIT_LINE_OUT, kLineOutPorts, &ComputeLineOut);

// Fills in the two lane entries for the units that add into shared blocks. Each call replaces
// both, so the path passed last is the one in effect.
void ZVU_SelectSumComputes(ZVU_SimdPath path) {
    // ComputeBusWriter has internal linkage and cannot be named elsewhere, so its address is
    // handed over here. The same holds for ComputeLineOut below.
    gZorvCompute.laneKinds[ZVU_LANE_BUS_WRITER] = ZVU_BusWriterBatchesFor(path, &ComputeBusWriter);
    gZorvCompute.laneKinds[ZVU_LANE_LINE_OUT] = ZVU_LineOutBatchesFor(path, &ComputeLineOut);
}
