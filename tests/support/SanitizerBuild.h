#pragma once

// Which sanitizer this build runs under, for the few tests whose subject the sanitizer itself changes: it
// owns the heap, keeps freed memory in quarantine, and slows every step down.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILL_TEST_ASAN 1
#endif
#if __has_feature(thread_sanitizer)
#define QUILL_TEST_TSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QUILL_TEST_ASAN)
#define QUILL_TEST_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__) && !defined(QUILL_TEST_TSAN)
#define QUILL_TEST_TSAN 1
#endif

namespace SanitizerBuild {
#ifdef QUILL_TEST_ASAN
inline constexpr bool address = true;
#else
inline constexpr bool address = false;
#endif
#ifdef QUILL_TEST_TSAN
inline constexpr bool thread = true;
#else
inline constexpr bool thread = false;
#endif
// Whether the sanitizer's own allocator replaces malloc.
inline constexpr bool ownsTheHeap = address || thread;
}  // namespace SanitizerBuild
