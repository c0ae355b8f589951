#pragma once

#include <array>
#include <csignal>
#include <mutex>

// Holds off SIGINT, SIGTERM and SIGHUP while a step runs that must not be cut
// short, such as the life of a file that has to be deleted again. The signals
// are blocked on the calling thread; one that reaches another thread meanwhile
// is caught and kept. When the hold ends, every signal that came is delivered
// as it would have been without the hold. One hold at a time in the process;
// a second one waits for the first.
class TSignalHold {
public:
    TSignalHold();
    ~TSignalHold();
    TSignalHold(const TSignalHold&) = delete;
    TSignalHold& operator=(const TSignalHold&) = delete;

    static constexpr std::array<int, 3> kHeldSignals{SIGINT, SIGTERM, SIGHUP};

private:
    std::unique_lock<std::mutex> lock_;
    sigset_t previousMask_{};
    std::array<struct sigaction, kHeldSignals.size()> previousActions_{};
    std::array<bool, kHeldSignals.size()> replaced_{}; // our action in place
};
