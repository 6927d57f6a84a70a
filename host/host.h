// The host: the engine's link to the machine. One host record holds the
// audio stream and the host mutex that serialises callers' state-changing
// calls. The back never takes the mutex.
// Front, but the callback, which is marked.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

struct ZorvHost {
    void* zvh_Stream;            // the open audio stream, or none
    std::mutex zvh_Mutex;        // excludes other threads
    int32_t zvh_Flags;           // bit 0: the engine is started (running flag)
    int32_t zvh_Held;            // 1 while a thread is inside the mutex
    uintptr_t zvh_Owner;         // the thread inside the mutex, 0 when none
    int32_t zvh_LibraryOpen;     // 1 while the audio library is initialised for a stream
    // Callers of Zorv_GetUsage inside the stream's load query: the stream is
    // closed only once none is left, so a query never uses a released stream.
    std::atomic<int32_t> zvh_UsageReaders;
};

// None before the first Zorv_Initialize and after the final Zorv_Terminate
// (core/process.h has the reset rules of every record).
extern ZorvHost* gZorvHost;

constexpr int32_t ZVHOST_RUNNING = 1;

// Front, at the first initialisation and the final termination.
int32_t ZVHost_Initialize();
int32_t ZVHost_Free();
// The host mutex (steps 2 and 5 of the call frame).
int32_t ZVHost_Lock();
int32_t ZVHost_Unlock();
// 1 while the engine is started (a stream runs, or a non-real-time start).
int32_t ZVHost_IsRunning();

// The stream: start (real time, or only the running flag in non-real-time
// mode), stop, and the real-time wait for a tick.
int32_t ZVHost_Start(int32_t flags, double rate);
int32_t ZVHost_Stop();
int32_t ZVHost_SleepUntilTick(int32_t tick);
// 1 when the host API a start with these flags would use has the default
// devices it needs, 0 when not; quiet, and harmless while a stream runs.
int32_t ZVHost_HasDevices(int32_t flags);
// Back (host/callback.cpp): the audio library's callback, two ticks per 128
// frames; returns 0 to go on.
int ZVHost_Callback(const void* input, void* output, unsigned long frames, double outputTime, void* host);
