// Preloaded into the ThreadSanitizer test runs by tools/sanitize.sh; no part of any
// program. Qt is not instrumented, so ThreadSanitizer cannot see the lock through which
// QThread::wait() learns that its thread has finished: when the thread is already done
// by the time wait() is called, everything it did looks unordered with what the waiter
// does next, and tests that read what a worker left behind after wait() are reported.
// This gives ThreadSanitizer that one edge back, and nothing else: the thread releases on
// its QThread object as it emits finished(), after its run() has returned, and a wait()
// that reports the thread finished acquires it.
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <QVariant>

#include <dlfcn.h>

// From the ThreadSanitizer runtime, which the test programs load; weak, so that a program
// without it (ctest, tools it starts) runs unchanged.
extern "C" void __tsan_acquire(void *addr) __attribute__((weak));
extern "C" void __tsan_release(void *addr) __attribute__((weak));

namespace {

template <class Fn>
Fn qt_definition(const char *mangled)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, mangled));
}

const char *const kReleasing = "quorin_tsan_releasing";

} // namespace

void QThread::start(Priority priority)
{
    using Real = void (*)(QThread *, Priority);
    static const Real real = qt_definition<Real>("_ZN7QThread5startENS_8PriorityE");
    if (__tsan_release && !property(kReleasing).toBool()) {
        setProperty(kReleasing, true);
        // No context object: a direct connection, run on the finishing thread itself.
        QObject::connect(this, &QThread::finished, [this] { __tsan_release(this); });
    }
    real(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    using Real = bool (*)(QThread *, QDeadlineTimer);
    static const Real real = qt_definition<Real>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool done = real(this, deadline);
    if (done && __tsan_acquire)
        __tsan_acquire(this);
    return done;
}

bool QThread::wait(unsigned long time)
{
    using Real = bool (*)(QThread *, unsigned long);
    static const Real real = qt_definition<Real>("_ZN7QThread4waitEm");
    const bool done = real(this, time);
    if (done && __tsan_acquire)
        __tsan_acquire(this);
    return done;
}
