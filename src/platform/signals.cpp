#include "platform/signals.h"

#include <signal.h>

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace platform {

namespace {

// Read by every file in flight, on several threads, and set in a handler:
// a lock-free atomic is safe in both places.
std::atomic<int> g_stopSignal = 0;
static_assert(std::atomic<int>::is_always_lock_free, "the stop flag is set in a signal handler");

void OnStopSignal(int signal) {
    if (g_stopSignal != 0) {
        // The second request: end now. The signal stays blocked until this
        // handler returns, and is then delivered with its default action.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    g_stopSignal = signal;
}

}  // namespace

void IgnoreFileSizeLimitSignal() {
    ::signal(SIGXFSZ, SIG_IGN);
}

void InstallStopSignals() {
    IgnoreFileSizeLimitSignal();
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

int StopSignal() {
    return g_stopSignal;
}

void ResetStopSignal() {
    g_stopSignal = 0;
}

}  // namespace platform
