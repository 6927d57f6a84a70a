// The call-sequence fuzz target: each input is a sequence of engine calls
// on a fresh engine in non-real-time mode. Whatever the calls were, stopping
// the engine must leave no thing and no allocation behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/front.h"
#include "tests/fuzz/call_driver.h"
#include "zorv.h"

namespace {
double FrameRate(zorv_fuzz::Bytes& in) {
    switch (in.U8() % 4) {
        case 0: return 44100.0;
        case 1: return 48000.0;
        case 2: return 8000.0;
        default: return in.F64();  // NaN and values not above 1 give 44100
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zorv_fuzz::Bytes in(data, size);
    if (Zorv_StartEngine(ZORV_START_NON_REAL_TIME, FrameRate(in)) != 0) {
        std::fprintf(stderr, "the engine did not start\n");
        std::abort();
    }
    zorv_fuzz::CallDriver driver;
    while (!in.Empty()) driver.Step(in);

    const int32_t live = Zorv_StopEngine();
    if (live != 0 || gZorvFront.zvf_ThingCount != 0 || gZorvFront.zvf_InitCount != 0) {
        std::fprintf(stderr, "after %lld calls the stopped engine left %d allocations and %d things (init count %d)\n",
                     static_cast<long long>(driver.calls()), live, gZorvFront.zvf_ThingCount,
                     gZorvFront.zvf_InitCount);
        std::abort();
    }
    return 0;
}
