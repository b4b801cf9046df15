// The OS wrapper classes over pthreads.
#include <mek/mek.hpp>

#include <fen/fen.hpp>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace mek {

// ---- OObject, OReference ----

void* OObject::operator new(std::size_t size) { return kvt_allocateMemory(size); }
void OObject::operator delete(void* p) { kvt_freeMemory(p); }

LONG OReference::acquire() { return pdm_incrementInterlockedCount(&m_refCount); }
LONG OReference::release() {
    LONG n = pdm_decrementInterlockedCount(&m_refCount);
    if (n == 0) delete this;
    return n;
}
LONG OReference::referenced() const { return __atomic_load_n(&m_refCount, __ATOMIC_ACQUIRE); }

// ---- OMutex ----

OMutex::OMutex() {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &a);
    pthread_mutexattr_destroy(&a);
}
OMutex::~OMutex() { pthread_mutex_destroy(&m_mutex); }
void OMutex::acquire() { pthread_mutex_lock(&m_mutex); }
BOOL OMutex::tryToAcquire() { return pthread_mutex_trylock(&m_mutex) == 0; }
void OMutex::release() { pthread_mutex_unlock(&m_mutex); }

OMutex& OMutex::getGlobalMutex() {
    // Never destroyed: it may be taken by static finalisers of any order.
    static OMutex* global = new OMutex;
    return *global;
}

// ---- OCondition ----

OCondition::OCondition() : m_set(false) {
    pthread_mutex_init(&m_mutex, nullptr);
    pthread_condattr_t a;
    pthread_condattr_init(&a);
    pthread_condattr_setclock(&a, CLOCK_MONOTONIC);
    pthread_cond_init(&m_cond, &a);
    pthread_condattr_destroy(&a);
}
OCondition::~OCondition() {
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
}
void OCondition::set() {
    pthread_mutex_lock(&m_mutex);
    m_set = true;
    pthread_cond_broadcast(&m_cond);
    pthread_mutex_unlock(&m_mutex);
}
void OCondition::reset() {
    pthread_mutex_lock(&m_mutex);
    m_set = false;
    pthread_mutex_unlock(&m_mutex);
}
BOOL OCondition::check() const {
    pthread_mutex_lock(&m_mutex);
    bool s = m_set;
    pthread_mutex_unlock(&m_mutex);
    return s;
}
OCondition::TResult OCondition::wait(const TimeValue* timeout) {
    timespec until{};
    if (timeout) {
        clock_gettime(CLOCK_MONOTONIC, &until);
        INT64 ns = INT64(until.tv_nsec) + timeout->Nanosec % 1000000000u;
        // In 64 bits: the 32-bit seconds plus the nanoseconds' whole seconds may not fit.
        until.tv_sec += INT64(timeout->Seconds) + timeout->Nanosec / 1000000000u + ns / 1000000000;
        until.tv_nsec = ns % 1000000000;
    }
    pthread_mutex_lock(&m_mutex);
    TResult r = result_ok;
    while (!m_set) {
        int e = timeout ? pthread_cond_timedwait(&m_cond, &m_mutex, &until)
                        : pthread_cond_wait(&m_cond, &m_mutex);
        if (e == ETIMEDOUT) {
            r = result_timeout;
            break;
        }
        if (e != 0) {
            r = result_error;
            break;
        }
    }
    pthread_mutex_unlock(&m_mutex);
    return r;
}

// ---- OThread ----

OThread::OThread() : m_thread(), m_created(false), m_running(0), m_terminate(0), m_id(0) {}

OThread::~OThread() {
    if (m_created && !pthread_equal(m_thread, pthread_self())) join();
    if (m_created) pthread_detach(m_thread);  // only when the thread destroys itself
}

void* OThread::Start(void* p) {
    auto* self = static_cast<OThread*>(p);
    __atomic_store_n(&self->m_id, getCurrentIdentifier(), __ATOMIC_RELEASE);
    self->run();
    __atomic_store_n(&self->m_running, 0, __ATOMIC_RELEASE);
    self->onTerminated();
    return nullptr;
}

