// The call-sequence fuzz target: each input is a sequence of engine calls
// on a fresh engine in non-real-time mode, on a dispatch path the input
// chooses, checked against the driver's shadow model. Whatever the calls
// were, stopping the engine must leave no thing and no allocation behind.
// In its differential mode an input runs twice, on the scalar path and on a
// vector path, and every call must show the same results, frames and port
// values on both (NaNs taken as one value).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/front.h"
#include "core/process.h"
#include "tests/fuzz/call_driver.h"
#include "ugens/simd.h"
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

// What a fresh load of the library would start from, so that each input
// runs the same whatever ran before it: token generations, the noise
// generator, the trace line. Only while no engine lives.
void AsIfFreshlyLoaded() {
    std::fill(std::begin(gZorvProcess.generations), std::end(gZorvProcess.generations), 0);
    gZorvProcess.randomState = 0;
    gZorvProcess.traceLine = 0;
}

// Runs the calls of the input on a fresh engine on the path.
void Run(const uint8_t* data, size_t size, ZVU_SimdPath path, double rate, zorv_fuzz::DriverOptions options) {
    AsIfFreshlyLoaded();
    if (Zorv_Initialize() != 0 || (ZVU_UseSimdPath(path), Zorv_Start(ZORV_START_NON_REAL_TIME, rate)) != 0) {
        std::fprintf(stderr, "the engine did not start\n");
        std::abort();
    }
    zorv_fuzz::Bytes in(data, size);
    zorv_fuzz::CallDriver driver(options);
    while (!in.Empty()) driver.Step(in);

    const int32_t live = Zorv_StopEngine();
    if (live != 0 || gZorvFront.zvf_ThingCount != 0 || gZorvFront.zvf_InitCount != 0) {
        std::fprintf(stderr, "after %lld calls the stopped engine left %d allocations and %d things (init count %d)\n",
                     static_cast<long long>(driver.calls()), live, gZorvFront.zvf_ThingCount,
                     gZorvFront.zvf_InitCount);
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zorv_fuzz::Bytes head(data, size);
    const double rate = FrameRate(head);
    const uint8_t mode = head.U8();
    // The calls are the rest of the input.
    const uint8_t* calls = data + head.Position();
    const size_t count = size - head.Position();
    if (mode % 2 == 0) {  // one run, on any path, which the calls may change
        zorv_fuzz::DriverOptions options;
        options.switchPaths = true;
        Run(calls, count, static_cast<ZVU_SimdPath>(mode / 2 % ZVU_SIMD_PATHS), rate, options);
        return 0;
    }
    const auto path = static_cast<ZVU_SimdPath>(1 + mode / 2 % (ZVU_SIMD_PATHS - 1));
    if (!ZVU_SimdPathRuns(path)) return 0;
    std::vector<uint64_t> shown;
    zorv_fuzz::DriverOptions scalar;
    scalar.record = &shown;
    Run(calls, count, ZVU_SIMD_SCALAR, rate, scalar);
    zorv_fuzz::DriverOptions vector;
    vector.compare = &shown;
    Run(calls, count, path, rate, vector);
    return 0;
}
