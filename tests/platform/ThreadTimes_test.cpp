#include "platform/ThreadTimes.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A thread that sleeps was blocked about as long; one that only computes was
// not, however long it took and however often the machine made it wait its turn.
TEST(ThreadTimes, OnlyGivingTheProcessorUpCountsAsBlocked) {
    const auto start = std::chrono::steady_clock::now();
    const TThreadTimes before = ThreadTimes();
    std::this_thread::sleep_for(20ms);
    EXPECT_GE(BlockedSince(start, before), 15ms);
    EXPECT_GT(ThreadTimes().Waits, before.Waits);

    const auto spinStart = std::chrono::steady_clock::now();
    const TThreadTimes spinBefore = ThreadTimes();
    while (ThreadTimes().Processor - spinBefore.Processor < 20ms) {
    }
    EXPECT_GE(std::chrono::steady_clock::now() - spinStart, 20ms);
    EXPECT_EQ(BlockedSince(spinStart, spinBefore), 0ns);
}

} // namespace
