// The back: the tick engine and the timed command scheduler. Everything here
// runs as the back (the audio callback, or the caller computing ticks in
// non-real-time mode, or a posting caller draining the FIFO while no tick can
// run) and may assume that no other thread runs the back at the same time.
// Nothing here allocates, frees, locks or waits; it prints only in the debug
// features (the running-unit count and the sample trace).
#pragma once

#include <cstdint>

#include "core/ringlist.h"
#include "units/compute.h"
#include "units/unit.h"

struct ZorvCommand;

constexpr int32_t ZORV_TICK_FRAMES = 64;
constexpr int32_t ZORV_BLOCKS_PER_TICK = 8;
constexpr int32_t ZORV_SCHEDULER_BUCKETS = 256;

struct ZorvScheduler {
    int32_t now;  // the next tick whose commands have not been executed
    ZorvNode buckets[ZORV_SCHEDULER_BUCKETS];  // each sorted by time
};

// The back's own state; what the running units share with it is the compute
// state (units/compute.h).
struct ZorvBack {
    float mixLeft[ZORV_TICK_FRAMES];     // the tick's stereo mix
    float mixRight[ZORV_TICK_FRAMES];
    float inputLeft[ZORV_TICK_FRAMES];   // the tick's line input
    float inputRight[ZORV_TICK_FRAMES];
    ZorvScheduler scheduler;
    // Two ticks of 16-bit stereo computed by a non-real-time wait, whose
    // contents nobody reads.
    int16_t scratchOutput[2 * 2 * ZORV_TICK_FRAMES];
};

// Reset rules in core/process.h.
extern ZorvBack gZorvBack;

// Life of the back: at a fresh initialisation, and at the final termination.
void ZorvS_InitBack();
// Gives the bridge the back's handler of every message kind (in InitBack).
void ZorvS_RegisterDispatch();
void ZorvS_TermBack();

// The tick engine. Frames are interleaved stereo 16-bit, left first.
int32_t ZorvS_RunTicks(const int16_t* input, int16_t* output);
int32_t ZorvS_Tick(const int16_t* input, int16_t* output);
// One tick with the line input and the stereo mix as single-precision
// frames, interleaved, left first: the input is taken as it is (no scaling),
// the mix is handed over before the 16-bit conversion. Both buffers must be
// present.
int32_t ZorvS_TickFloat(const float* input, float* output);
int32_t ZorvS_RunUnitList(ZorvNode* list);
void ZorvS_ApplyStopRequests(ZorvNode* list);
void ZorvS_TraceSample(float x);
int32_t ZorvS_CountRunningUnits();

// The scheduler.
int32_t ZorvS_SchedulerBucket(int32_t tick);
void ZorvS_InitScheduler(ZorvScheduler* scheduler, int32_t tick);
void ZorvS_Schedule(ZorvScheduler* scheduler, int32_t time, ZorvCommand* node);
void ZorvS_RunScheduler(ZorvScheduler* scheduler, int32_t tick);
void ZorvS_RunSchedulerTick(ZorvScheduler* scheduler);
void ZorvS_FlushScheduler(ZorvScheduler* scheduler);
int32_t ZorvS_ExecuteCommand(ZorvCommand* node);

// Computes with denormal numbers flushed to zero (inputs and results) for
// as long as it lives, then restores the thread's floating-point mode. Every
// batch of ticks runs inside one, in real time and in non-real-time mode
// alike, so both give the same frames.
class ZorvS_DenormalScope {
public:
    ZorvS_DenormalScope();
    ~ZorvS_DenormalScope();
    ZorvS_DenormalScope(const ZorvS_DenormalScope&) = delete;
    ZorvS_DenormalScope& operator=(const ZorvS_DenormalScope&) = delete;

private:
    unsigned saved_;
};

// Test seam: where the tick engine reads the audio load before each block.
// The engine reads Zorv_GetUsage; tests may put another source in its place.
using ZorvLoadSource = double (*)();
void ZorvS_SetLoadSource(ZorvLoadSource source);
