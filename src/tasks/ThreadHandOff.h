#pragma once

// Qt's queued calls and posted events order the sending thread's writes before the receiver's reads, but
// they do it inside Qt's own libraries, which the thread sanitizer does not see unless Qt was built with
// it. Code that hands data to another thread through them marks both ends, so the sanitizer knows what Qt
// guarantees. The token is any address both ends share for that hand-over. Outside a thread-sanitizer build
// these are empty.
#if defined(__SANITIZE_THREAD__)
#define QUILL_THREAD_HANDOFF_ANNOTATED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILL_THREAD_HANDOFF_ANNOTATED 1
#endif
#endif

#ifdef QUILL_THREAD_HANDOFF_ANNOTATED
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace ThreadHandOff {
// On the sending thread, right before the call is queued.
inline void send([[maybe_unused]] const void* token)
{
#ifdef QUILL_THREAD_HANDOFF_ANNOTATED
    __tsan_release(const_cast<void*>(token));
#endif
}

// On the receiving thread, first thing in the queued call.
inline void receive([[maybe_unused]] const void* token)
{
#ifdef QUILL_THREAD_HANDOFF_ANNOTATED
    __tsan_acquire(const_cast<void*>(token));
#endif
}
}  // namespace ThreadHandOff
