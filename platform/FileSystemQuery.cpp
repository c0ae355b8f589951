#include "platform/FileSystemQuery.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace {

// Shared between the caller and the worker, which may outlive the wait.
struct PendingQuery {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::optional<struct statvfs> result;
};

// Paths whose query is still running after its caller gave up.
std::mutex unansweredMutex;
std::set<std::string> unansweredPaths;

bool IsUnanswered(const std::string& path) {
    std::lock_guard lock(unansweredMutex);
    return unansweredPaths.count(path) != 0;
}

} // namespace

std::optional<struct statvfs>
QueryFileSystem(const std::string& path, std::chrono::milliseconds timeout, StatFunction stat) {
    if (IsUnanswered(path)) {
        return std::nullopt;
    }
    auto query = std::make_shared<PendingQuery>();
    {
        std::lock_guard lock(unansweredMutex);
        unansweredPaths.insert(path);
    }
    try {
        std::thread([query, path, stat = std::move(stat)] {
            struct statvfs info {};
            bool ok = stat(path.c_str(), &info) == 0;
            {
                std::lock_guard lock(unansweredMutex);
                unansweredPaths.erase(path);
            }
            std::lock_guard lock(query->mutex);
            if (ok) {
                query->result = info;
            }
            query->done = true;
            query->answered.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the drive counts as not answering.
        std::lock_guard lock(unansweredMutex);
        unansweredPaths.erase(path);
        return std::nullopt;
    }

    std::unique_lock lock(query->mutex);
    if (!query->answered.wait_for(lock, timeout, [&] { return query->done; })) {
        return std::nullopt;
    }
    return query->result;
}
