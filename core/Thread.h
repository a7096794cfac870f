#pragma once

#include "core/String.h"

#include <pthread.h>

#include <atomic>

namespace tarvex {

// A detached POSIX thread running a target or an overridden run(). Start,
// stop, join and detach are serialised by a mutex; nothing in the plug-in
// starts one, it exists for tools and tests.
class Thread
{
public:
    // What a thread runs when run() is not overridden.
    class Runnable
    {
    public:
        virtual ~Runnable() = default;
        virtual void run() = 0;
    };

    explicit Thread(const String& name, Runnable* target = nullptr);
    virtual ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Calls the target's run(); threads without a target override this.
    virtual void run();

    void start();

    // Asks the thread to stop and waits up to timeoutMs (negative: without
    // limit, 0: not at all); a thread still running then is cancelled.
    // True when the thread ended on its own.
    bool stop(int timeoutMs);

    bool threadShouldExit() const { return stopRequested; }
    bool isRunning() const;
    void join();
    void detach();

    const String& getName() const { return name; }

    static void sleep(int ms);
    static pthread_t getCurrentThreadId() { return pthread_self(); }
    pthread_t getThreadId() const { return threadId; }

private:
    static void* threadEntry(void* self);
    bool waitForThreadToEnd(int timeoutMs) const;

    // The running thread clears these when it ends, hence atomics.
    std::atomic<pthread_t> threadId {0};
    String name;
    std::atomic<bool> hasHandle {false};
    pthread_t handle {};
    pthread_mutex_t mutex;
    std::atomic<bool> stopRequested {false};
    Runnable* target;
};

} // namespace tarvex
