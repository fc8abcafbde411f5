/*
 * Turns SIGTERM, SIGINT and SIGHUP into single bytes written to two pipes, so the handler does
 * nothing but record and write. The non-blocking UI pipe is read by a socket notifier on the UI
 * thread, which runs `close` once. The watch pipe is read by a detached watchdog thread, which
 * wakes on the first byte, waits `boundMs`, runs `forced` and ends the process with 128 plus the
 * first signal. Catch must come before Deliver, because Deliver does nothing while the UI pipe is
 * unopened.
 */
#include "platform/core/end_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_toUi[2] = {-1, -1};
int g_toWatch[2] = {-1, -1};
// 0 means no signal yet; the compare-exchange in OnSignal lets only the first signal set it.
std::atomic<int> g_first{0};

void OnSignal(int signal)
{
    // write() in the handler may change errno under the code the signal interrupted, so it is put
    // back afterwards.
    const int saved = errno;
    int none = 0;
    g_first.compare_exchange_strong(none, signal);
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal that will be read.
    [[maybe_unused]] ssize_t n = ::write(g_toUi[1], &byte, 1);
    n = ::write(g_toWatch[1], &byte, 1);
    errno = saved;
}

} // namespace

namespace EndSignals {

void Catch(std::function<void()> forced, int boundMs)
{
    // An open UI pipe marks an earlier Catch, so a second call returns here.
    if (g_toUi[0] >= 0)
        return;
    // Not inherited by the converter or any other child.
    if (::pipe2(g_toUi, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(g_toWatch, O_CLOEXEC) != 0) {
        qWarning("end signals: no pipe (%s)", strerror(errno));
        return;
    }
    ::fcntl(g_toWatch[1], F_SETFL, O_NONBLOCK);

    // Kept to the process's end, as the thread that may use it.
    auto *last = new std::function<void()>(std::move(forced));
    std::thread([last, boundMs] {
        unsigned char byte = 0;
        // Blocks until the first signal's byte arrives, retrying only when a signal interrupts the
        // read itself.
        while (::read(g_toWatch[0], &byte, 1) < 0 && errno == EINTR) {
        }
        // If the close path ends the process within the bound, this thread dies with it. `_exit`
        // skips atexit handlers and static destructors.
        std::this_thread::sleep_for(std::chrono::milliseconds(boundMs));
        (*last)();
        ::_exit(128 + g_first.load());
    }).detach();

    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // System calls on other threads that a signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
        sigaddset(&ending, signal);
    }
    // Threads made from here on take this thread's mask.
    ::pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
}

void Deliver(std::function<void(int signal)> close)
{
    // Guards against a second Deliver making a second notifier.
    static bool delivered = false;
    if (g_toUi[0] < 0 || delivered)
        return;
    delivered = true;
    auto *notifier = new QSocketNotifier(g_toUi[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [close = std::move(close)] {
        unsigned char bytes[16];
        // Drains every pending byte, so the same data does not trigger the notifier again; the
        // non-blocking read returns -1 once the pipe is empty.
        while (::read(g_toUi[0], bytes, sizeof bytes) > 0) {
        }
        // Later signals are still drained, but `close` runs only once.
        static bool closing = false;
        if (closing)
            return;
        closing = true;
        close(g_first.load());
    });
}

void Install(std::function<void(int signal)> close, std::function<void()> forced, int boundMs)
{
    Catch(std::move(forced), boundMs);
    Deliver(std::move(close));
}

int Received()
{
    return g_first.load();
}

} // namespace EndSignals
