// The callback path allocates, frees, locks and prints nothing. This binary
// puts its own malloc, calloc, realloc, free, pthread_mutex_lock and write in
// front of the C library's and counts every call made while the calling
// thread runs the back (the audio callback's ticks), with a patch of every
// registered kind running on a real stream.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "core/memory.h"
#include "core/front.h"
#include "ugens/catalog.h"
#include "units/unit.h"
#include "tests/realtime/device_environment.h"
#include "zorv.h"

extern "C" {
// glibc's own entry points, declared by hand because no public header declares them. Forwarding to
// them directly needs no dlsym lookup, which could itself allocate and come back into the
// replacements below.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {
// The counters are never reset: a test reads one before and after and compares the difference.
// Constant initialization makes them usable by allocations that run before main.
std::atomic<int> gHeapCalls{0};
std::atomic<int> gLockCalls{0};
std::atomic<int> gWriteCalls{0};

// Runs inside malloc and the other replacements, so it must not allocate, lock or print itself.
// Relaxed order is enough, as no other data is published through the counters.
void Count(std::atomic<int>& counter) {
    if (ZorvS_InBack()) counter.fetch_add(1, std::memory_order_relaxed);
}

using LockFunction = int (*)(pthread_mutex_t*);
using WriteFunction = ssize_t (*)(int, const void*, size_t);

// One unit of every registered kind, wired so that every family computes on
// real signals: oscillators into filters into buses and the line output,
// players fed with queued data, recorders writing into a queued sample.
void BuildEveryKind() {
    // The ASSERT macros return from the enclosing function, so this one has to stay void.
    const int32_t sine = Zorv_CreateUnit(ZORV_UNIT_WAVE_SINE, 0, 0);
    const int32_t sample = Zorv_CreateSample(4096, 1);
    const int32_t stereo = Zorv_CreateSample(4096, 2);
    const int32_t envelope = Zorv_CreateEnvelope(2);
    const int32_t table = Zorv_CreateTable(64);
    // Two doubles make one envelope frame, so these four values are the 2 frames written below.
    const double frames[] = {0.01, 1.0, 0.01, 0.0};
    ASSERT_EQ(Zorv_WriteEnvelope(envelope, 0, frames, 2), 0);
    // 4096 frames of 2 channels need 8192 values; the mono sample and the table read only the
    // start of the same buffer.
    std::vector<int16_t> values(8192, 1000);
    ASSERT_EQ(Zorv_WriteSample(sample, 0, values.data(), 4096), 0);
    ASSERT_EQ(Zorv_WriteSample(stereo, 0, values.data(), 4096), 0);
    ASSERT_EQ(Zorv_WriteTable(table, 0, values.data(), 64), 0);
    for (const ZorvUnitClass* cls : ZorvCatalogClasses()) {
        const int32_t unit = Zorv_CreateUnit(static_cast<int32_t>(cls->zvc_TypeId), 0, 512);
        ASSERT_GT(unit, 0) << std::hex << cls->zvc_TypeId;
        for (int p = 0; p < cls->zvc_NumPorts; ++p) {
            const ZorvPortDesc& port = cls->zvc_Ports[p];
            if (port.zvp_Kind == ZV_PORT_INPUT && unit != sine) {
                Zorv_ConnectUnits(sine, ZORV_PORT_OUTPUT, 0, unit, static_cast<int32_t>(port.zvp_Id), 0);
            } else if (port.zvp_Kind == ZV_PORT_TABLE) {
                ASSERT_EQ(Zorv_UseTable(unit, static_cast<int32_t>(port.zvp_Id), 0, table), 0);
            } else if (port.zvp_Kind == ZV_PORT_QUEUE) {
                // The port's default value selects the sample: 2.0 lies above 1.5 and takes the
                // two-channel one, 1.0 takes the mono one.
                const bool isStereo = port.zvp_Default > 1.5f;
                const bool isEnvelope = cls->zvc_TypeId == ZORV_UNIT_PLAYER_ENVELOPE;
                const int32_t data = isEnvelope ? envelope : (isStereo ? stereo : sample);
                const int32_t count = isEnvelope ? 2 : 4096;
                // Looped so the data outlasts the measurement: at 64 frames a tick, 4096 frames
                // played one for one last 64 ticks, against the 2000 measured.
                ASSERT_EQ(Zorv_QueueData(unit, port.zvp_Id, data, 0, count, ZORV_QUEUE_LOOP), 0);
            }
        }
        ASSERT_EQ(Zorv_StartUnit(unit), 0);
    }
}
}  // namespace

// Defined with C linkage outside the unnamed namespace, so that calls from shared libraries bind
// to it too.
extern "C" void* malloc(size_t size) {
    Count(gHeapCalls);
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
    Count(gHeapCalls);
    return __libc_calloc(count, size);
}
// Counts once, even when the block has to move.
extern "C" void* realloc(void* block, size_t size) {
    Count(gHeapCalls);
    return __libc_realloc(block, size);
}
// Freeing null does nothing, so it is not counted.
extern "C" void free(void* block) {
    if (block != nullptr) Count(gHeapCalls);
    __libc_free(block);
}
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    // RTLD_NEXT finds the definition after this one; a plain lookup by name could return this
    // function and recurse without end. The static keeps the result after the first call.
    static const auto real = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    Count(gLockCalls);
    return real(mutex);
}
extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
    Count(gWriteCalls);
    return real(fd, data, size);
}

TEST(CallbackSafety, TheCountersSeeCallsMadeInsideTheBack) {
    const int before = gHeapCalls.load();
    {
        // Marks this thread as running the back until the block closes, so the check below is
        // outside the count.
        ZorvS_BackScope back;
        void* block = std::malloc(16);
        std::free(block);
    }
    // One malloc and one free make 2.
    EXPECT_EQ(gHeapCalls.load() - before, 2) << "the interposed allocator is in use";
}

TEST(CallbackSafety, CallbackPathAllocatesLocksAndPrintsNothing) {
    ASSERT_EQ(Zorv_Initialize(), 0);
    ASSERT_EQ(Zorv_Start(0, 44100.0), 0) << "the ALSA file device should be the default device";
    BuildEveryKind();
    // Read before the baselines, while the sleep target comes from a later reading, so the span
    // checked below is at least 2000 ticks.
    const int32_t ticksBefore = Zorv_GetTickCount();
    const int heap = gHeapCalls.load();
    const int locks = gLockCalls.load();
    const int writes = gWriteCalls.load();
    // This thread's own calls while it waits are not counted, since it is not in the back.
    ASSERT_EQ(Zorv_SleepUntilTick(Zorv_GetTickCount() + 2000), 0);
    EXPECT_GE(Zorv_GetTickCount() - ticksBefore, 2000);
    EXPECT_EQ(gHeapCalls.load() - heap, 0) << "heap calls on the callback path";
    EXPECT_EQ(gLockCalls.load() - locks, 0) << "mutex locks on the callback path";
    EXPECT_EQ(gWriteCalls.load() - writes, 0) << "output on the callback path";
    ASSERT_EQ(Zorv_Stop(), 0);
    EXPECT_EQ(Zorv_Terminate(), 0);
}
