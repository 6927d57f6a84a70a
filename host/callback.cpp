// The stream's callback, on the back: the sound card's buffer of frames is
// computed two ticks (128 frames) at a time. Back only; host/stream.cpp
// opens the stream that calls it.
#include <portaudio.h>

#include "back/back.h"
#include "host/host.h"
#include "zorv.h"

namespace {
constexpr unsigned long kFramesPerRun = 2 * ZORV_TICK_FRAMES;  // one ZorvS_RunTicks
constexpr int kSamplesPerRun = 2 * static_cast<int>(kFramesPerRun);
}  // namespace

int ZVHost_Callback(const void* input, void* output, unsigned long frames, double /*outputTime*/, void* /*host*/) {
    const auto* in = static_cast<const int16_t*>(input);
    auto* out = static_cast<int16_t*>(output);
    for (unsigned long done = 0; done + kFramesPerRun <= frames; done += kFramesPerRun) {
        ZorvS_RunTicks(in, out);
        if (in != nullptr) in += kSamplesPerRun;
        if (out != nullptr) out += kSamplesPerRun;
    }
    return paContinue;
}
