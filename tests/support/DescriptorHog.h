#pragma once

// Takes the descriptors of the test process away, as a program under a low
// limit of open files finds them taken.

#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Holds every descriptor the process has free but `spare`, under a limit
// lowered so that there are few, until it goes or, when `givenBackAfterMs` is
// not negative, until that time has passed.
class TDescriptorHog {
public:
    TDescriptorHog(std::size_t spare, int givenBackAfterMs) {
        StartQtPoolThreads();
        // Started while there are descriptors: the undefined-behaviour
        // checker looks at a new thread's state with a pipe.
        if (givenBackAfterMs >= 0) {
            giveBack_ = std::thread([this, givenBackAfterMs] {
                while (!taken_.load()) {
                    std::this_thread::yield();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(givenBackAfterMs));
                GiveBack();
            });
        }
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit low = saved_;
        low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
            held_.push_back(fd);
        }
        for (; spare > 0 && !held_.empty(); --spare) {
            ::close(held_.back());
            held_.pop_back();
        }
        taken_ = true;
    }
    ~TDescriptorHog() {
        if (giveBack_.joinable()) {
            giveBack_.join();
        }
        GiveBack();
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    TDescriptorHog(const TDescriptorHog&) = delete;
    TDescriptorHog& operator=(const TDescriptorHog&) = delete;

private:
    // Qt paints big areas on the threads of its global pool, and a pool
    // thread that finds no descriptor for its event loop ends the process:
    // every thread the pool may use is started now, while there are
    // descriptors, and stays idle for the pool's expiry time.
    static void StartQtPoolThreads() {
        QThreadPool& pool = *QThreadPool::globalInstance();
        const int count = pool.maxThreadCount();
        struct TGate {
            QSemaphore Started, Release;
        };
        const auto gate = std::make_shared<TGate>();
        for (int i = 0; i < count; ++i) {
            pool.start([gate] {
                gate->Started.release();
                gate->Release.acquire();
            });
        }
        gate->Started.acquire(count);
        gate->Release.release(count);
    }

    void GiveBack() {
        const std::lock_guard lock(mutex_);
        for (const int fd : held_) {
            ::close(fd);
        }
        held_.clear();
    }

    rlimit saved_{};
    std::mutex mutex_;
    std::vector<int> held_;
    std::atomic<bool> taken_{false};
    std::thread giveBack_;
};
