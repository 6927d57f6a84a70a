// Recursive filters: five direct-form difference equations whose
// coefficients the caller sets (as variables read once a block, or as inputs
// that may change every frame), a state-variable filter with lowpass,
// bandpass and highpass outputs, and a damped spring-mass resonator.
//
// Private state is single precision between blocks. A state that is marked
// "carried" below runs in double precision through the 8 frames of a block
// and is rounded to single precision only when it is stored at the end;
// every output frame is rounded when it is written. Nothing guards against
// unstable coefficients, and nothing flushes a decaying state to zero; a
// state that has overflowed to infinity or become not a number is put back
// to rest after the block, so the filter recovers once it is stable again.
// The biquad and the state-variable filter, put back to rest under settings
// that are unstable, stay silent until they are stable.
#include <cstddef>

#include "ugens/biquad.h"
#include "ugens/filter_units.h"
#include "ugens/families.h"
#include "ugens/kind.h"
#include "ugens/state_variable.h"
#include "ugens/vector_computes.h"
#include "units/batches.h"
#include "zorv.h"

namespace {

// Port rows the kinds share; each names the field of its own record.
constexpr ZorvPortDesc InputRow(uint32_t id, uint8_t signalType, size_t offset, float defaultValue = 0.0f,
                                uint8_t applyWhen = ZV_APPLY_NEVER) {
    return ZVU_Port(id, ZV_PORT_INPUT, signalType, 1, offset, defaultValue, applyWhen);
}
// A coefficient variable, 0 at creation.
constexpr ZorvPortDesc CoefficientRow(uint32_t id, uint8_t signalType, size_t offset) {
    return ZVU_Port(id, ZV_PORT_VARIABLE, signalType, 1, offset, 0.0f, ZV_APPLY_AT_CREATE);
}
constexpr ZorvPortDesc OutputRow(uint32_t id, uint8_t signalType, size_t offset) {
    return ZVU_Port(id, ZV_PORT_OUTPUT, signalType, 1, offset);
}

// ---- Biquad: two zeros, two poles ---------------------------------------------

// The coefficients are signed signals (clipped to -1..+1 when set) and are
// doubled, so the effective range is -2..+2.
const ZorvPortDesc kFilterBiquadPorts[] = {
    InputRow(ZORV_PORT_INPUT, ZV_SIGNAL_RAW, offsetof(FilterBiquadUnit, input)),
    CoefficientRow(ZORV_PORT_A0, ZV_SIGNAL_SIGNED, offsetof(FilterBiquadUnit, a0)),
    CoefficientRow(ZORV_PORT_A1, ZV_SIGNAL_SIGNED, offsetof(FilterBiquadUnit, a1)),
    CoefficientRow(ZORV_PORT_A2, ZV_SIGNAL_SIGNED, offsetof(FilterBiquadUnit, a2)),
    CoefficientRow(ZORV_PORT_B1, ZV_SIGNAL_SIGNED, offsetof(FilterBiquadUnit, b1)),
    CoefficientRow(ZORV_PORT_B2, ZV_SIGNAL_SIGNED, offsetof(FilterBiquadUnit, b2)),
    OutputRow(ZORV_PORT_OUTPUT, ZV_SIGNAL_RAW, offsetof(FilterBiquadUnit, output)),
};

// A held filter stays silent at rest while its settings stay unstable, and
// runs from rest again from the first block they are stable in. Without the
// hold, its state would grow to infinity, be put back to rest, and grow
// again: bursts at full scale.
void Silence(ZorvOutputPart* output) {
    for (float& v : output->zvo_Values) v = 0.0f;
}

void ComputeFilterBiquad(ZorvUnit* unit) {
    auto* self = reinterpret_cast<FilterBiquadUnit*>(unit);
    if (self->held) {
        if (!ZVU_BiquadStable(self)) return Silence(&self->output);
        self->held = 0;
    }
    const float* input = ZVU_Block(self->input);
    const double a0 = self->a0.zvv_Value;
    const double a1 = self->a1.zvv_Value;
    const double a2 = self->a2.zvv_Value;
    const double b1 = self->b1.zvv_Value;
    const double b2 = self->b2.zvv_Value;
    float x1 = self->x1;
    float x2 = self->x2;
    double y1 = self->y1;
    double y2 = self->y2;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const float x = input[i];
        const double y = 2.0 * (a0 * x + a1 * x1 + a2 * x2 - b1 * y1 - b2 * y2);
        self->output.zvo_Values[i] = ZVU_Store(y);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
    self->x1 = x1;
    self->x2 = x2;
    self->y1 = ZVU_Store(y1);
    self->y2 = ZVU_Store(y2);
    if (ZVU_RestIfNotFinite(self->x1, self->x2, self->y1, self->y2)) self->held = !ZVU_BiquadStable(self);
}

// ---- One pole, coefficients at audio rate -------------------------------------

// The defaults make a gentle lowpass with a gain of 0.6 / 0.7 at rest.
const ZorvPortDesc kFilterOnePolePorts[] = {
    InputRow(ZORV_PORT_INPUT, ZV_SIGNAL_RAW, offsetof(FilterOnePoleUnit, input)),
    InputRow(ZORV_PORT_A0, ZV_SIGNAL_RAW, offsetof(FilterOnePoleUnit, a0), 0.6f, ZV_APPLY_AT_CREATE),
    InputRow(ZORV_PORT_B1, ZV_SIGNAL_RAW, offsetof(FilterOnePoleUnit, b1), -0.3f, ZV_APPLY_AT_CREATE),
    OutputRow(ZORV_PORT_OUTPUT, ZV_SIGNAL_RAW, offsetof(FilterOnePoleUnit, output)),
};

void ComputeFilterOnePole(ZorvUnit* unit) {
    auto* self = reinterpret_cast<FilterOnePoleUnit*>(unit);
    const float* input = ZVU_Block(self->input);
    const float* a0 = ZVU_Block(self->a0);
    const float* b1 = ZVU_Block(self->b1);
    double y1 = self->y1;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const double y = static_cast<double>(a0[i]) * input[i] - b1[i] * y1;
        self->output.zvo_Values[i] = ZVU_Store(y);
        y1 = y;
    }
    self->y1 = ZVU_Store(y1);
    ZVU_RestIfNotFinite(self->y1);
}

