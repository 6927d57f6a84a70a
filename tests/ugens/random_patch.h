// Random patches of every unit kind, built and changed through the exported
// calls from a seed. A seed makes the same calls in the same order whatever
// the dispatch path, and no choice depends on what a call returned, so two
// engines given one seed must read the same values: the float mix of every
// tick, every port part after every tick and the status of every call.
#pragma once

#include <cstdint>

#include "ugens/simd.h"

namespace zorv_test {

// Where a value of the trace comes from, for the message of a mismatch.
struct TraceLabel {
    enum Source : uint8_t { kMix, kPort, kFrames, kStatus };
    Source source = kStatus;
    int32_t tick = 0;          // ticks computed before the value was read
    int32_t unit = -1;         // the unit's index in the patch, in creation order
    uint32_t kind = 0;         // its type id
    uint32_t port = 0;         // port id
    int32_t part = 0;          // part; for the mix, the frame times 2 plus the channel
    const char* call = "";     // the call whose status this is
};

// Takes the values of a run in order; returning false ends the run.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual bool Value(float value, const TraceLabel& label) = 0;
    virtual bool Status(int32_t status, const TraceLabel& label) = 0;
};

struct PatchOptions {
    int ticks = 40;          // ticks rendered after the patch is built
    bool listOrder = false;  // every run list in list order, without a plan
};

// Initialises an engine, takes the path, builds the seed's patch and runs it
// in non-real-time mode, then terminates the engine. Returns what the final
// Zorv_Terminate returned (the allocations left live).
int32_t RunRandomPatch(uint64_t seed, ZVU_SimdPath path, const PatchOptions& options, TraceSink& sink);

// The names of kinds and ports, for messages ("?" for an unknown id).
const char* KindName(uint32_t typeId);
const char* PortName(uint32_t portId);

}  // namespace zorv_test
