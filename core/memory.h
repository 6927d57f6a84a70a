// The engine's one allocator. Every heap block of the engine comes from here,
// zero-filled, and is counted in zvf_AllocCount; the final Zorv_Terminate
// returns that count. Only the front allocates and frees: the back hands
// everything it gives up to the front on the return list.
// Front; the marker of the back's thread is shared (core/memory.cpp).
#pragma once

#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/ringlist.h"

void* ZorvF_AllocateMemory(int32_t size, const char* tag);
// The same at the start of a cache line (64 bytes), its size rounded up to
// whole lines: for the records of units and data, so that a block of 8
// frames in a record lies in one line where its offset allows.
void* ZorvF_AllocateLines(int32_t size, const char* tag);
void ZorvF_FreeMemory(void* block);

// Takes a node from a free pool as it is (links self-pointing, other fields
// as last used) or allocates a zeroed one; nullptr when that fails.
ZorvNode* ZorvF_AllocateQueuedNode(ZorvNode* pool, int32_t size);
// Frees every node of both free pools.
void ZorvF_FreePools();

// x * 32768 rounded to single precision, then to the nearest integer (ties
// to even), clamped to -32768..32767; not a number gives 0. Inline and free
// of branches, since a tick converts 128 values: the clamp comes first (the
// two comparisons become a maximum and a minimum), then the conversion in
// the current rounding mode, as nearbyint would round.
inline int16_t ZorvS_FloatToShort(float x) {
    const float y = x * 32768.0f;  // exact for every float in range
    float c = y > -32768.0f ? y : -32768.0f;
    c = c < 32767.0f ? c : 32767.0f;
    c = y == y ? c : 0.0f;
#if defined(__SSE2__)
    return static_cast<int16_t>(_mm_cvtss_si32(_mm_set_ss(c)));
#else
    return static_cast<int16_t>(std::nearbyint(c));
#endif
}

// Frames of a stereo mix to interleaved 16-bit frames (left first), each
// sample as ZorvS_FloatToShort gives it; `frames` is a multiple of 8. With
// SSE2, 8 frames at a time by the same operations on vectors: the product,
// the maximum and the minimum (which keep their operand order, so not a
// number becomes -32768 and then 0 as in the scalar form), the conversion in
// the current rounding mode, then packing and interleaving.
inline void ZorvS_FramesToShorts(const float* left, const float* right, int16_t* out, int frames) {
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(32768.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    auto convert = [&](const float* at) {
        const __m128 y = _mm_mul_ps(_mm_loadu_ps(at), scale);
        __m128 c = _mm_max_ps(y, low);  // y > -32768 ? y : -32768
        c = _mm_min_ps(c, high);        // c < 32767 ? c : 32767
        c = _mm_and_ps(c, _mm_cmpord_ps(y, y));
        return _mm_cvtps_epi32(c);
    };
    for (int i = 0; i < frames; i += 8) {
        const __m128i l = _mm_packs_epi32(convert(left + i), convert(left + i + 4));
        const __m128i r = _mm_packs_epi32(convert(right + i), convert(right + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi16(l, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 8), _mm_unpackhi_epi16(l, r));
    }
#else
    for (int i = 0; i < frames; ++i) {
        out[2 * i] = ZorvS_FloatToShort(left[i]);
        out[2 * i + 1] = ZorvS_FloatToShort(right[i]);
    }
#endif
}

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