// ---- One pole, one zero --------------------------------------------------------

// Plain coefficients, not clipped.
const ZorvPortDesc kFilterOnePoleOneZeroPorts[] = {
    InputRow(ZORV_PORT_INPUT, ZV_SIGNAL_RAW, offsetof(FilterOnePoleOneZeroUnit, input)),
    CoefficientRow(ZORV_PORT_A0, ZV_SIGNAL_RAW, offsetof(FilterOnePoleOneZeroUnit, a0)),
    CoefficientRow(ZORV_PORT_A1, ZV_SIGNAL_RAW, offsetof(FilterOnePoleOneZeroUnit, a1)),
    CoefficientRow(ZORV_PORT_B1, ZV_SIGNAL_RAW, offsetof(FilterOnePoleOneZeroUnit, b1)),
    OutputRow(ZORV_PORT_OUTPUT, ZV_SIGNAL_RAW, offsetof(FilterOnePoleOneZeroUnit, output)),
};

void ComputeFilterOnePoleOneZero(ZorvUnit* unit) {
    auto* self = reinterpret_cast<FilterOnePoleOneZeroUnit*>(unit);
    const float* input = ZVU_Block(self->input);
    const double a0 = self->a0.zvv_Value;
    const double a1 = self->a1.zvv_Value;
    const double b1 = self->b1.zvv_Value;
    float x1 = self->x1;
    double y1 = self->y1;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const float x = input[i];
        const double y = a0 * x + a1 * x1 - b1 * y1;
        self->output.zvo_Values[i] = ZVU_Store(y);
        x1 = x;
        y1 = y;
    }
    self->x1 = x1;
    self->y1 = ZVU_Store(y1);
    ZVU_RestIfNotFinite(self->x1, self->y1);
}

// ---- One zero, coefficients at audio rate --------------------------------------

// The defaults average the current and the previous input.
const ZorvPortDesc kFilterOneZeroPorts[] = {
    InputRow(ZORV_PORT_INPUT, ZV_SIGNAL_RAW, offsetof(FilterOneZeroUnit, input)),
    InputRow(ZORV_PORT_A0, ZV_SIGNAL_RAW, offsetof(FilterOneZeroUnit, a0), 0.5f, ZV_APPLY_AT_CREATE),
    InputRow(ZORV_PORT_A1, ZV_SIGNAL_RAW, offsetof(FilterOneZeroUnit, a1), 0.5f, ZV_APPLY_AT_CREATE),
    OutputRow(ZORV_PORT_OUTPUT, ZV_SIGNAL_RAW, offsetof(FilterOneZeroUnit, output)),
};

void ComputeFilterOneZero(ZorvUnit* unit) {
    auto* self = reinterpret_cast<FilterOneZeroUnit*>(unit);
    const float* input = ZVU_Block(self->input);
    const float* a0 = ZVU_Block(self->a0);
    const float* a1 = ZVU_Block(self->a1);
    float x1 = self->x1;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const float x = input[i];
        self->output.zvo_Values[i] = ZVU_Store(static_cast<double>(a0[i]) * x + static_cast<double>(a1[i]) * x1);
        x1 = x;
    }
    self->x1 = x1;
    ZVU_RestIfNotFinite(self->x1);
}

