// Signal types: the conversion of a value written into a port. Computed in
// double precision from the frame rate current when it runs, stored as float.
// Shared by both sides: the front converts defaults at creation, the back a
// value it applies at its tick.

#include "core/front.h"
#include "core/plain_math.h"
#include "units/unit.h"
#include "zorv.h"

// The public numbers of the signal types are the engine's own.
static_assert(ZV_SIGNAL_SIGNED == ZORV_SIGNAL_SIGNED && ZV_SIGNAL_UNSIGNED == ZORV_SIGNAL_UNSIGNED &&
              ZV_SIGNAL_FREQUENCY == ZORV_SIGNAL_FREQUENCY && ZV_SIGNAL_SAMPLE_RATE == ZORV_SIGNAL_SAMPLE_RATE &&
              ZV_SIGNAL_HALF_LIFE == ZORV_SIGNAL_HALF_LIFE && ZV_SIGNAL_RAMP_TIME == ZORV_SIGNAL_RAMP_TIME &&
              ZV_SIGNAL_FILTER_FREQUENCY == ZORV_SIGNAL_FILTER_FREQUENCY && ZV_SIGNAL_RAW == ZORV_SIGNAL_RAW);

namespace {
constexpr double kPiSingle = static_cast<double>(3.14159265358979323846f);  // pi rounded to float
}  // namespace

// A value and a result subnormal in single precision are zero of their sign
// (ZVU_FlushSubnormal), on either side and in any flush mode.
int32_t ZVU_ConvertSignal(uint32_t signalType, float value, float* result) {
    const double x = ZVU_FlushSubnormal(value);
    const double fs = gZorvFront.zvf_FrameRate;
    const double twoOverRate = 2.0 / fs;
    // Before the first start the frame rate is 0 and so is the frame period:
    // a filter frequency then gives the coefficient 0, not sin(infinity).
    const double period = fs > 0.0 ? 1.0 / fs : 0.0;
    double y = x;
    switch (signalType) {
        case ZV_SIGNAL_SIGNED: y = ZVU_Clip(x, -1.0, 1.0); break;
        case ZV_SIGNAL_UNSIGNED: y = ZVU_Clip(x, 0.0, 2.0); break;
        case ZV_SIGNAL_FREQUENCY:
        case ZV_SIGNAL_SAMPLE_RATE:
        case ZV_SIGNAL_RAW: break;
        case ZV_SIGNAL_HALF_LIFE: y = (x < twoOverRate) ? 1.0 : 1.0 - ZorvM_PowHalf(1.0 / (x * fs)); break;
        case ZV_SIGNAL_RAMP_TIME: y = (x < twoOverRate) ? 1.0 : 1.0 / (x * fs); break;
        case ZV_SIGNAL_FILTER_FREQUENCY: y = 2.0 * ZorvM_Sin(x * kPiSingle * period); break;
        default: return ZORV_ERR_INVALID_SIGNAL_TYPE;
    }
    *result = ZVU_RoundFlushed(y);
    return 0;
}
