// The allocator and the marker of the thread that runs the back, shared by
// both sides: only the front allocates and frees, in any caller's thread;
// the back enters the marker's scope around its work, and the allocator
// counts a heap use made inside it, which must never happen.
#include "core/memory.h"

#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/atomic.h"
#include "core/front.h"
#include "core/process.h"

namespace {
void NoteHeapUse() {
    if (ZorvS_InBack()) gZorvProcess.backHeapUses.fetch_add(1, std::memory_order_relaxed);
}

// The count is changed atomically: the data calls allocate their block
// before they enter the host mutex, so two callers may count at once.
void CountAllocation(int32_t delta) {
    ZorvA_FetchAddRelaxed(gZorvFront.zvf_AllocCount, delta);
}

void FreePool(ZorvNode* pool) {
    while (ZorvNode* node = ZorvL_RemoveFirst(pool)) ZorvF_FreeMemory(node);
}
}  // namespace

ZorvS_BackScope::ZorvS_BackScope() {
    if (gZorvProcess.backDepth++ == 0) gZorvProcess.backThread.store(pthread_self(), std::memory_order_release);
}

ZorvS_BackScope::~ZorvS_BackScope() {
    if (--gZorvProcess.backDepth == 0) gZorvProcess.backThread.store(pthread_t{}, std::memory_order_release);
}

bool ZorvS_InBack() {
    const pthread_t back = gZorvProcess.backThread.load(std::memory_order_acquire);
    return back != pthread_t{} && pthread_equal(back, pthread_self()) != 0;
}
int32_t ZorvS_BackHeapUses() { return gZorvProcess.backHeapUses.load(std::memory_order_relaxed); }

void* ZorvF_AllocateMemory(int32_t size, const char* /*tag: names the use for readers*/) {
    NoteHeapUse();
    if (size < 0) return nullptr;
    void* block = std::calloc(1, size > 0 ? static_cast<size_t>(size) : 1u);
    if (block == nullptr) return nullptr;
    CountAllocation(+1);
    return block;
}

void* ZorvF_AllocateLines(int32_t size, const char* /*tag*/) {
    NoteHeapUse();
    if (size < 0) return nullptr;
    constexpr size_t kLine = 64;
    const size_t rounded = (static_cast<size_t>(size) + kLine - 1) / kLine * kLine;
    void* block = std::aligned_alloc(kLine, rounded > 0 ? rounded : kLine);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, rounded > 0 ? rounded : kLine);
    CountAllocation(+1);
    return block;
}

void ZorvF_FreeMemory(void* block) {
    if (block == nullptr) return;
    NoteHeapUse();
    std::free(block);
    CountAllocation(-1);
}

ZorvNode* ZorvF_AllocateQueuedNode(ZorvNode* pool, int32_t size) {
    if (ZorvNode* reused = ZorvL_RemoveFirst(pool)) return reused;
    auto* node = static_cast<ZorvNode*>(ZorvF_AllocateMemory(size, "ZorvF_AllocateQueuedNode"));
    if (node != nullptr) ZorvL_Init(node);
    return node;
}

void ZorvF_FreePools() {
    FreePool(&gZorvFront.zvf_FreeSegments);
    FreePool(&gZorvFront.zvf_FreeCommands);
}

