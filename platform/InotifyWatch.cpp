// Folder watching on inotify: one watch per folder, never through a symbolic
// link, and the kernel's own overflow passed on rather than hidden.
#include "platform/FolderWatch.h"
#include "platform/WatchedPaths.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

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

class TInotifyWatch : public TFolderWatch {
public:
    TInotifyWatch(TEvents onEvents, int fd) : onEvents_(std::move(onEvents)), fd_(fd) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
    }
    ~TInotifyWatch() override {
        notifier_.reset();
        close(fd_);
    }

    TKind Kind() const override { return TKind::Inotify; }

    TAddResult Add(const std::string& linuxPath) override {
        const int wd =
            inotify_add_watch(fd_, linuxPath.c_str(), kChanges | IN_ONLYDIR | IN_DONT_FOLLOW);
        if (wd < 0) {
            return errno == ENOSPC ? TAddResult::Limit : TAddResult::Failed;
        }
        // The same folder reached under another path (it was moved) keeps one
        // watch; another folder that stood at this path before loses its own.
        if (const std::optional<int> before = paths_.Set(linuxPath, wd); before && *before != wd) {
            inotify_rm_watch(fd_, *before);
        }
        return TAddResult::Added;
    }

    void RemoveBelow(const std::string& linuxPath) override {
        for (const int wd : paths_.RemoveBelow(linuxPath)) {
            inotify_rm_watch(fd_, wd);
        }
    }

    void Clear() override {
        for (const int wd : paths_.Clear()) {
            inotify_rm_watch(fd_, wd);
        }
    }

    std::size_t Count() const override { return paths_.Count(); }

    // The watches are the user's, shared with every other program: half of
    // what is free.
    std::size_t Capacity() const override {
        const std::size_t limit = ReadNumber("/proc/sys/fs/inotify/max_user_watches");
        const std::size_t used = WatchesInUse();
        return limit > used ? (limit - used) / 2 : 0;
    }

private:
    void ReadEvents() {
        std::vector<TEvent> events;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                Take(*event, events);
            }
        }
        if (!events.empty()) {
            onEvents_(events);
        }
    }

    void Take(const inotify_event& event, std::vector<TEvent>& events) {
        if (event.mask & IN_Q_OVERFLOW) {
            events.push_back({TEvent::Overflow, {}});
            return;
        }
        const std::string* watched = paths_.PathOf(event.wd);
        if (!watched) {
            return;
        }
        const std::string path = *watched;
        if (event.mask & IN_IGNORED) {
            paths_.Forget(event.wd);
        } else if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
            // A folder moved away keeps its watch under its old path; the
            // folders below it go with it.
            RemoveBelow(path);
            events.push_back({TEvent::Gone, path});
        } else {
            events.push_back({TEvent::Changed, path});
        }
    }

    TEvents onEvents_;
    int fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    TWatchedPaths<int> paths_;
};

} // namespace

std::unique_ptr<TFolderWatch> OpenInotifyWatch(TFolderWatch::TEvents onEvents,
                                               std::string& reason) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<TInotifyWatch>(std::move(onEvents), fd);
}
