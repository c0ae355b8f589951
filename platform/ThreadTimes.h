#pragma once

#include <chrono>

// What the calling thread has spent so far: time on a processor, and how
// often it gave the processor up to wait (for the disk, a lock, a sleep).
struct TThreadTimes {
    std::chrono::nanoseconds Processor{0};
    long Waits = 0;
};

TThreadTimes ThreadTimes();

// How long the calling thread was blocked since `before` was taken, at
// `start`: the wall time less its processor time, counted only when it did
// give the processor up. A thread that merely waited its turn to run (a
// loaded machine) was not blocked.
std::chrono::nanoseconds BlockedSince(std::chrono::steady_clock::time_point start,
                                      const TThreadTimes& before);
