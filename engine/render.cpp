// Pull mode: the caller asks for a number of ticks and gets their frames in
// its own buffers, computed in its own thread under the host mutex, the way
// Zorv_SleepUntilTick computes them in non-real-time mode. The frames are the
// ones the audio callback would hand to the sound card for the same calls.
// Front: the caller computes the back's ticks itself.
#include <cstddef>

#include "back/back.h"
#include "core/callframe.h"
#include "core/front.h"
#include "host/host.h"
#include "zorv.h"

namespace {
constexpr ptrdiff_t kSamplesPerTick = 2 * ZORV_TICK_FRAMES;

// The line input of a caller that gives none: silence, not the last input.
const int16_t kSilentShorts[kSamplesPerTick] = {};
const float kSilentFloats[kSamplesPerTick] = {};

// Validates under the host mutex, then computes `ticks` ticks one by one,
// advancing both buffers a tick at a time. Returns the ticks computed.
template <typename Sample, typename TickCall>
int32_t Render(int32_t ticks, const Sample* input, Sample* output, const Sample* silence, TickCall tick) {
    ZorvCallFrame frame(ZorvCallFrame::NoCollect{});
    if (!frame.entered()) return frame.status();
    if (!ZVHost_IsRunning()) return ZORV_ERR_NOT_STARTED;
    if ((gZorvFront.zvf_StartFlags & ZORV_START_NRT_FLAG) == 0) return ZORV_ERR_NOT_SUPPORTED;
    if (ticks < 0) return ZORV_ERR_OUT_OF_RANGE;
    if (ticks > 0 && output == nullptr) return ZORV_ERR_OUT_OF_RANGE;
    ZorvS_DenormalScope flushDenormals;
    for (int32_t t = 0; t < ticks; ++t) {
        tick(input != nullptr ? input + t * kSamplesPerTick : silence, output + t * kSamplesPerTick);
    }
    return ticks;
}
}  // namespace

extern "C" int32_t Zorv_RenderTicks(int32_t ticks, const int16_t* input, int16_t* output) {
    return Render(ticks, input, output, kSilentShorts, &ZorvS_Tick);
}

extern "C" int32_t Zorv_RenderTicksFloat(int32_t ticks, const float* input, float* output) {
    return Render(ticks, input, output, kSilentFloats, &ZorvS_TickFloat);
}
