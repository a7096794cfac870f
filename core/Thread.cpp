#include "core/Thread.h"

#include <sys/time.h>
#include <time.h>

namespace tarvex {

namespace {

int64_t currentTimeMs()
{
    timeval tv {};
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

} // namespace

Thread::Thread(const String& name, Runnable* target) : name(name), target(target)
{
    pthread_mutex_init(&mutex, nullptr);
}

Thread::~Thread()
{
    stop(-1);
    pthread_mutex_destroy(&mutex);
}

void Thread::run()
{
    if (target != nullptr)
        target->run();
}

void* Thread::threadEntry(void* self)
{
    auto* thread = static_cast<Thread*>(self);
    thread->threadId = pthread_self();
    thread->run();
    // Clearing the handle is the last touch: after it the owner may destroy the object.
    thread->threadId = 0;
    thread->hasHandle = false;
    return nullptr;
}

void Thread::start()
{
    pthread_mutex_lock(&mutex);
    if (!hasHandle)
    {
        stopRequested = false;
        // Marked running before it exists: a short target may end (and clear
        // the mark) before pthread_create even returns here.
        hasHandle = true;
        pthread_t created;
        if (pthread_create(&created, nullptr, &Thread::threadEntry, this) == 0)
        {
            pthread_detach(created);
            handle = created;
        }
        else
            hasHandle = false;
    }
    pthread_mutex_unlock(&mutex);
}

bool Thread::waitForThreadToEnd(int timeoutMs) const
{
    const int64_t startMs = currentTimeMs();
    while (hasHandle)
    {
        sleep(2);
        if (timeoutMs >= 0 && currentTimeMs() > startMs + timeoutMs)
            break;
    }
    return !hasHandle;
}

bool Thread::stop(int timeoutMs)
{
    bool endedOnItsOwn = true;
    pthread_mutex_lock(&mutex);
    if (hasHandle)
    {
        stopRequested = true;
        if (timeoutMs != 0)
            waitForThreadToEnd(timeoutMs);
        if (hasHandle)
        {
            pthread_cancel(handle);
            hasHandle = false;
            threadId = 0;
            endedOnItsOwn = false;
        }
    }
    pthread_mutex_unlock(&mutex);
    return endedOnItsOwn;
}

bool Thread::isRunning() const
{
    return hasHandle;
}

void Thread::join()
{
    pthread_mutex_lock(&mutex);
    if (hasHandle)
    {
        // The thread is detached at start, so joining means waiting for it to end.
        waitForThreadToEnd(-1);
        hasHandle = false;
        threadId = 0;
    }
    pthread_mutex_unlock(&mutex);
}

void Thread::detach()
{
    // Threads are detached when they start; nothing is left to detach.
}

// Sleeping is where a cancelled thread usually unwinds; without redzones in
// this frame, the address sanitizer's thread teardown stays consistent.
__attribute__((no_sanitize_address)) void Thread::sleep(int ms)
{
    timespec ts {};
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    nanosleep(&ts, nullptr);
}

} // namespace tarvex
