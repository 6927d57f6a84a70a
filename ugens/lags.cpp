// Lags, followers, gates and the triggered arch: control-signal shapers that
// keep a few values of state between blocks. The exponential lag and the
// peak follower keep their state in the CurrentValue variable, so setting it
// sets the output; the Schmitt trigger keeps its state in its own Output,
// which is cleared at every start; the others keep private state, single
// precision between blocks. A state that has overflowed to infinity or
// become not a number is put back to rest after the block, so the unit
// recovers as soon as its input and settings are finite again.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ugens/families.h"
#include "ugens/kind.h"
#include "ugens/phase.h"
#include "ugens/lag_units.h"
#include "zorv.h"

namespace {


// The default half-life of a lag or follower, in seconds.
constexpr float kDefaultHalfLife = 0.1f;

// ---- Exponential lag -----------------------------------------------------------

template <typename Record>
constexpr ZorvPortDesc kSmoothingPorts[] = {
    ZVU_Port(ZORV_PORT_INPUT, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(Record, input)),
    ZVU_Port(ZORV_PORT_HALF_LIFE, ZV_PORT_VARIABLE, ZV_SIGNAL_HALF_LIFE, 1, offsetof(Record, halfLife),
             kDefaultHalfLife, ZV_APPLY_AT_CREATE),
    ZVU_Port(ZORV_PORT_CURRENT_VALUE, ZV_PORT_VARIABLE, ZV_SIGNAL_RAW, 1, offsetof(Record, currentValue)),
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_RAW, 1, offsetof(Record, output)),
};

using LagExponentialUnit = SmoothingUnit<ZORV_UNIT_LAG_EXPONENTIAL>;

// y moves the fraction c of its distance to the input every frame, in double
// precision through the block. Once the distance to the last input frame is
// negligible the state snaps onto that input, so the approach ends exactly
// instead of creeping through denormals.
void ComputeLagExponential(ZorvUnit* unit) {
    auto* self = reinterpret_cast<LagExponentialUnit*>(unit);
    const float* input = ZVU_Block(self->input);
    const double c = self->halfLife.zvv_Value;
    double y = self->currentValue.zvv_Value;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        y = y + (input[i] - y) * c;
        self->output.zvo_Values[i] = ZVU_Store(y);
    }
    const float last = input[ZORV_BLOCK - 1];
    float current = std::fabs(last - y) < ZVU_NEGLIGIBLE ? last : ZVU_Store(y);
    ZVU_RestIfNotFinite(current);
    ZVU_WriteBack(self->currentValue.zvv_Value, current);
}

// ---- Peak follower -------------------------------------------------------------

using FollowerPeakUnit = SmoothingUnit<ZORV_UNIT_FOLLOWER_PEAK>;

// Jumps up to every larger magnitude, otherwise decays by the single-precision
// factor 1 - c a frame; a level decayed to nothing is stored as 0. A frame
// that takes the magnitude outputs the input's magnitude itself, not its
// round trip through double precision (the same value, except that where
// denormal operands count as zero the trip would make a denormal 0, and
// whether it is made would be the compiler's choice).
void ComputeFollowerPeak(ZorvUnit* unit) {
    auto* self = reinterpret_cast<FollowerPeakUnit*>(unit);
    const float* input = ZVU_Block(self->input);
    const double decay = ZVU_Store(1.0 - static_cast<double>(self->halfLife.zvv_Value));
    double y = self->currentValue.zvv_Value;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const float absolute = std::fabs(input[i]);
        const double magnitude = absolute;
        if (magnitude >= y) {
            y = magnitude;
            self->output.zvo_Values[i] = absolute;
        } else {
            y = y * decay;
            self->output.zvo_Values[i] = ZVU_Store(y);
        }
    }
    float current = y < ZVU_NEGLIGIBLE ? 0.0f : ZVU_Store(y);
    ZVU_RestIfNotFinite(current);
    ZVU_WriteBack(self->currentValue.zvv_Value, current);
}

// ---- Linear lag ----------------------------------------------------------------

const ZorvPortDesc kLagLinearPorts[] = {
    ZVU_Port(ZORV_PORT_RAMP_TIME, ZV_PORT_VARIABLE, ZV_SIGNAL_RAMP_TIME, 1, offsetof(LagLinearUnit, rampTime)),
    ZVU_Port(ZORV_PORT_INPUT, ZV_PORT_VARIABLE, ZV_SIGNAL_RAW, 1, offsetof(LagLinearUnit, target)),
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_RAW, 1, offsetof(LagLinearUnit, output)),
};

