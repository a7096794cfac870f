/*
 * Unit tests for the core Result, Event, Observable and Thread types, each test building its own
 * objects. The Result checks pin the fixed OK and KO messages and the text form that operator<<
 * also prints. The Event checks use a live-instance counter to show that copies share one payload
 * and that it is destroyed exactly once. The Observable checks cover duplicate registration and an
 * observer removing itself during notification. The Thread checks cover a cooperative stop with a
 * timeout, stop(0) on a thread that never polls, and running a separate Runnable target.
 */
#include "core/Event.h"
#include "core/Observable.h"
#include "core/Result.h"
#include "core/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <utility>

using namespace tarvex;

TEST(Result, ConstantsAndText)
{
    EXPECT_TRUE(Result::ok().isOK());
    EXPECT_STREQ(Result::ok().getMessage().toRawUTF8(), "OK");
    EXPECT_FALSE(Result::ko().isOK());
    EXPECT_STREQ(Result::ko().getMessage().toRawUTF8(), "KO");

    EXPECT_STREQ(Result(false, "x").toString().toRawUTF8(), "Result Status: FAILURE, Message: x");
    EXPECT_STREQ(Result(true, "fine").toString().toRawUTF8(), "Result Status: SUCCESS, Message: fine");
    // A message built from a null String prints as "<null>" rather than as an empty field.
    EXPECT_STREQ(Result(true, String()).toString().toRawUTF8(), "Result Status: SUCCESS, Message: <null>");

    std::ostringstream out;
    // operator<< writes the same text as toString, so both must change together.
    out << Result::fail("disk full");
    EXPECT_EQ(out.str(), "Result Status: FAILURE, Message: disk full");
}

namespace {

// Counts live instances so payload deletions can be checked exactly.
struct Payload
{
    // Declared inline static so the counter needs no separate definition; each test must bring it
    // back to zero or the next count starts off.
    static inline int live = 0;
    int value;
    explicit Payload(int v) : value(v) { ++live; }
    // The copy constructor counts too, so any copy made while Event stores the payload shows up in
    // live; the check of 1 below means only one instance remains by then.
    Payload(const Payload& other) : value(other.value) { ++live; }
    ~Payload() { --live; }
};

const char* const kSource = "TestSource";

} // namespace

TEST(Event, PayloadIsSharedByCopiesAndDeletedOnce)
{
    {
        Event event(3, kSource, Payload(7));
        EXPECT_EQ(Payload::live, 1);
        Event copy = event;
        EXPECT_EQ(copy.getData<Payload>().value, 7);
        // Equal container pointers show the copy shares the payload instead of holding its own;
        // std::as_const picks the const overload so nothing is modified.
        EXPECT_EQ(std::as_const(copy).getDataContainer(), std::as_const(event).getDataContainer());
        EXPECT_EQ(copy.getSourceName(), kSource);

        // Replacing the payload deletes the previous one exactly once.
        event.getDataContainer().setData(Payload(9));
        // A count of 1 also shows the temporary Payload(9) handed to setData is already gone,
        // leaving only the stored payload.
        EXPECT_EQ(Payload::live, 1);
        EXPECT_EQ(copy.getData<Payload>().value, 9);
    }
    // Once both Events leave scope the shared payload is destroyed and the counter is back at 0.
    EXPECT_EQ(Payload::live, 0);
}

namespace {

struct RecordingObserver : Observer
{
    int calls = 0;
    int lastType = -1;
    // When set, the observer unregisters itself from inside its own callback, which exercises
    // removal during notification.
    Observable* removeOnCall = nullptr;
    void observableChanged(Observable& source, Event event) override
    {
        ++calls;
        lastType = event.getType();
        if (removeOnCall != nullptr)
            source.removeObserver(this);
    }
};

} // namespace

TEST(Observable, RegistrationRules)
{
    Observable observable;
    RecordingObserver a, b, never;
    observable.addObserver(&a);
    // Adding the same observer twice must register it once, as the single call counted below
    // confirms.
    observable.addObserver(&a);
    // Removing an observer that was never added is expected to do nothing.
    observable.removeObserver(&never);
    observable.notifyObservers(Event(8, kSource));
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.lastType, 8);

    // An observer that unregisters itself makes the loop skip the one that moved into its place.
    a.removeOnCall = &observable;
    observable.addObserver(&b);
    observable.notifyObservers(Event(9, kSource));
    // Tracing it: a at index 0 removes itself, b shifts to 0, and the loop's next index 1 is past
    // the end, so b gets no call and one observer remains.
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 0);
    EXPECT_EQ(observable.getNumObservers(), 1);
}

namespace {

struct PollingThread : Thread
{
    std::atomic<int> loops {0};
    PollingThread() : Thread("poller") {}
    void run() override
    {
        // threadShouldExit is the flag that stop() sets; a run loop that never checks it cannot be
        // ended by waiting.
        while (!threadShouldExit())
        {
            ++loops;
            sleep(1);
        }
    }
};

struct StubbornThread : Thread
{
    StubbornThread() : Thread("stubborn") {}
    void run() override
    {
        // This loop never checks threadShouldExit, so stop() can end it only by cancelling.
        for (;;)
            sleep(1);
    }
};

} // namespace

TEST(Thread, StopWithTimeoutEndsAPollingThread)
{
    PollingThread thread;
    thread.start();
    EXPECT_TRUE(thread.isRunning());
    // Until it has polled at least once, however late a busy machine starts it.
    for (int waited = 0; waited < 5000 && thread.loops.load() == 0; ++waited)
        Thread::sleep(1);
    // stop(100) waits up to 100 ms for run to return on its own and reports true when it did.
    EXPECT_TRUE(thread.stop(100));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_GT(thread.loops.load(), 0);
}

TEST(Thread, StopZeroCancelsWithoutWaiting)
{
    StubbornThread thread;
    thread.start();
    // The short sleep lets the thread get into its loop before it is stopped.
    Thread::sleep(5);
    // With a zero timeout stop does not wait and reports false because run never returned, yet the
    // thread is no longer running afterwards.
    EXPECT_FALSE(thread.stop(0));
    EXPECT_FALSE(thread.isRunning());
}

TEST(Thread, RunsItsTarget)
{
    struct Target : Thread::Runnable
    {
        std::atomic<bool> ran {false};
        void run() override { ran = true; }
    } target;
    // Given a Runnable, the thread calls the target's run; join waits for it to finish before the
    // flag is read.
    Thread thread("target", &target);
    thread.start();
    thread.join();
    EXPECT_TRUE(target.ran.load());
    EXPECT_FALSE(thread.isRunning());
}
