// The main job of this release: start the engine in non-real-time mode,
// compute a second of ticks in this thread and report what the engine did.
// Units and rendering to a file arrive with the unit library.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zorv.h"

namespace {
int Fail(const char* what, int32_t code) {
    std::fprintf(stderr, "zorv_demo: %s failed: %d %s\n", what, code, Zorv_ErrorCodeToText(code));
    return EXIT_FAILURE;
}

void Usage() {
    std::fprintf(stderr, "usage: zorv_demo [--seconds N]   (N from 1 to 600, default 1)\n");
}
}  // namespace

int main(int argc, char** argv) {
    long seconds = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || seconds < 1 || seconds > 600) {
                Usage();
                return 2;
            }
        } else {
            Usage();
            return 2;
        }
    }

    Zorv_SetTrace(1);
    int32_t status = Zorv_StartEngine(ZORV_START_NON_REAL_TIME, 44100.0);
    if (status < 0) return Fail("Zorv_StartEngine", status);

    const int32_t ticks = static_cast<int32_t>(seconds * Zorv_GetTickRate());
    const int32_t start = Zorv_GetTickCount();
    status = Zorv_SleepUntilTick(start + ticks);
    if (status < 0) return Fail("Zorv_SleepUntilTick", status);

    std::printf("Computed %d ticks (%d frames at %.0f frames per second) in non-real-time mode.\n",
                Zorv_GetTickCount(), Zorv_GetFrameCount(), Zorv_GetFrameRate());
    Zorv_Debug(1, 0);
    Zorv_SleepForTicks(1);  // lets the engine answer the debug request

    const int32_t leaked = Zorv_StopEngine();
    if (leaked != 0) return Fail("Zorv_StopEngine (allocations still live)", leaked);
    std::printf("Engine stopped cleanly: no allocation left live.\n");
    return EXIT_SUCCESS;
}
