// The records of the lags, the follower, the latch, the Schmitt trigger and
// the parabolic arch, shared by their one-unit computes (ugens/lags.cpp)
// and their lanes (ugens/recursive_vector.cpp).
#pragma once

#include <cstdint>

#include "units/unit.h"

// The exponential lag and the peak follower share one shape: an input, a
// half-life turned into a per-frame coefficient c, and a current value y
// read at block start and written back at its end. Each kind instantiates
// its own record type.
template <uint32_t TypeId>
struct SmoothingUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvVariablePart halfLife;      // the per-frame coefficient c
    ZorvVariablePart currentValue;  // y
    ZorvOutputPart output;
};

// Below this a remaining difference or a decayed level counts as none.
constexpr double ZVU_NEGLIGIBLE = 1e-30;

struct GateLatchUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvInputPart gate;
    ZorvOutputPart output;
    float held;
};

// The target is a variable, read once a block, so a ramp can begin only at a
// block boundary.
struct LagLinearUnit {
    ZorvUnit unit;
    ZorvVariablePart rampTime;  // the per-frame increment R of the fraction
    ZorvVariablePart target;
    ZorvOutputPart output;
    float fraction;  // F, 0..1 along the ramp
    float current;   // the value last output
    float goal;      // T, the target the ramp runs to
    float origin;    // S, where the ramp began
};

// At a block's start: a new target starts a ramp from the value being
// output; the same target again leaves a running ramp alone.
inline void ZVU_TakeLagTarget(LagLinearUnit* self) {
    const float target = self->target.zvv_Value;
    if (target != self->goal) {
        self->origin = self->current;
        self->goal = target;
        self->fraction = 0.0f;
    }
}

struct GateSchmittUnit {
    ZorvUnit unit;
    ZorvInputPart input;
    ZorvInputPart setLevel;
    ZorvInputPart resetLevel;
    ZorvOutputPart triggered;
    ZorvOutputPart output;  // 0 or 1, and the trigger's state
};

// The arch's running values are private, single precision between blocks.
struct EnvParabolicUnit {
    ZorvUnit unit;
    ZorvOutputPart output;
    ZorvOutputPart triggerAccepted;
    ZorvOutputPart triggerIgnored;
    ZorvInputPart input;
    ZorvInputPart amplitude;
    ZorvInputPart frequency;
    float level;
    float slope;
    float curvature;
    int32_t active;
};
