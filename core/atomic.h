// Words shared between the front (callers' threads) and the back (the audio
// callback, or the caller computing ticks in non-real-time mode). The records
// that hold them stay plain data (they are zero-filled as a whole), and every
// access that can meet the other side goes through these helpers.
#pragma once

#include <atomic>
#include <type_traits>

// A load is often made through a const view of a record that is not itself
// const. std::atomic_ref only takes a const type from C++26 on, so the loads
// cast const away here: they never write, and no shared word is defined const.
template <typename T>
inline T ZorvA_Load(const T& word) {
    return std::atomic_ref<T>(const_cast<T&>(word)).load(std::memory_order_acquire);
}

template <typename T>
inline void ZorvA_Store(T& word, std::type_identity_t<T> value) {
    std::atomic_ref<T>(word).store(value, std::memory_order_release);
}

template <typename T>
inline T ZorvA_LoadRelaxed(const T& word) {
    return std::atomic_ref<T>(const_cast<T&>(word)).load(std::memory_order_relaxed);
}

template <typename T>
inline void ZorvA_StoreRelaxed(T& word, std::type_identity_t<T> value) {
    std::atomic_ref<T>(word).store(value, std::memory_order_relaxed);
}

// Returns the value the word held before.
template <typename T>
inline T ZorvA_Exchange(T& word, std::type_identity_t<T> value) {
    return std::atomic_ref<T>(word).exchange(value, std::memory_order_acq_rel);
}

// Returns the value the word held before.
template <typename T>
inline T ZorvA_FetchAdd(T& word, std::type_identity_t<T> delta) {
    return std::atomic_ref<T>(word).fetch_add(delta, std::memory_order_acq_rel);
}

// A count that orders nothing else.
template <typename T>
inline T ZorvA_FetchAddRelaxed(T& word, std::type_identity_t<T> delta) {
    return std::atomic_ref<T>(word).fetch_add(delta, std::memory_order_relaxed);
}

// Sets the word to desired if it holds expected; true when it did.
template <typename T>
inline bool ZorvA_CompareExchange(T& word, std::type_identity_t<T> expected, std::type_identity_t<T> desired) {
    return std::atomic_ref<T>(word).compare_exchange_strong(expected, desired, std::memory_order_acq_rel);
}