BOOL OThread::create() {
    // A thread that has left run() may be made anew; its old thread is joined first (it may
    // still be in onTerminated).  From the thread itself this gives false.
    if (m_created && !isRunning()) join();
    if (m_created) return FALSE;
    __atomic_store_n(&m_terminate, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&m_running, 1, __ATOMIC_RELEASE);
    // Set before the thread starts: a thread that deletes itself when it ends reads it in
    // the destructor (to detach), and may be gone before pthread_create returns here.
    m_created = true;
    if (pthread_create(&m_thread, nullptr, &OThread::Start, this) != 0) {
        m_created = false;
        __atomic_store_n(&m_running, 0, __ATOMIC_RELEASE);
        return FALSE;
    }
    return TRUE;
}

BOOL OThread::isRunning() const { return __atomic_load_n(&m_running, __ATOMIC_ACQUIRE) != 0; }

void OThread::join() {
    if (!m_created || pthread_equal(m_thread, pthread_self())) return;
    pthread_join(m_thread, nullptr);
    m_created = false;
}

void OThread::terminate() { __atomic_store_n(&m_terminate, 1, __ATOMIC_RELEASE); }
BOOL OThread::schedule() {
    sched_yield();
    return __atomic_load_n(&m_terminate, __ATOMIC_ACQUIRE) == 0;
}

void OThread::setPriority(TThreadPriority p) {
    if (!m_created) return;
    // Under the default scheduling policy only the nice value can change, and raising
    // priority needs privileges; a refusal leaves the thread as it is.
    static const int nice_of[] = {19, 10, 0, -5, -10};
    pid_t tid = static_cast<pid_t>(__atomic_load_n(&m_id, __ATOMIC_ACQUIRE));
    const unsigned n = static_cast<unsigned>(p);
    if (tid && n < sizeof nice_of / sizeof *nice_of) setpriority(PRIO_PROCESS, tid, nice_of[n]);
}

OThread::TThreadIdentifier OThread::getIdentifier() const {
    return __atomic_load_n(&m_id, __ATOMIC_ACQUIRE);
}
OThread::TThreadIdentifier OThread::getCurrentIdentifier() {
    return static_cast<TThreadIdentifier>(syscall(SYS_gettid));
}

// ---- OTimer and the timer thread ----

namespace {
INT64 NowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return INT64(t.tv_sec) * 1000000000 + t.tv_nsec;
}
INT64 SpanNs(const TimeValue& v) { return INT64(v.Seconds) * 1000000000 + v.Nanosec; }
}  // namespace

// The one timer thread: a list of ticking timers, the earliest first, and the timer whose
// expiry runs now.  Made on first use and never destroyed, so timers may be stopped from
// static finalisers.
class TimerManager_Impl {
public:
    static TimerManager_Impl& get() {
        static TimerManager_Impl* m = new TimerManager_Impl;
        return *m;
    }

    void start(OTimer* t) {
        std::lock_guard<std::mutex> g(m_lock);
        unlink(t);
        t->m_due = NowNs() + SpanNs(t->m_remaining);
        auto at = std::upper_bound(m_queue.begin(), m_queue.end(), t,
                                   [](OTimer* a, OTimer* b) { return a->m_due < b->m_due; });
        m_queue.insert(at, t);
        t->m_ticking = true;
        if (!m_thread_started) {
            m_thread_started = true;
            std::thread([this] { loop(); }).detach();
        }
        m_wake.notify_all();
    }

    void stop(OTimer* t) {
        std::unique_lock<std::mutex> g(m_lock);
        unlink(t);
        if (std::this_thread::get_id() != m_timer_thread && m_current == t) {
            // The loop cancels a restart from the running expiry before it picks the next
            // timer; otherwise a timer that restarts itself with no delay is picked again
            // before this thread gets the lock back, and stop() never returns.
            m_stopping.push_back(t);
            m_done.wait(g, [&] { return m_current != t; });
            m_stopping.erase(std::find(m_stopping.begin(), m_stopping.end(), t));
            unlink(t);  // the expiry may have started it again
        }
    }

