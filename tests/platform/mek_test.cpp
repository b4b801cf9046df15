// The OS wrapper: re-entrant mutexes, the timer thread, threads, conditions and the signal
// handler chain.
#include <mek/mek.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Drives the OS wrapper with real threads and real time. Small subclasses override expired(),
// run(), onTerminated() or signal() and count their calls, and the tests read those counts to see
// what the wrapper did. Events that must happen are awaited through WaitFor with a generous limit,
// so a slow machine delays a test rather than failing it; fixed sleeps serve to show that nothing
// more happens. Timers that may still be running are stopped in the destructor of the derived
// class.
constexpr mek::TimeValue kMs(ULONG ms) { return mek::TimeValue{ms / 1000, (ms % 1000) * 1000000}; }

// Polls p about once a millisecond on the calling thread, so p must read atomics or state that is
// otherwise synchronized. The condition is tested before the deadline, so one that already holds
// returns true at once. The steady clock keeps changes of the system time out of the limit.
template <class Pred>
bool WaitFor(Pred p, std::chrono::milliseconds limit = 5000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!p()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(OMutex, ReentrantDepthAndTryFromOtherThread) {
    mek::OMutex m;
    // The attempt needs a thread of its own, because the holder would succeed by re-entrance. A
    // mutex that was obtained is released on that same thread, and the join makes got readable
    // here.
    auto tryElsewhere = [&] {
        bool got = false;
        std::thread t([&] {
            got = m.tryToAcquire();
            if (got) m.release();
        });
        t.join();
        return got;
    };
    m.acquire();
    m.acquire();
    EXPECT_TRUE(m.tryToAcquire());  // the holder may take it a third time
    m.release();
    m.release();
    EXPECT_FALSE(tryElsewhere()) << "still held once";
    // Three acquisitions less two releases left a depth of one; this release brings it to zero and
    // frees the mutex for other threads.
    m.release();
    EXPECT_TRUE(tryElsewhere());
}

TEST(OMutex, GlobalMutexIsOneReentrantObject) {
    EXPECT_EQ(&mek::OMutex::getGlobalMutex(), &mek::OMutex::getGlobalMutex());
    mek::OGuard g(mek::OMutex::getGlobalMutex());
    // Would hang here if the global mutex were not re-entrant, as the first guard still holds it.
    mek::OGuard again(mek::OMutex::getGlobalMutex());
}

class Ticker : public mek::OTimer {
public:
    explicit Ticker(int periodic) : left(periodic) {}
    // Stopping must happen here and not in a base class: once this destructor is done, the
    // counters and this override of expired() are gone, and an expiry still running would use
    // them.
    ~Ticker() override { stop(); }
    std::atomic<int> ticks{0};
    std::atomic<int> left;
    std::atomic<bool> inside{false};
    std::chrono::milliseconds sleep{0};

protected:
    void expired() override {
        inside = true;
        std::this_thread::sleep_for(sleep);
        ++ticks;
        // The constructor argument is the number of expiries: with 5, left goes 4, 3, 2, 1 with a
        // restart each time, and the fifth expiry reaches 0 and does not restart.
        if (--left > 0) start();
        inside = false;
    }
};

TEST(OTimer, RestartFromExpiryMakesItPeriodic) {
    auto* t = new Ticker(5);
    t->acquire();
    t->setRemainingTime(kMs(2));
    t->start();
    EXPECT_TRUE(WaitFor([&] { return t->ticks == 5; }));
    // The count reaches 5 while expired() is still running, so the test also waits for the call to
    // finish before it takes the timer as idle.
    EXPECT_TRUE(WaitFor([&] { return !t->isTicking() && !t->inside; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(t->ticks, 5) << "no expiry after the last restart";
    t->release();  // the last reference deletes it
}

TEST(OTimer, StopDuringExpiryWaitsAndLeavesItStopped) {
    Ticker t(1000000);  // restarts itself from every expiry
    // Makes each expiry long enough for the test to see inside set and call stop() in the middle
    // of it.
    t.sleep = 30ms;
    t.setRemainingTime(kMs(1));
    t.start();
    ASSERT_TRUE(WaitFor([&] { return t.inside.load(); }));
    t.stop();  // the running expiry restarts the timer; stop must undo that
    EXPECT_FALSE(t.inside);
    EXPECT_FALSE(t.isTicking());
    int seen = t.ticks;
    // Fifty milliseconds against a period of 1 ms plus the 30 ms sleep: a restart that survived
    // stop() would add to ticks.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(t.ticks, seen);
}

// A timer that restarts itself with no delay is always due again when its expiry ends; stop()
// from another thread must still get in between two expiries and return.
class Spinner : public mek::OTimer {
public:
    ~Spinner() override { stop(); }
    std::atomic<long> ticks{0};

protected:
    void expired() override {
        ++ticks;
        start();
    }
};

TEST(OTimer, StopReturnsForATimerThatRestartsWithoutDelay) {
    auto* t = new Spinner;
    t->acquire();
    std::atomic<bool> done{false};
    // stop() is called from a helper thread so that a hang can be noticed by the time limit
    // instead of blocking the test itself.
    std::thread stopper([&] {
        for (int round = 0; round < 20; ++round) {
            t->setRemainingTime(kMs(0));
            t->start();
            long seen = t->ticks;
            // Lets the timer spin through more than ten expiries first, so that stop() meets it
            // while it is restarting.
            WaitFor([&] { return t->ticks > seen + 10; });
            t->stop();
            EXPECT_FALSE(t->isTicking());
        }
        done = true;
    });
    if (!WaitFor([&] { return done.load(); }, 20000ms)) {
        stopper.detach();  // stop() hangs: leave the timer and the thread to the process end
        FAIL() << "stop() did not return";
    }
    stopper.join();
    long seen = t->ticks;
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(t->ticks, seen) << "no expiry after stop()";
    t->release();
}

TEST(OTimer, ManyThreadsStartStopAndDestroyTimers) {
    // Timers that restart themselves, some with no delay, stopped and destroyed from several
    // threads while the timer thread runs their expiries.
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([k] {
            for (int i = 0; i < 100; ++i) {
                auto* t = new Spinner;
                t->acquire();
                // Delays cycle through 0, 1 and 2 ms, shifted by thread: with k = 1, i = 0 gives 1
                // ms and i = 2 gives 0.
                t->setRemainingTime(kMs(ULONG((i + k) % 3)));
                t->start();
                if (i % 2) std::this_thread::yield();
                // One round in three stops the timer explicitly; the others leave that to the
                // destructor.
                if (i % 3 == 0) {
                    t->stop();
                    EXPECT_FALSE(t->isTicking());
                }
                t->release();  // the destructor stops it, waiting for a running expiry
            }
        });
    for (auto& t : threads) t.join();
}

TEST(OTimer, EarliestFiresFirstAndStopBeforeExpiryCancels) {
    Ticker late(1), early(1), cancelled(1);
    late.setRemainingTime(kMs(60));
    early.setRemainingTime(kMs(5));
    cancelled.setRemainingTime(kMs(10));
    // The latest timer is started first, so expiry order must come from the due times and not from
    // the order of the start() calls.
    late.start();
    early.start();
    cancelled.start();
    EXPECT_TRUE(cancelled.isTicking());
    cancelled.stop();
    EXPECT_FALSE(cancelled.isTicking());
    ASSERT_TRUE(WaitFor([&] { return early.ticks == 1; }));
    // Relies on the gap between 5 ms and 60 ms: the test has to get here before the later timer is
    // due.
    EXPECT_EQ(late.ticks, 0);
    ASSERT_TRUE(WaitFor([&] { return late.ticks == 1; }));
    EXPECT_EQ(cancelled.ticks, 0);
}

class Worker : public mek::OThread {
public:
    std::atomic<int> rounds{0};
    std::atomic<ULONG> seenId{0};

protected:
    void run() override {
        seenId = getCurrentIdentifier();
        // terminate() only asks the thread to end; the loop ends when schedule() returns false, so
        // a run() that never called it would keep join() waiting.
        while (schedule()) {
            ++rounds;
            std::this_thread::sleep_for(1ms);
        }
    }
};

TEST(OThread, CreateTerminateJoin) {
    Worker w;
    ASSERT_TRUE(w.create());
    EXPECT_FALSE(w.create()) << "already running";
    ASSERT_TRUE(WaitFor([&] { return w.rounds > 2; }));
    EXPECT_TRUE(w.isRunning());
    w.setPriority(mek::OThread::TPriority_BelowNormal);
    w.terminate();
    w.join();
    EXPECT_FALSE(w.isRunning());
    EXPECT_NE(w.seenId, 0u);
    // The identifier is still available after the join, and is the one the thread saw for itself.
    EXPECT_EQ(w.getIdentifier(), w.seenId);
    EXPECT_NE(w.seenId, mek::OThread::getCurrentIdentifier());
}

class Once : public mek::OThread {
public:
    std::atomic<int> runs{0};

protected:
    void run() override { ++runs; }
};

TEST(OThread, ThreadThatEndedCanBeCreatedAgain) {
    Once t;
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(t.create()) << "round " << round;
        // No join between rounds. The check of runs below needs isRunning() to stay true from
        // create() until run() has returned, or it could read the count too early.
        ASSERT_TRUE(WaitFor([&] { return !t.isRunning(); }));
        EXPECT_EQ(t.runs, round);
    }
    t.join();
}

// A thread that deletes its own object when it ends, as a fire-and-forget worker does.
class SelfDeleting : public mek::OThread {
public:
    explicit SelfDeleting(std::atomic<int>& ended) : m_ended(ended) {}

protected:
    void run() override {}
    void onTerminated() override {
        // The reference is copied out first, as m_ended is a member and gone after the delete.
        // Counting after the delete means that 200 also proves that every destructor returned.
        std::atomic<int>& ended = m_ended;
        delete this;  // the destructor runs on the thread itself and detaches it
        ++ended;
    }

private:
    std::atomic<int>& m_ended;
};

TEST(OThread, ThreadThatDeletesItselfWhenItEnds) {
    std::atomic<int> ended{0};
    constexpr int kThreads = 200;
    for (int i = 0; i < kThreads; ++i) ASSERT_TRUE((new SelfDeleting(ended))->create());
    EXPECT_TRUE(WaitFor([&] { return ended == kThreads; }));
}

TEST(OCondition, SetReleasesWaiterAndTimeoutReports) {
    mek::OCondition c;
    mek::TimeValue shortWait = kMs(10);
    EXPECT_EQ(c.wait(&shortWait), mek::OCondition::result_timeout);
    std::thread t([&] {
        std::this_thread::sleep_for(5ms);
        c.set();
    });
    // The result is the same if set() comes before this wait begins, because the condition stays
    // set until reset(), as the check() below confirms.
    EXPECT_EQ(c.wait(), mek::OCondition::result_ok);
    t.join();
    EXPECT_TRUE(c.check());
    c.reset();
    EXPECT_FALSE(c.check());
}

TEST(OCondition, LongestTimeoutDoesNotWrapToAShortOne) {
    // 2^32-1 seconds plus one more from the nanoseconds: the sum passes 32 bits.
    mek::OCondition c;
    // In 32 bits 0xFFFFFFFF + 1 becomes 0, and the wait would time out at once. The setter sleeps
    // 20 ms so that such an early return is seen as a timeout.
    mek::TimeValue longest{0xFFFFFFFFu, 1000000000u};
    std::thread t([&] {
        std::this_thread::sleep_for(20ms);
        c.set();
    });
    EXPECT_EQ(c.wait(&longest), mek::OCondition::result_ok);
    t.join();
}

class Answer : public mek::OSignalHandler {
public:
    explicit Answer(TSignalAction a) : answer(a) {}
    TSignalAction answer;
    int calls = 0;

protected:
    TSignalAction signal(LONG, const char*) override {
        ++calls;
        return answer;
    }
};

TEST(OSignalHandler, NoHandlerContinuesAndChainIsWalked) {
    EXPECT_EQ(mek::OSignalHandler::raise(-1, "missing resource"),
              mek::OSignalHandler::TAction_Continue);
    // Constructing a handler installs it and the newest is asked first: inner passes the signal
    // on, then outer answers. When inner is destroyed, outer is asked alone, which brings its
    // count to 2.
    Answer outer(mek::OSignalHandler::TAction_KillApplication);
    {
        Answer inner(mek::OSignalHandler::TAction_CallNextHandler);
        EXPECT_EQ(mek::OSignalHandler::raise(-1, "x"), mek::OSignalHandler::TAction_KillApplication);
        EXPECT_EQ(inner.calls, 1);
        EXPECT_EQ(outer.calls, 1);
    }
    EXPECT_EQ(mek::OSignalHandler::raise(-1, "x"), mek::OSignalHandler::TAction_KillApplication);
    EXPECT_EQ(outer.calls, 2);
}

TEST(OSignalHandler, HandlersThatAllPassItOnContinueAsNoHandlerDoes) {
    Answer lower(mek::OSignalHandler::TAction_CallNextHandler);
    Answer upper(mek::OSignalHandler::TAction_CallNextHandler);
    EXPECT_EQ(mek::OSignalHandler::raise(-1, "missing resource"),
              mek::OSignalHandler::TAction_Continue);
    // Both counts show that the walk reached the end of the chain, so Continue is not the answer
    // of either handler.
    EXPECT_EQ(lower.calls, 1);
    EXPECT_EQ(upper.calls, 1);
}

// A handler that removes handlers while raise() asks it: itself, the next one in the chain,
// or both.  The walk must go on with the handlers still installed.
class Remover : public mek::OSignalHandler {
public:
    Remover(TSignalAction a, std::vector<Remover*>* victims) : answer(a), m_victims(victims) {}
    TSignalAction answer;
    int calls = 0;
    bool deleteSelf = false;
    // Shared by all objects, because the count of a handler that was deleted during the walk can
    // no longer be read.
    static int s_calls;

protected:
    TSignalAction signal(LONG, const char*) override {
        ++calls;
        ++s_calls;
        if (m_victims) {
            for (Remover* v : *m_victims) delete v;
            // Emptied so that the test's closing loop does not delete the same handlers again.
            m_victims->clear();
        }
        // Copied before the object may delete itself; after that no member may be touched.
        TSignalAction a = answer;
        if (deleteSelf) delete this;
        return a;
    }

private:
    std::vector<Remover*>* m_victims;
};
int Remover::s_calls = 0;

TEST(OSignalHandler, HandlersRemovedDuringRaiseAreSkipped) {
    using SH = mek::OSignalHandler;
    struct Case {
        const char* name;
        bool deleteSelf;
        bool deleteNext;
        SH::TSignalAction expect;
        int outerCalls;
    };
    const Case cases[] = {
        {"removes itself", true, false, SH::TAction_AbortApplication, 1},
        {"removes the next", false, true, SH::TAction_AbortApplication, 1},
        {"removes itself and the next", true, true, SH::TAction_AbortApplication, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Remover::s_calls = 0;
        // The order of construction sets the chain: outer is asked last, the victim, if there is
        // one, comes before it, and first is asked first.
        Remover outer(SH::TAction_AbortApplication, nullptr);
        std::vector<Remover*> victims;
        if (c.deleteNext) victims.push_back(new Remover(SH::TAction_KillApplication, nullptr));
        auto* first = new Remover(SH::TAction_CallNextHandler, &victims);
        first->deleteSelf = c.deleteSelf;
        EXPECT_EQ(SH::raise(-1, "x"), c.expect);
        EXPECT_EQ(outer.calls, c.outerCalls);
        // The two calls are first and outer. A removed handler that was still asked would make
        // three, and its KillApplication would replace the expected answer.
        EXPECT_EQ(Remover::s_calls, 2) << "the removed next handler is not asked";
        if (!c.deleteSelf) delete first;
        for (Remover* v : victims) delete v;
    }
}

}  // namespace
