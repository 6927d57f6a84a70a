// Words shared between the front (callers' threads) and the back (the audio
// callback, or the caller computing ticks in non-real-time mode). The records
// that hold them stay plain data (they are zero-filled as a whole), and every
// access that can meet the other side goes through these helpers.
#pragma once

#include <atomic>

template <typename T>
inline T ZorvA_Load(T& word) {
    return std::atomic_ref<T>(word).load(std::memory_order_acquire);
}

template <typename T>
inline void ZorvA_Store(T& word, T value) {
    std::atomic_ref<T>(word).store(value, std::memory_order_release);
}

template <typename T>
inline T ZorvA_LoadRelaxed(T& word) {
    return std::atomic_ref<T>(word).load(std::memory_order_relaxed);
}

template <typename T>
inline void ZorvA_StoreRelaxed(T& word, T value) {
    std::atomic_ref<T>(word).store(value, std::memory_order_relaxed);
}