    bool ticking(const OTimer* t) {
        std::lock_guard<std::mutex> g(m_lock);
        return t->m_ticking;
    }

private:
    void unlink(OTimer* t) {
        if (!t->m_ticking) return;
        m_queue.erase(std::find(m_queue.begin(), m_queue.end(), t));
        t->m_ticking = false;
    }

    void loop() {
        std::unique_lock<std::mutex> g(m_lock);
        m_timer_thread = std::this_thread::get_id();
        for (;;) {
            if (m_queue.empty()) {
                m_wake.wait(g);
                continue;
            }
            INT64 wait = m_queue.front()->m_due - NowNs();
            if (wait > 0) {
                m_wake.wait_for(g, std::chrono::nanoseconds(wait));
                continue;
            }
            OTimer* t = m_queue.front();
            m_queue.erase(m_queue.begin());
            t->m_ticking = false;
            m_current = t;
            g.unlock();
            t->expired();  // may start, stop or even delete the timer
            g.lock();
            // A timer that a stop() waits for is still alive; any other may have been
            // deleted by its own expiry and is not touched.
            if (std::find(m_stopping.begin(), m_stopping.end(), t) != m_stopping.end())
                unlink(t);
            m_current = nullptr;
            m_done.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    std::vector<OTimer*> m_queue;
    OTimer* m_current = nullptr;
    std::vector<OTimer*> m_stopping;  // timers whose stop() waits for their running expiry
    std::thread::id m_timer_thread;
    bool m_thread_started = false;
};

OTimer::OTimer() : m_remaining{0, 0}, m_due(0), m_ticking(false) {}
OTimer::OTimer(const TimeValue& remaining) : m_remaining(remaining), m_due(0), m_ticking(false) {}
OTimer::~OTimer() { TimerManager_Impl::get().stop(this); }

void OTimer::setRemainingTime(const TimeValue& remaining) { m_remaining = remaining; }
void OTimer::start() { TimerManager_Impl::get().start(this); }
void OTimer::stop() { TimerManager_Impl::get().stop(this); }
BOOL OTimer::isTicking() const { return TimerManager_Impl::get().ticking(this); }

// ---- OSignalHandler ----

namespace {
std::mutex g_signal_lock;
OSignalHandler* g_signal_top = nullptr;

// A raise() walking the chain: the handler it asks next.  A handler removed while a raise()
// runs moves every cursor that points at it on to its successor, so a handler may remove
// itself or others (on any thread) during a call without the walk reaching freed memory.
struct SignalCursor {
    OSignalHandler* next;
    SignalCursor* link;
};
SignalCursor* g_signal_cursors = nullptr;
}  // namespace

OSignalHandler::OSignalHandler() {
    std::lock_guard<std::mutex> g(g_signal_lock);
    m_next = g_signal_top;
    g_signal_top = this;
}

OSignalHandler::~OSignalHandler() {
    std::lock_guard<std::mutex> g(g_signal_lock);
    for (OSignalHandler** p = &g_signal_top; *p; p = &(*p)->m_next)
        if (*p == this) {
            *p = m_next;
            break;
        }
    for (SignalCursor* c = g_signal_cursors; c; c = c->link)
        if (c->next == this) c->next = m_next;
}

OSignalHandler::TSignalAction OSignalHandler::raise(LONG sig, const char* message) {
    std::unique_lock<std::mutex> g(g_signal_lock);
    if (!g_signal_top) return TAction_Continue;
    SignalCursor cursor{g_signal_top, g_signal_cursors};
    g_signal_cursors = &cursor;
    TSignalAction a = TAction_CallNextHandler;
    while (OSignalHandler* h = cursor.next) {
        cursor.next = h->m_next;
        g.unlock();  // a handler may install or remove handlers
        a = h->signal(sig, message);
        g.lock();
        if (a != TAction_CallNextHandler) break;
    }
    for (SignalCursor** p = &g_signal_cursors; *p; p = &(*p)->link)
        if (*p == &cursor) {
            *p = cursor.link;
            break;
        }
    // Handlers that all pass the signal on leave it undecided, as no handler does: "call the
    // next handler" (0) must not come back as an answer, where 0 means abort.
    return a == TAction_CallNextHandler ? TAction_Continue : a;
}

}  // namespace mek
