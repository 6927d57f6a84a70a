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
    // Front threads inside a query of the stream (its load, whether it is
    // active): the stream is closed only once none is left, so a query never
    // uses a released stream.
    std::atomic<int32_t> zvh_UsageReaders;
    // The stream's progress as the front last saw it: the tick count in the
    // high 32 bits, and in the low 32 the steady clock's milliseconds (mod
    // 2^32) when that count was first seen. One word, so that every thread
    // sees a count together with the time it started.
    std::atomic<uint64_t> zvh_Progress;
    // How long the stream may compute no tick before it counts as stalled:
    // the longer of a second and 100 ticks' time at the frame rate.
    int32_t zvh_StallMilliseconds;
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

// The stream's health (host/health.cpp). Front, any thread, no lock.
// 1 while a real-time stream is open: its callback is what computes ticks.
int32_t ZVHost_StreamOpen();
// 0 while the open stream computes ticks; ZORV_ERR_STREAM_STOPPED when the
// audio library reports it ended (its server went away, the device was
// lost) or when it computed no tick for zvh_StallMilliseconds. A stalled
// stream that resumes is fine again; an ended one stays ended until the
// stop. 0 without a real-time stream.
int32_t ZVHost_CheckStream();
// The real-time wait for a tick: 0, -65 when not started or stopped
// meanwhile, ZORV_ERR_STREAM_STOPPED when the stream stops or stalls.
int32_t ZVHost_SleepUntilTick(int32_t tick);
// A post's wait for room in the full FIFO, inside the host mutex: 0 once
// the stream's ticks made room, -80 when the stream ended or the stall
// bound passed first. Every such wait ends at the same moment, the bound
// after the last tick, so threads queued on the mutex behind one give up
// at once instead of each waiting a bound of its own.
int32_t ZVHost_WaitForRoom();
// The start of the watch, when a stream starts (front, inside the start).
void ZVHost_WatchFrom(ZorvHost* host, double rate);

// The stream as the audio library reports it (host/stream.cpp): 1 when it
// ended (the finished callback ran, or it is no longer active), else 0.
int32_t ZVHost_StreamEnded();
// 1 when the host API a start with these flags would use has the default
// devices it needs, 0 when not; quiet, and harmless while a stream runs.
int32_t ZVHost_HasDevices(int32_t flags);
// Hands the audio library the JACK client name a program set with
// Zorv_SetAudioClientName, "zorv" by default (host/client_name.cpp); called
// before every initialisation of the library, which reads it then. Nothing
// where the library has no JACK host API.
void ZVHost_NameClient();
// Back (host/callback.cpp): the audio library's callback, two ticks per 128
// frames; returns 0 to go on.
int ZVHost_Callback(const void* input, void* output, unsigned long frames, double outputTime, void* host);
