#include "platform/SignalHold.h"

#include <atomic>
#include <pthread.h>
#include <unistd.h>

namespace {

std::mutex holdMutex;
// Bit i: kHeldSignals[i] reached a thread that does not block it.
std::atomic<unsigned> caughtSignals{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "set from a signal handler");

void KeepSignal(int signal) {
    for (std::size_t i = 0; i < TSignalHold::kHeldSignals.size(); ++i) {
        if (TSignalHold::kHeldSignals[i] == signal) {
            caughtSignals.fetch_or(1u << i);
        }
    }
}

sigset_t HeldSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : TSignalHold::kHeldSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

} // namespace

TSignalHold::TSignalHold() : lock_(holdMutex) {
    const sigset_t held = HeldSet();
    pthread_sigmask(SIG_BLOCK, &held, &previousMask_);
    caughtSignals = 0;
    struct sigaction keep {};
    keep.sa_handler = KeepSignal;
    keep.sa_mask = held;
    keep.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kHeldSignals.size(); ++i) {
        sigaction(kHeldSignals[i], nullptr, &previousActions_[i]);
        // An ignored signal stays ignored; nothing would deliver it later.
        replaced_[i] = previousActions_[i].sa_handler != SIG_IGN;
        if (replaced_[i]) {
            sigaction(kHeldSignals[i], &keep, nullptr);
        }
    }
}

TSignalHold::~TSignalHold() {
    for (std::size_t i = 0; i < kHeldSignals.size(); ++i) {
        if (replaced_[i]) {
            sigaction(kHeldSignals[i], &previousActions_[i], nullptr);
        }
    }
    // A signal that another thread kept is sent again, to this thread, where it
    // waits blocked beside any that came here; unblocking delivers them all. A
    // thread that blocked it before leaves it to the process.
    const unsigned caught = caughtSignals.exchange(0);
    for (std::size_t i = 0; i < kHeldSignals.size(); ++i) {
        if ((caught & (1u << i)) != 0 && !sigismember(&previousMask_, kHeldSignals[i])) {
            pthread_kill(pthread_self(), kHeldSignals[i]);
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    for (std::size_t i = 0; i < kHeldSignals.size(); ++i) {
        if ((caught & (1u << i)) != 0 && sigismember(&previousMask_, kHeldSignals[i])) {
            kill(getpid(), kHeldSignals[i]);
        }
    }
}
