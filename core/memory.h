// The engine's one allocator. Every heap block of the engine comes from here,
// zero-filled, and is counted in zvf_AllocCount; the final Zorv_Terminate
// returns that count. Only the front allocates and frees: the back hands
// everything it gives up to the front on the return list.
#pragma once

#include <cstdint>

#include "core/ringlist.h"

void* ZorvF_AllocateMemory(int32_t size, const char* tag);
void ZorvF_FreeMemory(void* block);

// Takes a node from a free pool as it is (links self-pointing, other fields
// as last used) or allocates a zeroed one; nullptr when that fails.
ZorvNode* ZorvF_AllocateQueuedNode(ZorvNode* pool, int32_t size);
// Frees every node of both free pools.
void ZorvF_FreePools();

// x * 32768 rounded to single precision, then to the nearest integer (ties
// to even), clamped to -32768..32767.
int16_t ZorvS_FloatToShort(float x);

// Marks code that runs as the back (ticks, FIFO drains, the scheduler flush).
// The allocator counts any allocation or free made inside such a scope, so
// tests can prove the back never does either.
class ZorvS_BackScope {
public:
    ZorvS_BackScope();
    ~ZorvS_BackScope();
    ZorvS_BackScope(const ZorvS_BackScope&) = delete;
    ZorvS_BackScope& operator=(const ZorvS_BackScope&) = delete;
};
bool ZorvS_InBack();
// Allocations and frees attempted inside a back scope since the library was
// loaded (0 unless something is broken).
int32_t ZorvS_BackHeapUses();