// A new target starts a ramp from the value being output; the same target
// again leaves a running ramp alone. The fraction is carried in double
// precision through the block; the output is rounded every frame.
void ComputeLagLinear(ZorvUnit* unit) {
    auto* self = reinterpret_cast<LagLinearUnit*>(unit);
    const double increment = self->rampTime.zvv_Value;
    ZVU_TakeLagTarget(self);
    const double origin = self->origin;
    const double distance = ZVU_Store(static_cast<double>(self->goal) - origin);
    double fraction = self->fraction;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        const float out = ZVU_Store(origin + distance * fraction);
        self->output.zvo_Values[i] = out;
        self->current = out;
        fraction += increment;
        if (fraction > 1.0) fraction = 1.0;
    }
    self->fraction = ZVU_Store(fraction);
    ZVU_RestIfNotFinite(self->fraction, self->current, self->goal, self->origin);
}

// ---- Latch -----------------------------------------------------------------------

const ZorvPortDesc kGateLatchPorts[] = {
    ZVU_Port(ZORV_PORT_INPUT, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(GateLatchUnit, input)),
    ZVU_Port(ZORV_PORT_GATE, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 1, offsetof(GateLatchUnit, gate)),
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_RAW, 1, offsetof(GateLatchUnit, output)),
};

// Follows the input while the gate is positive and holds the last value
// taken while it is not.
void ComputeGateLatch(ZorvUnit* unit) {
    auto* self = reinterpret_cast<GateLatchUnit*>(unit);
    const float* input = ZVU_Block(self->input);
    const float* gate = ZVU_Block(self->gate);
    float held = self->held;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        if (gate[i] > 0.0f) held = input[i];
        self->output.zvo_Values[i] = held;
    }
    self->held = held;
}

// ---- Schmitt trigger -------------------------------------------------------------

// Output is cleared at every start, so each start begins low.
const ZorvPortDesc kGateSchmittPorts[] = {
    ZVU_Port(ZORV_PORT_INPUT, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(GateSchmittUnit, input)),
    ZVU_Port(ZORV_PORT_SET_LEVEL, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(GateSchmittUnit, setLevel)),
    ZVU_Port(ZORV_PORT_RESET_LEVEL, ZV_PORT_INPUT, ZV_SIGNAL_RAW, 1, offsetof(GateSchmittUnit, resetLevel)),
    ZVU_Port(ZORV_PORT_TRIGGERED, ZV_PORT_OUTPUT, ZV_SIGNAL_SIGNED, 1, offsetof(GateSchmittUnit, triggered)),
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_RAW, 1, offsetof(GateSchmittUnit, output), 0.0f,
             ZV_APPLY_AT_START),
};

// Goes high above SetLevel with a one-frame pulse on Triggered and low again
// at or below ResetLevel. A reset is seen by the set test of the same frame.
void ComputeGateSchmitt(ZorvUnit* unit) {
    auto* self = reinterpret_cast<GateSchmittUnit*>(unit);
    const float* input = ZVU_Block(self->input);
    const float* setLevel = ZVU_Block(self->setLevel);
    const float* resetLevel = ZVU_Block(self->resetLevel);
    float* output = self->output.zvo_Values;
    float* triggered = self->triggered.zvo_Values;
    float state = output[ZORV_BLOCK - 1];
    bool high = state > 0.0f;
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        triggered[i] = 0.0f;
        if (high && !(input[i] > resetLevel[i])) {
            state = 0.0f;
            high = false;
        }
        if (!high && input[i] > setLevel[i]) {
            state = 1.0f;
            high = true;
            triggered[i] = 1.0f;
        }
        output[i] = state;
    }
}

// ---- Parabolic arch ---------------------------------------------------------------

