// The host record's life and the host mutex. Front only.
#include "host/host.h"

#include <cstdio>
#include <new>

#include "core/atomic.h"
#include "core/bridge.h"
#include "core/callframe.h"
#include "core/memory.h"
#include "zorv.h"

ZorvHost* gZorvHost = nullptr;

namespace {
// Only a real-time stream's ticks drain the FIFO in another thread.
int32_t TicksRun() { return ZVHost_StreamOpen(); }

// A distinct non-zero number for every live thread.
uintptr_t ThisThread() {
    static thread_local char marker;
    return reinterpret_cast<uintptr_t>(&marker);
}

ZorvHost* Host() { return ZorvA_Load(gZorvHost); }
}  // namespace

int32_t ZVHost_Initialize() {
    auto* host = static_cast<ZorvHost*>(ZorvF_AllocateMemory(sizeof(ZorvHost), "ZVHost_Start"));
    if (host == nullptr) {
        std::printf("ZVHost_Initialize failed!\n");
        std::fflush(stdout);
        return ZORV_ERR_MEMORY;
    }
    new (&host->zvh_Mutex) std::mutex();
    new (&host->zvh_UsageReaders) std::atomic<int32_t>(0);
    new (&host->zvh_Progress) std::atomic<uint64_t>(0);
    host->zvh_Held = 0;
    ZorvA_Store(gZorvHost, host);
    ZorvF_SetRoomWait({&TicksRun, &ZVHost_WaitForRoom});  // a post to a full FIFO waits for the ticks
    ZorvF_InstallHostLock({&ZVHost_Lock, &ZVHost_Unlock});  // the call frame enters this mutex
    return 0;
}

int32_t ZVHost_Free() {
    ZorvHost* host = Host();
    if (host == nullptr) return ZORV_ERR_HOST_INIT;
    ZorvF_SetRoomWait({nullptr, nullptr});
    ZorvA_Store(gZorvHost, static_cast<ZorvHost*>(nullptr));
    host->zvh_Mutex.~mutex();
    ZorvF_FreeMemory(host);
    return 0;
}

// A second entry by the thread inside the mutex is refused instead of
// deadlocking; the outer entry stays undisturbed.
int32_t ZVHost_Lock() {
    ZorvHost* host = Host();
    if (host == nullptr) return ZORV_ERR_HOST_INIT;
    const uintptr_t self = ThisThread();
    if (ZorvA_Load(host->zvh_Owner) == self) return ZORV_ERR_HOST_MUTEX;
    host->zvh_Mutex.lock();
    ZorvA_Store(host->zvh_Owner, self);
    host->zvh_Held = 1;
    return 0;
}

// Only the thread inside the mutex can leave it.
int32_t ZVHost_Unlock() {
    ZorvHost* host = Host();
    if (host == nullptr) return ZORV_ERR_HOST_INIT;
    if (ZorvA_Load(host->zvh_Owner) != ThisThread()) return ZORV_ERR_HOST_MUTEX;
    host->zvh_Held = 0;
    ZorvA_Store(host->zvh_Owner, uintptr_t{0});
    host->zvh_Mutex.unlock();
    return 0;
}

int32_t ZVHost_IsRunning() {
    ZorvHost* host = Host();
    return (host != nullptr && (ZorvA_Load(host->zvh_Flags) & ZVHOST_RUNNING) != 0) ? 1 : 0;
}
