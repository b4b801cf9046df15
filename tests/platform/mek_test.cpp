// The OS wrapper: re-entrant mutexes, the timer thread, threads, conditions and the signal
// handler chain.
#include <mek/mek.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr mek::TimeValue kMs(ULONG ms) { return mek::TimeValue{ms / 1000, (ms % 1000) * 1000000}; }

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
    m.release();
    EXPECT_TRUE(tryElsewhere());
}

TEST(OMutex, GlobalMutexIsOneReentrantObject) {
    EXPECT_EQ(&mek::OMutex::getGlobalMutex(), &mek::OMutex::getGlobalMutex());
    mek::OGuard g(mek::OMutex::getGlobalMutex());
    mek::OGuard again(mek::OMutex::getGlobalMutex());
}

class Ticker : public mek::OTimer {
public:
    explicit Ticker(int periodic) : left(periodic) {}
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
    EXPECT_TRUE(WaitFor([&] { return !t->isTicking() && !t->inside; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(t->ticks, 5) << "no expiry after the last restart";
    t->release();  // the last reference deletes it
}

TEST(OTimer, StopDuringExpiryWaitsAndLeavesItStopped) {
    Ticker t(1000000);  // restarts itself from every expiry
    t.sleep = 30ms;
    t.setRemainingTime(kMs(1));
    t.start();
    ASSERT_TRUE(WaitFor([&] { return t.inside.load(); }));
    t.stop();  // the running expiry restarts the timer; stop must undo that
    EXPECT_FALSE(t.inside);
    EXPECT_FALSE(t.isTicking());
    int seen = t.ticks;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(t.ticks, seen);
}

TEST(OTimer, EarliestFiresFirstAndStopBeforeExpiryCancels) {
    Ticker late(1), early(1), cancelled(1);
    late.setRemainingTime(kMs(60));
    early.setRemainingTime(kMs(5));
    cancelled.setRemainingTime(kMs(10));
    late.start();
    early.start();
    cancelled.start();
    EXPECT_TRUE(cancelled.isTicking());
    cancelled.stop();
    EXPECT_FALSE(cancelled.isTicking());
    ASSERT_TRUE(WaitFor([&] { return early.ticks == 1; }));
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
    EXPECT_EQ(w.getIdentifier(), w.seenId);
    EXPECT_NE(w.seenId, mek::OThread::getCurrentIdentifier());
}

TEST(OCondition, SetReleasesWaiterAndTimeoutReports) {
    mek::OCondition c;
    mek::TimeValue shortWait = kMs(10);
    EXPECT_EQ(c.wait(&shortWait), mek::OCondition::result_timeout);
    std::thread t([&] {
        std::this_thread::sleep_for(5ms);
        c.set();
    });
    EXPECT_EQ(c.wait(), mek::OCondition::result_ok);
    t.join();
    EXPECT_TRUE(c.check());
    c.reset();
    EXPECT_FALSE(c.check());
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

}  // namespace