const ZorvPortDesc kEnvParabolicPorts[] = {
    ZVU_Port(ZORV_PORT_OUTPUT, ZV_PORT_OUTPUT, ZV_SIGNAL_RAW, 1, offsetof(EnvParabolicUnit, output)),
    ZVU_Port(ZORV_PORT_TRIGGER_ACCEPTED, ZV_PORT_OUTPUT, ZV_SIGNAL_SIGNED, 1,
             offsetof(EnvParabolicUnit, triggerAccepted)),
    ZVU_Port(ZORV_PORT_TRIGGER_IGNORED, ZV_PORT_OUTPUT, ZV_SIGNAL_SIGNED, 1,
             offsetof(EnvParabolicUnit, triggerIgnored)),
    ZVU_Port(ZORV_PORT_INPUT, ZV_PORT_INPUT, ZV_SIGNAL_SIGNED, 1, offsetof(EnvParabolicUnit, input)),
    ZVU_AmplitudePort<EnvParabolicUnit>(),
    ZVU_FrequencyPort<EnvParabolicUnit>(),
};

// The arch's running values, in double precision through a block.
struct Arch {
    double level;
    double slope;
    double curvature;
    bool active;
};

// A trigger starts an arch of height A lasting half a period of the
// frequency: the level is a parabola stepped by second differences, so after
// n frames it is 4A(n*inc - n^2*q), with q = inc^2 in single precision.
void StartArch(Arch& arch, double increment, double amplitude) {
    const double q = ZVU_Store(increment * increment);
    arch.slope = (increment - q) * amplitude * 4.0;
    arch.curvature = q * amplitude * -8.0;
    arch.level = 0.0;
    arch.active = true;
}

// One frame of a running arch; it ends where the level comes back to 0.
void StepArch(Arch& arch) {
    arch.level = arch.level + arch.slope;
    arch.slope = arch.slope + arch.curvature;
    if (arch.level <= 0.0) {
        arch.level = 0.0;
        arch.active = false;
    }
}

// Triggers that arrive while an arch runs are not accepted; TriggerIgnored
// carries the raw input of every running frame instead.
void ComputeEnvParabolic(ZorvUnit* unit) {
    auto* self = reinterpret_cast<EnvParabolicUnit*>(unit);
    const float* input = ZVU_Block(self->input);
    const float* amplitude = ZVU_Block(self->amplitude);
    const float* frequency = ZVU_Block(self->frequency);
    const double twoOverRate = ZVU_TwoOverRate();
    Arch arch{self->level, self->slope, self->curvature, self->active != 0};
    for (int i = 0; i < ZORV_BLOCK; ++i) {
        float accepted = 0.0f;
        float ignored = 0.0f;
        if (arch.active) {
            StepArch(arch);
            ignored = input[i];
        } else if (input[i] > 0.0f) {
            StartArch(arch, ZVU_Clip(twoOverRate * frequency[i], -1.0, 1.0), amplitude[i]);
            accepted = 1.0f;
        }
        self->output.zvo_Values[i] = ZVU_Store(arch.level);
        self->triggerAccepted.zvo_Values[i] = accepted;
        self->triggerIgnored.zvo_Values[i] = ignored;
    }
    self->level = ZVU_Store(arch.level);
    self->slope = ZVU_Store(arch.slope);
    self->curvature = ZVU_Store(arch.curvature);
    self->active = arch.active ? 1 : 0;
    ZVU_RestIfNotFinite(self->level, self->slope, self->curvature, self->active);
}

}  // namespace

ZorvUnitClass gZorvClassLagExponential = ZVU_Class<LagExponentialUnit>(
    ZORV_UNIT_LAG_EXPONENTIAL, kSmoothingPorts<LagExponentialUnit>, &ComputeLagExponential);
ZorvUnitClass gZorvClassLagLinear = ZVU_Class<LagLinearUnit>(ZORV_UNIT_LAG_LINEAR, kLagLinearPorts, &ComputeLagLinear);
ZorvUnitClass gZorvClassFollowerPeak =
    ZVU_Class<FollowerPeakUnit>(ZORV_UNIT_FOLLOWER_PEAK, kSmoothingPorts<FollowerPeakUnit>, &ComputeFollowerPeak);
ZorvUnitClass gZorvClassGateLatch = ZVU_Class<GateLatchUnit>(ZORV_UNIT_GATE_LATCH, kGateLatchPorts, &ComputeGateLatch);
ZorvUnitClass gZorvClassGateSchmitt =
    ZVU_Class<GateSchmittUnit>(ZORV_UNIT_GATE_SCHMITT, kGateSchmittPorts, &ComputeGateSchmitt);
ZorvUnitClass gZorvClassEnvParabolic =
    ZVU_Class<EnvParabolicUnit>(ZORV_UNIT_ENV_PARABOLIC, kEnvParabolicPorts, &ComputeEnvParabolic);
