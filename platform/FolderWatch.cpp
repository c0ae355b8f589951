// Folder watching on inotify: one watch per folder, never through a symbolic
// link, and the kernel's own overflow passed on rather than hidden.
#include "platform/FolderWatch.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

bool IsBelow(const std::string& path, const std::string& folder) {
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) {
        return false;
    }
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

std::size_t ReadNumber(const char* file) {
    std::ifstream in(file);
    std::size_t value = 0;
    in >> value;
    return in ? value : 0;
}

// The watches held by the inotify instances of the user's processes.
std::size_t WatchesInUse() {
    const uid_t user = getuid();
    std::size_t used = 0;
    DIR* proc = opendir("/proc");
    if (!proc) {
        return 0;
    }
    while (const dirent* process = readdir(proc)) {
        const std::string pid = process->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        struct stat owner {};
        const std::string base = "/proc/" + pid;
        if (stat(base.c_str(), &owner) != 0 || owner.st_uid != user) {
            continue;
        }
        DIR* fds = opendir((base + "/fd").c_str());
        if (!fds) {
            continue;
        }
        while (const dirent* fd = readdir(fds)) {
            char target[64] = {};
            const std::string link = base + "/fd/" + fd->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) <= 0 ||
                std::strcmp(target, "anon_inode:inotify") != 0) {
                continue;
            }
            std::ifstream info(base + "/fdinfo/" + fd->d_name);
            for (std::string line; std::getline(info, line);) {
                used += line.rfind("inotify wd:", 0) == 0 ? 1 : 0;
            }
        }
        closedir(fds);
    }
    closedir(proc);
    return used;
}

} // namespace

TFolderWatch::TFolderWatch(TEvents onEvents) : onEvents_(std::move(onEvents)) {}

TFolderWatch::~TFolderWatch() {
    notifier_.reset();
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool TFolderWatch::Open(std::string& reason) {
    if (fd_ >= 0) {
        return true;
    }
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        reason = std::strerror(errno);
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
    return true;
}

TFolderWatch::TAddResult TFolderWatch::Add(const std::string& linuxPath) {
    if (fd_ < 0) {
        return TAddResult::Failed;
    }
    const int wd =
        inotify_add_watch(fd_, linuxPath.c_str(), kChanges | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (wd < 0) {
        return errno == ENOSPC ? TAddResult::Limit : TAddResult::Failed;
    }
    // The same folder reached under another path (it was moved) keeps one watch.
    const auto known = byWatch_.find(wd);
    if (known != byWatch_.end()) {
        byPath_.erase(known->second);
        byWatch_.erase(known);
    }
    // Another folder at this path before: its watch goes.
    const auto before = byPath_.find(linuxPath);
    if (before != byPath_.end()) {
        inotify_rm_watch(fd_, before->second);
        byWatch_.erase(before->second);
        byPath_.erase(before);
    }
    byWatch_[wd] = byPath_.emplace(linuxPath, wd).first;
    return TAddResult::Added;
}

void TFolderWatch::RemoveBelow(const std::string& linuxPath) {
    auto at = byPath_.lower_bound(linuxPath);
    while (at != byPath_.end() && IsBelow(at->first, linuxPath)) {
        inotify_rm_watch(fd_, at->second);
        byWatch_.erase(at->second);
        at = byPath_.erase(at);
    }
}

void TFolderWatch::Clear() {
    for (const auto& [path, wd] : byPath_) {
        inotify_rm_watch(fd_, wd);
    }
    byWatch_.clear();
    byPath_.clear();
}

void TFolderWatch::Forget(int wd) {
    const auto at = byWatch_.find(wd);
    if (at != byWatch_.end()) {
        byPath_.erase(at->second);
        byWatch_.erase(at);
    }
}

void TFolderWatch::ReadEvents() {
    std::vector<TEvent> events;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                events.push_back({TEvent::Overflow, {}});
                continue;
            }
            const auto watched = byWatch_.find(event->wd);
            if (watched == byWatch_.end()) {
                continue;
            }
            const std::string path = watched->second->first;
            if (event->mask & IN_IGNORED) {
                Forget(event->wd);
            } else if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                // A folder moved away keeps its watch under its old path; the
                // folders below it go with it.
                RemoveBelow(path);
                events.push_back({TEvent::Gone, path});
            } else {
                events.push_back({TEvent::Changed, path});
            }
        }
    }
    if (!events.empty()) {
        onEvents_(events);
    }
}

std::size_t TFolderWatch::FreeWatches() {
    const std::size_t limit = ReadNumber("/proc/sys/fs/inotify/max_user_watches");
    const std::size_t used = WatchesInUse();
    return limit > used ? limit - used : 0;
}
