// SPDX-License-Identifier: MIT
// Sleeping on a word until another thread changes it, and waking those that sleep on it: the
// pool's workers between jobs, the main thread while workers leave one. std::atomic's wait is
// the system's futex on Linux, but the C++ library of the browser build has no futex behind it
// and polls with sleeps of up to 8 ms instead, longer than a whole picture takes on every core;
// there the browser's own futex (Atomics.wait and notify) does the same.
#pragma once

#include <atomic>
#include <cstdint>

#if defined(__EMSCRIPTEN_PTHREADS__)
#include <emscripten/threading.h>

#include <cmath>
#endif

namespace orvane {

// Returns once `word` may hold something other than `old` (at once when it does already).
inline void WaitWhileEqual(std::atomic<std::uint32_t>& word, std::uint32_t old) {
#if defined(__EMSCRIPTEN_PTHREADS__)
    static_assert(sizeof(word) == sizeof(std::uint32_t));
    while (word.load(std::memory_order_acquire) == old) {
        emscripten_futex_wait(reinterpret_cast<volatile void*>(&word), old, INFINITY);
    }
#else
    word.wait(old, std::memory_order_acquire);
#endif
}

// Wakes every thread in WaitWhileEqual on `word`.
inline void WakeAll(std::atomic<std::uint32_t>& word) {
#if defined(__EMSCRIPTEN_PTHREADS__)
    emscripten_futex_wake(reinterpret_cast<volatile void*>(&word), INT32_MAX);
#else
    word.notify_all();
#endif
}

}  // namespace orvane