// ---- Two poles -------------------------------------------------------------------

// Plain coefficients, not clipped.
const ZorvPortDesc kFilterTwoPolePorts[] = {
    InputRow(ZORV_PORT_INPUT, ZV_SIGNAL_RAW, offsetof(FilterTwoPoleUnit, input)),
    CoefficientRow(ZORV_PORT_A0, ZV_SIGNAL_RAW, offsetof(FilterTwoPoleUnit, a0)),
    CoefficientRow(ZORV_PORT_B1, ZV_SIGNAL_RAW, offsetof(FilterTwoPoleUnit, b1)),
    CoefficientRow(ZORV_PORT_B2, ZV_SIGNAL_RAW, offsetof(FilterTwoPoleUnit, b2)),
    OutputRow(ZORV_PORT_OUTPUT, ZV_SIGNAL_RAW, offsetof(FilterTwoPoleUnit, output)),
};

void ComputeFilterTwoPole(ZorvUnit* unit) {
    auto* self = reinterpret_cast<FilterTwoPoleUnit*>(unit);
    const float* input = ZVU_Block(self->input);
    const double a0 = self->a0.zvv_Value;
    const double b1 = self->b1.zvv_Value;
    const double b2 = self->b2.zvv_Value;
    double y1 = self->y1;
    double y2 = self->y2;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const double y = a0 * input[i] - b1 * y1 - b2 * y2;
        self->output.zvo_Values[i] = ZVU_Store(y);
        y2 = y1;
        y1 = y;
    }
    self->y1 = ZVU_Store(y1);
    self->y2 = ZVU_Store(y2);
    ZVU_RestIfNotFinite(self->y1, self->y2);
}

// ---- State-variable filter -----------------------------------------------------

// Frequency set in Hz becomes the coefficient 2 sin(pi f / r); a connected
// signal is the coefficient itself. Damping is the inverse of the resonance.
const ZorvPortDesc kFilterStateVariablePorts[] = {
    InputRow(ZORV_PORT_INPUT, ZV_SIGNAL_SIGNED, offsetof(FilterStateVariableUnit, input)),
    InputRow(ZORV_PORT_FREQUENCY, ZV_SIGNAL_FILTER_FREQUENCY, offsetof(FilterStateVariableUnit, frequency), 440.0f,
             ZV_APPLY_AT_CREATE),
    InputRow(ZORV_PORT_AMPLITUDE, ZV_SIGNAL_SIGNED, offsetof(FilterStateVariableUnit, amplitude), ZVU_FULL_SCALE,
             ZV_APPLY_AT_CREATE),
    InputRow(ZORV_PORT_DAMPING, ZV_SIGNAL_SIGNED, offsetof(FilterStateVariableUnit, damping), 0.2f,
             ZV_APPLY_AT_CREATE),
    OutputRow(ZORV_PORT_LOWPASS, ZV_SIGNAL_SIGNED, offsetof(FilterStateVariableUnit, lowpass)),
    OutputRow(ZORV_PORT_BANDPASS, ZV_SIGNAL_SIGNED, offsetof(FilterStateVariableUnit, bandpass)),
    OutputRow(ZORV_PORT_HIGHPASS, ZV_SIGNAL_SIGNED, offsetof(FilterStateVariableUnit, highpass)),
    OutputRow(ZORV_PORT_OUTPUT, ZV_SIGNAL_SIGNED, offsetof(FilterStateVariableUnit, output)),
};

// Only the lowpass state is clipped; bandpass and highpass may leave -1..+1.
void ComputeFilterStateVariable(ZorvUnit* unit) {
    auto* self = reinterpret_cast<FilterStateVariableUnit*>(unit);
    const float* input = ZVU_Block(self->input);
    const float* frequency = ZVU_Block(self->frequency);
    const float* amplitude = ZVU_Block(self->amplitude);
    const float* damping = ZVU_Block(self->damping);
    if (self->held) {
        if (!ZVU_StateVariableStable(frequency, damping)) {
            for (ZorvOutputPart* part : {&self->lowpass, &self->bandpass, &self->highpass, &self->output}) {
                Silence(part);
            }
            return;
        }
        self->held = 0;
    }
    double low = self->low;
    float band = self->band;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const float x = input[i];
        const double f = frequency[i];
        const double d = damping[i];
        const double a = amplitude[i];
        low = ZVU_Clip(low + f * band, -1.0, 1.0);
        self->lowpass.zvo_Values[i] = ZVU_Store(low);
        self->output.zvo_Values[i] = ZVU_Store(a * low);
        const double high = x - d * band - low;
        self->highpass.zvo_Values[i] = ZVU_Store(high);
        band = ZVU_Store(band + f * high);
        self->bandpass.zvo_Values[i] = band;
    }
    self->low = ZVU_Store(low);
    self->band = band;
    if (ZVU_RestIfNotFinite(self->low, self->band)) self->held = !ZVU_StateVariableStable(frequency, damping);
}

