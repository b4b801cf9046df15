// mek: the library's OS wrapper classes (threads, one shared timer thread, conditions,
// re-entrant mutexes, counted objects and the signal handler).  The socket classes are in
// mek/socket.hpp.
//
//   class Ticker : public mek::OTimer {
//       void expired() override { ++ticks; start(); }   // restarting here makes it periodic
//   };
//   Ticker* t = new Ticker;  t->acquire();
//   t->setRemainingTime(mek::TimeValue{0, 10000000});  t->start();
//   ...  t->stop();  t->release();
#ifndef QUARN_MEK_MEK_HPP
#define QUARN_MEK_MEK_HPP

#include <quarn/core/types.hpp>

#include <pthread.h>

#include <cstddef>

namespace mek {

// A time span of 32-bit seconds and 32-bit nanoseconds.
struct TimeValue {
    ULONG Seconds;
    ULONG Nanosec;
};

// Base of the classes whose objects the wrapper allocates itself.
class OObject {
public:
    virtual ~OObject() = default;
    static void* operator new(std::size_t size);
    static void operator delete(void* p);
    // Placement form, for objects built in memory the caller owns.
    static void* operator new(std::size_t, void* p) noexcept { return p; }
    static void operator delete(void*, void*) noexcept {}
};

// A counted object: the last release deletes it.  The count starts at 0; whoever keeps the
// object takes the first reference.
class OReference : public OObject {
public:
    OReference() : m_refCount(0) {}
    OReference(const OReference&) = delete;
    OReference& operator=(const OReference&) = delete;

    LONG acquire();
    LONG release();  // deletes the object when the count reaches 0
    LONG referenced() const;

protected:
    ~OReference() override = default;

private:
    LONG m_refCount;
};

// A re-entrant mutex: the holding thread may acquire it again and releases as often.
class OMutex : public OObject {
public:
    OMutex();
    ~OMutex() override;
    OMutex(const OMutex&) = delete;
    OMutex& operator=(const OMutex&) = delete;

    void acquire();
    BOOL tryToAcquire();  // never blocks
    void release();

    // One process-wide mutex, under which an object made once is published.
    static OMutex& getGlobalMutex();

private:
    pthread_mutex_t m_mutex;
};

// Holds a mutex for a scope.
class OGuard {
public:
    explicit OGuard(OMutex& m) : m_mutex(m) { m_mutex.acquire(); }
    explicit OGuard(OMutex* m) : OGuard(*m) {}
    ~OGuard() { m_mutex.release(); }
    OGuard(const OGuard&) = delete;
    OGuard& operator=(const OGuard&) = delete;

private:
    OMutex& m_mutex;
};

// An event that threads wait for: set releases every waiter until reset.
class OCondition : public OObject {
public:
    enum TResult { result_ok, result_error, result_timeout };

    OCondition();
    ~OCondition() override;
    OCondition(const OCondition&) = delete;
    OCondition& operator=(const OCondition&) = delete;

    void set();
    void reset();
    BOOL check() const;
    // Waits until the condition is set; null waits without limit.
    TResult wait(const TimeValue* timeout = nullptr);

private:
    mutable pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
    bool m_set;
};

// A thread that runs the subclass's run().  A thread never joins itself.  The destructor joins
// a thread still running, but by then the subclass's part is gone: a subclass whose run()
// uses its own members ends and joins the thread in its own destructor.
class OThread : public OObject {
public:
    typedef ULONG TThreadIdentifier;
    enum TThreadPriority { TPriority_Lowest, TPriority_BelowNormal, TPriority_Normal,
                           TPriority_AboveNormal, TPriority_Highest };

    OThread();
    ~OThread() override;  // joins a thread still running (unless called from it)
    OThread(const OThread&) = delete;
    OThread& operator=(const OThread&) = delete;

    BOOL create();  // false when the thread cannot be made or runs already (an ended one is
                    // joined and made anew)
    BOOL isRunning() const;
    void join();
    void terminate();   // asks run() to end; run() polls schedule()
    BOOL schedule();    // false once terminate() was asked
    void setPriority(TThreadPriority p);
    TThreadIdentifier getIdentifier() const;
    static TThreadIdentifier getCurrentIdentifier();

protected:
    virtual void run() = 0;
    // Runs on the thread after run(); the place where a thread may delete its own object.
    virtual void onTerminated() {}

private:
    static void* Start(void* self);

    pthread_t m_thread;
    bool m_created;
    int m_running;      // atomic
    int m_terminate;    // atomic
    TThreadIdentifier m_id;
};

// A timer whose expiry runs on the wrapper's one timer thread.  Calling start() from
// expired() makes the timer periodic.  stop() from any other thread waits for an expiry that
// is running, so after it returns the timer neither ticks nor runs.  A subclass whose expiry
// uses its own members stops the timer in its own destructor.
class OTimer : public OReference {
public:
    OTimer();
    explicit OTimer(const TimeValue& remaining);
    OTimer(const OTimer&) = delete;
    OTimer& operator=(const OTimer&) = delete;

    void setRemainingTime(const TimeValue& remaining);
    void start();
    void stop();
    BOOL isTicking() const;

protected:
    ~OTimer() override;
    virtual void expired() = 0;

private:
    friend class TimerManager_Impl;
    TimeValue m_remaining;
    INT64 m_due;      // monotonic nanoseconds; valid while ticking
    bool m_ticking;   // guarded by the manager's lock
};

// The process's signal handler chain.  raise() asks the most recently installed handler;
// with none installed, or when every handler passes the signal on, the answer is
// TAction_Continue, so a caller's fatal-error report never stops the process on its own.  Answers 0 and 2 mean abort, 3 means exit with -1.  A
// handler may install or remove handlers (itself included) while it is asked; a handler that
// another thread's raise() may be asking must not be destroyed meanwhile.
class OSignalHandler : public OObject {
public:
    enum TSignalAction { TAction_CallNextHandler = 0, TAction_Continue = 1,
                         TAction_AbortApplication = 2, TAction_KillApplication = 3 };

    OSignalHandler();   // installs this handler
    ~OSignalHandler() override;  // removes it
    OSignalHandler(const OSignalHandler&) = delete;
    OSignalHandler& operator=(const OSignalHandler&) = delete;

    static TSignalAction raise(LONG signal, const char* message);

protected:
    virtual TSignalAction signal(LONG signal, const char* message) = 0;

private:
    OSignalHandler* m_next;
};

}  // namespace mek

#endif
