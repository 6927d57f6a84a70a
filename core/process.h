// Where the engine's state lives, and when it is reset. Every piece of
// mutable state of the engine sits in one of four records:
//
//   gZorvFront (core/front.h): counts, the token table, rates, flags, engine
//     time, the FIFO with its entries, the message and return handlers, the
//     return list, the "wait for room" step, the back-gone flag. Cleared
//     whole at the first Zorv_Initialize, then filled again (the handlers
//     are registered, the host installs its wait); left as it is by the
//     final Zorv_Terminate.
//   gZorvBack (back/back.h): run lists, the stereo mix, the line input, the
//     scheduler, the SawMulti and triangle sets, the scratch blocks. Run
//     lists, block pointers, sets and scheduler are set again at the first
//     Zorv_Initialize, and the scratch bus block is cleared there; the final
//     Zorv_Terminate drains and flushes the back and frees the two sets.
//   gZorvHost (host/host.h): the stream, the host mutex and the readers of
//     the stream's load. Made at the first Zorv_Initialize, freed at the
//     final Zorv_Terminate; none in between.
//   gZorvProcess (here): what survives a fresh initialisation and lives as
//     long as the library is loaded. Never cleared.
//
// Outside them the engine holds only constant tables (port tables, class
// records, kind lists, texts).
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "core/front.h"

struct ZorvProcess {
    // Generation counters of the token slots (15 bits used), so that a token
    // of an earlier engine stays invalid in the next one.
    uint16_t zvf_Generations[ZORV_MAX_THINGS];
    // The line counter of the sample trace.
    int32_t zvf_TraceLine;
    // The shared random generator of the noise kinds.
    uint32_t randomState;
    // The thread running the back, and how deeply it is nested; only one
    // thread runs the back at a time. Thread-local storage is avoided on
    // purpose: in a library loaded at run time its first use in a new thread
    // (the audio callback's) may allocate. The depth is written only by the
    // thread running the back.
    std::atomic<pthread_t> backThread;
    int backDepth;
    // Heap calls made while running the back (a diagnostic: always 0).
    std::atomic<int32_t> backHeapUses;
    // Where the tick engine reads the audio load before each block; none
    // means Zorv_GetUsage.
    double (*loadSource)();
};

extern ZorvProcess gZorvProcess;
