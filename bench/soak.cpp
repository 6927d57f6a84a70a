// Soak: random churn of engine calls in non-real-time mode for a long time
// (ten minutes unless told otherwise), printing the process's resident size
// and the engine's counts every ten seconds, so that anything that grows
// shows. The calls come from the fuzz targets' call driver, fed by a seeded
// generator, with ticks kept near the present so that no command waits for
// ever.
//
//   zorv_soak [seconds] [report interval in seconds] [seed]
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "core/front.h"
#include "core/ringlist.h"
#include "tests/fuzz/call_driver.h"
#include "zorv.h"

namespace {
using Clock = std::chrono::steady_clock;

long ResidentKib() {
    long pages = 0;
    long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return -1;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
    std::fclose(statm);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void Report(double seconds, const zorv_fuzz::CallDriver& driver) {
    std::printf("%7.0f s  rss %7ld KiB  things %4d  allocations %5d  free commands %5d  free segments %4d  "
                "tick %9d  calls %11lld  failed %11lld\n",
                seconds, ResidentKib(), gZorvFront.zvf_ThingCount, gZorvFront.zvf_AllocCount,
                ZorvL_Count(&gZorvFront.zvf_FreeCommands), ZorvL_Count(&gZorvFront.zvf_FreeSegments),
                Zorv_GetTickCount(), static_cast<long long>(driver.calls()),
                static_cast<long long>(driver.failures()));
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    const double duration = argc > 1 ? std::atof(argv[1]) : 600.0;
    const double interval = argc > 2 ? std::atof(argv[2]) : 10.0;
    const auto seed = static_cast<uint32_t>(argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 12);
    if (Zorv_StartEngine(ZORV_START_NON_REAL_TIME, 44100.0) != 0) {
        std::fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    zorv_fuzz::CallDriver driver(zorv_fuzz::DriverOptions{.anyTick = false});
    std::mt19937 generator(seed);
    std::vector<uint8_t> chunk(4096);
    std::map<int32_t, int64_t> failures;  // by status

    const Clock::time_point start = Clock::now();
    double elapsed = 0.0;
    double nextReport = 0.0;
    while (elapsed < duration) {
        if (elapsed >= nextReport) {
            Report(elapsed, driver);
            nextReport += interval;
        }
        for (uint8_t& byte : chunk) byte = static_cast<uint8_t>(generator());
        zorv_fuzz::Bytes in(chunk.data(), chunk.size());
        while (!in.Empty()) {
            const int32_t status = driver.Step(in);
            if (status < 0) failures[status] += 1;
        }
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    Report(elapsed, driver);
    std::printf("failed calls by status:");
    for (const auto& [status, count] : failures) std::printf(" %d: %lld", status, static_cast<long long>(count));
    std::printf("\n");
    const int32_t live = Zorv_StopEngine();
    std::printf("stopped: %d allocations left, %d things\n", live, gZorvFront.zvf_ThingCount);
    return live == 0 && gZorvFront.zvf_ThingCount == 0 ? 0 : 1;
}
