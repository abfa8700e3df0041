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

#include <utility>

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

// A callable for a queued call, or a connection another thread lets go of, marked at its own address: Qt
// builds its call object on one thread and runs or frees it on another, so the hand-over is sent once the
// callable sits in that object (its last move) and received before the other thread reads any of it.
template <typename Call>
class Queued
{
public:
    explicit Queued(Call call) : m_call(std::move(call)) {}
    Queued(Queued&& other) : m_call(std::move(other.m_call)) { send(this); }
    Queued(const Queued&) = delete;
    Queued& operator=(const Queued&) = delete;
    Queued& operator=(Queued&&) = delete;
    ~Queued() { receive(this); }

    void operator()()
    {
        receive(this);
        m_call();
        // The sender may be the one to free it, when it lets go after the call ran.
        send(this);
    }

private:
    Call m_call;
};

template <typename Call>
Queued<Call> queued(Call call)
{
    return Queued<Call>(std::move(call));
}
}  // namespace ThreadHandOff