// ---- Spring and mass -------------------------------------------------------------

// The input is a force on the mass. Amplitude exists for callers that set
// it, but the output is the position alone.
const ZorvPortDesc kFilterSpringMassPorts[] = {
    InputRow(ZORV_PORT_INPUT, ZV_SIGNAL_RAW, offsetof(FilterSpringMassUnit, input)),
    InputRow(ZORV_PORT_STIFFNESS, ZV_SIGNAL_RAW, offsetof(FilterSpringMassUnit, stiffness)),
    InputRow(ZORV_PORT_FRICTION, ZV_SIGNAL_RAW, offsetof(FilterSpringMassUnit, friction)),
    InputRow(ZORV_PORT_AMPLITUDE, ZV_SIGNAL_RAW, offsetof(FilterSpringMassUnit, amplitude), ZVU_FULL_SCALE,
             ZV_APPLY_AT_CREATE),
    OutputRow(ZORV_PORT_OUTPUT, ZV_SIGNAL_RAW, offsetof(FilterSpringMassUnit, output)),
};

// Rings at about sqrt(k) radians a frame and decays by 1 - d a frame.
void ComputeFilterSpringMass(ZorvUnit* unit) {
    auto* self = reinterpret_cast<FilterSpringMassUnit*>(unit);
    const float* input = ZVU_Block(self->input);
    const float* stiffness = ZVU_Block(self->stiffness);
    const float* friction = ZVU_Block(self->friction);
    float position = self->position;
    double velocity = self->velocity;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const float x = input[i];
        const double k = stiffness[i];
        const double d = friction[i];
        velocity = velocity - k * position;
        velocity = velocity - d * velocity;
        velocity = velocity + x;
        position = ZVU_Store(position + velocity);
        self->output.zvo_Values[i] = position;
    }
    self->position = position;
    self->velocity = ZVU_Store(velocity);
    ZVU_RestIfNotFinite(self->position, self->velocity);
}

}  // namespace

ZorvUnitClass gZorvClassFilterBiquad =
    ZVU_Class<FilterBiquadUnit>(ZORV_UNIT_FILTER_BIQUAD, kFilterBiquadPorts, &ComputeFilterBiquad);

// The biquad and the state-variable filter keep their scalar computes for
// single units on every path.
void ZVU_SelectFilterComputes(ZVU_SimdPath path) {
    gZorvCompute.laneKinds[ZVU_LANE_BIQUAD] = ZVU_FilterBiquadLanesFor(path, &ComputeFilterBiquad);
    gZorvCompute.laneKinds[ZVU_LANE_STATE_VARIABLE] = ZVU_FilterStateVariableLanesFor(path, &ComputeFilterStateVariable);
}
ZorvUnitClass gZorvClassFilterOnePole =
    ZVU_Class<FilterOnePoleUnit>(ZORV_UNIT_FILTER_ONE_POLE, kFilterOnePolePorts, &ComputeFilterOnePole);
ZorvUnitClass gZorvClassFilterOnePoleOneZero = ZVU_Class<FilterOnePoleOneZeroUnit>(
    ZORV_UNIT_FILTER_ONE_POLE_ONE_ZERO, kFilterOnePoleOneZeroPorts, &ComputeFilterOnePoleOneZero);
ZorvUnitClass gZorvClassFilterOneZero =
    ZVU_Class<FilterOneZeroUnit>(ZORV_UNIT_FILTER_ONE_ZERO, kFilterOneZeroPorts, &ComputeFilterOneZero);
ZorvUnitClass gZorvClassFilterTwoPole =
    ZVU_Class<FilterTwoPoleUnit>(ZORV_UNIT_FILTER_TWO_POLE, kFilterTwoPolePorts, &ComputeFilterTwoPole);
ZorvUnitClass gZorvClassFilterStateVariable = ZVU_Class<FilterStateVariableUnit>(
    ZORV_UNIT_FILTER_STATE_VARIABLE, kFilterStateVariablePorts, &ComputeFilterStateVariable);
ZorvUnitClass gZorvClassFilterSpringMass =
    ZVU_Class<FilterSpringMassUnit>(ZORV_UNIT_FILTER_SPRING_MASS, kFilterSpringMassPorts, &ComputeFilterSpringMass);
