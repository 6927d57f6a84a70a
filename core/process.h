// Where the engine's state lives, and when it is reset. Every piece of
// mutable state of the engine sits in one of five records:
//
//   gZorvFront (core/front.h): counts, the token table, rates, flags, engine
//     time, the FIFO with its entries, the message and return handlers, the
//     return list, the "wait for room" step, the back-gone flag. Cleared
//     whole at the first Zorv_Initialize, then filled again (the handlers
//     are registered, the host installs its wait); left as it is by the
//     final Zorv_Terminate.
//   gZorvCompute (units/compute.h): what the running units share with the
//     back: run lists, the current mix and input blocks, the scratch bus
//     block, the SawMulti and triangle sets, the vector path and its lane
//     kinds, the lane-state pool, the stop requests. Not cleared whole: run
//     lists, block pointers, sets, pool and stop requests are set again at
//     the first Zorv_Initialize, as are the path and its lane kinds, and the
//     scratch bus block is cleared there; the final Zorv_Terminate frees the
//     two sets.
//   gZorvBack (back/back.h): the tick's stereo mix and line input, the
//     scheduler, the scratch output. The scheduler is set again at the first
//     Zorv_Initialize; the final Zorv_Terminate drains and flushes the back.
//     The mix, the input and the scratch output are overwritten by every
//     tick.
//   gZorvHost (host/host.h): the stream, the host mutex and the readers of
//     the stream's load. Made at the first Zorv_Initialize, freed at the
//     final Zorv_Terminate; none in between.
//   gZorvProcess (here): what survives a fresh initialisation and lives as
//     long as the library is loaded: the slots' generations, the trace
//     line, the random state, the back's thread and its heap uses, the plan
//     generation, the load source. Never cleared.
//
// Outside them the engine holds the pointer to the host record, a marker
// per thread whose address names the thread (host/host.cpp), and tables
// that are not state: port tables, kind lists, texts, and the class records
// (a fresh initialisation links them into the registry again and sets the
// sine's compute for the vector path).
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "core/front.h"

// Constant-initialised (no code runs at load), as every field has its
// initial value here.
struct ZorvProcess {
    // Generation counters of the token slots (15 bits used), so that a token
    // of an earlier engine stays invalid in the next one.
    uint16_t generations[ZORV_MAX_THINGS] = {};
    // The line counter of the sample trace.
    int32_t traceLine = 0;
    // The shared random generator of the noise kinds.
    uint32_t randomState = 0;
    // The thread running the back, and how deeply it is nested; only one
    // thread runs the back at a time. Thread-local storage is avoided on
    // purpose: in a library loaded at run time its first use in a new thread
    // (the audio callback's) may allocate. The depth is written only by the
    // thread running the back.
    std::atomic<pthread_t> backThread{};
    int backDepth = 0;
    // Heap calls made while running the back, counted for the tests.
    std::atomic<int32_t> backHeapUses{0};
    // The batch plans' generation: counts up on every change a plan depends
    // on (front and back). Starts at 1, so that no unit (created with
    // generation 0) has a plan; 64 bits never wrap. A pass of the back reads
    // it once at its start into passGeneration.
    std::atomic<uint64_t> planGeneration{1};
    uint64_t passGeneration = 0;
    // Back: counts up at every port value the back applies, so that no batch
    // goes on with a value it kept from before (units/lane_states.h). Starts
    // at 1: a lane state marked 0 keeps nothing.
    uint64_t laneEpoch = 1;
    // Where the tick engine reads the audio load before each block; none
    // means Zorv_GetUsage.
    double (*loadSource)() = nullptr;
};

extern ZorvProcess gZorvProcess;
