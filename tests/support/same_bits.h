// The bench for "the same bits as the scalar path": build a patch, render it
// tick by tick on a dispatch path, keeping every value the tick made (the
// stereo mix, the 16-bit frames, every output part of every unit), and
// compare two renders, naming the first value that differs: its tick, its
// unit and port, and both values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "ugens/simd.h"

namespace zorv_test {

// A patch under construction: its units in creation order, which is the
// order in which a render keeps their outputs.
struct Patch {
    std::vector<int32_t> units;

    // Expecting success of every call.
    int32_t Unit(int32_t typeId, int32_t param = 0);
    static void Set(int32_t unit, int32_t port, double value, int32_t part = 0);
    static void Connect(int32_t from, int32_t to, int32_t port, int32_t fromPart = 0, int32_t toPart = 0);
    void StartAll() const;
};

using PatchBuild = std::function<void(Patch&)>;
// Called before every tick (0, 1, ...), to change the patch as it plays.
using PatchAtTick = std::function<void(const Patch&, int tick)>;

struct Trace;
// Called after every tick, to keep what the outputs do not show (a phase, a
// filter's history: KeepState) or to look at the patch at that tick.
using PatchAfterTick = std::function<void(const Patch&, int tick, Trace&)>;

// Where a value of a render comes from.
enum class TraceSource : uint8_t { MixLeft, MixRight, Frames, Unit, State };

struct TraceLabel {
    int32_t tick;
    TraceSource source;
    int32_t unit;   // index in Patch::units (TraceSource::Unit and State)
    uint32_t port;  // port id (TraceSource::Unit)
    int32_t part;
    int32_t frame;  // within the tick's mix or frames, or the part's block
    const char* state = nullptr;  // what a TraceSource::State value is
};

// Every value of every tick, as bits (a 16-bit frame as its unsigned
// value), in this order each tick: the output parts of every unit of the
// patch (units created as it plays included, from their first tick), what
// the after-tick step keeps, then the left mix, the right mix and the
// interleaved frames.
struct Trace {
    std::vector<uint32_t> bits;
    std::vector<TraceLabel> labels;
    std::vector<uint32_t> typeIds;  // of every unit of the patch
    int peak = 0;                   // the largest 16-bit frame, in magnitude
};

// Keeps a value of unit `unit` (its index in Patch::units) that its outputs
// do not show, named `state` (a string that outlives the trace).
void KeepState(Trace& trace, int tick, int32_t unit, const char* state, float value);

// Initialises the engine, chooses `path`, starts it in non-real-time mode,
// builds the patch and computes `ticks` ticks as the stream and the sleeps
// compute them (denormals flushed), then terminates.
Trace RenderOnPath(ZVU_SimdPath path, const PatchBuild& build, const PatchAtTick& atTick, int ticks,
                   const PatchAfterTick& afterTick = nullptr);

// Success when both renders hold the same bits; otherwise the first value
// that differs, with its tick, where it comes from and both values.
::testing::AssertionResult SameTrace(const Trace& got, const Trace& want);

}  // namespace zorv_test
