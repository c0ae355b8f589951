#include "platform/SignalHold.h"

#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<int> hangups{0};
std::atomic<int> terminations{0};

void CountSignal(int signal) {
    (signal == SIGHUP ? hangups : terminations)++;
}

// The program's own choices for the signals come back after a hold: a handler
// gets what came meanwhile, once the hold ends, and an ignored signal stays
// ignored.
TEST(SignalHold, SignalsThatCameDuringTheHoldReachTheirHandlersAfterIt) {
    struct sigaction count {};
    count.sa_handler = CountSignal;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction savedHup {
    }, savedTerm{}, savedInt{};
    ASSERT_EQ(sigaction(SIGHUP, &count, &savedHup), 0);
    ASSERT_EQ(sigaction(SIGTERM, &count, &savedTerm), 0);
    ASSERT_EQ(sigaction(SIGINT, &ignore, &savedInt), 0);
    hangups = 0;
    terminations = 0;

    std::atomic<bool> send{false}, sent{false};
    std::thread other([&] { // started before the hold, so it blocks nothing
        while (!send) {
            std::this_thread::yield();
        }
        ::kill(::getpid(), SIGTERM);
        sent = true;
    });
    {
        TSignalHold hold;
        ::raise(SIGHUP);
        ::raise(SIGINT);
        send = true;
        while (!sent) {
            std::this_thread::yield();
        }
        EXPECT_EQ(hangups, 0);
        EXPECT_EQ(terminations, 0);
    }
    other.join();
    EXPECT_EQ(hangups, 1);
    EXPECT_EQ(terminations, 1);

    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGHUP, &savedHup, &now), 0);
    EXPECT_EQ(now.sa_handler, CountSignal);
    ASSERT_EQ(sigaction(SIGINT, &savedInt, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigaction(SIGTERM, &savedTerm, nullptr);
}

} // namespace
