// Folder watching on fanotify: one mark on each file system the folders are
// on, and a folder known by its file handle, so that no watch is spent per
// folder. It needs CAP_SYS_ADMIN; events of folders outside the watched ones
// are dropped as they come.
#include "platform/FolderWatch.h"
#include "platform/WatchedPaths.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/fanotify.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kChanges =
    FAN_CREATE | FAN_DELETE | FAN_MODIFY | FAN_MOVED_FROM | FAN_MOVED_TO | FAN_ONDIR;

// A folder's identity as the events give it: the file system's id, then the
// handle's type and bytes.
std::string Identity(const fsid_t& fsid, int handleType, const void* bytes, std::size_t size) {
    std::string key(reinterpret_cast<const char*>(&fsid), sizeof fsid);
    key.append(reinterpret_cast<const char*>(&handleType), sizeof handleType);
    key.append(static_cast<const char*>(bytes), size);
    return key;
}

class TFanotifyWatch : public TFolderWatch {
public:
    TFanotifyWatch(TEvents onEvents, int fd) : onEvents_(std::move(onEvents)), fd_(fd) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
    }
    ~TFanotifyWatch() override {
        notifier_.reset();
        close(fd_);
    }

    TKind Kind() const override { return TKind::Fanotify; }

    TAddResult Add(const std::string& linuxPath) override {
        const int folder = open(linuxPath.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) {
            return TAddResult::Failed;
        }
        const TAddResult result = AddOpen(folder, linuxPath);
        close(folder);
        return result;
    }

    void RemoveBelow(const std::string& linuxPath) override { paths_.RemoveBelow(linuxPath); }
    void Clear() override { paths_.Clear(); }
    std::size_t Count() const override { return paths_.Count(); }
    // Nothing is spent per folder.
    std::size_t Capacity() const override { return static_cast<std::size_t>(-1); }

private:
    TAddResult AddOpen(int folder, const std::string& linuxPath) {
        struct statfs system {};
        if (fstatfs(folder, &system) != 0) {
            return TAddResult::Failed;
        }
        alignas(file_handle) unsigned char room[sizeof(file_handle) + MAX_HANDLE_SZ];
        auto* handle = reinterpret_cast<file_handle*>(room);
        handle->handle_bytes = MAX_HANDLE_SZ;
        int mount = 0;
        if (name_to_handle_at(folder, "", handle, &mount, AT_EMPTY_PATH) != 0) {
            return TAddResult::Failed;
        }
        const std::string fsid(reinterpret_cast<const char*>(&system.f_fsid), sizeof system.f_fsid);
        if (marked_.count(fsid) == 0) {
            if (fanotify_mark(fd_, FAN_MARK_ADD | FAN_MARK_FILESYSTEM | FAN_MARK_DONT_FOLLOW,
                              kChanges, AT_FDCWD, linuxPath.c_str()) != 0) {
                return TAddResult::Failed;
            }
            marked_.insert(fsid);
        }
        paths_.Set(linuxPath, Identity(system.f_fsid, handle->handle_type, handle->f_handle,
                                       handle->handle_bytes));
        return TAddResult::Added;
    }

    // Events and their records follow each other at any alignment, so
    // each is copied out before it is read.
    void ReadEvents() {
        std::vector<TEvent> events;
        char buffer[64 * 1024];
        for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
            const char* end = buffer + got;
            for (const char* at = buffer; at + sizeof(fanotify_event_metadata) <= end;) {
                fanotify_event_metadata event;
                std::memcpy(&event, at, sizeof event);
                if (event.event_len < sizeof event || at + event.event_len > end) {
                    break;
                }
                Take(event, at, events);
                at += event.event_len;
            }
        }
        if (!events.empty()) {
            onEvents_(events);
        }
    }

    void Take(const fanotify_event_metadata& event, const char* start,
              std::vector<TEvent>& events) {
        if (event.fd >= 0) {
            close(event.fd);
        }
        if (event.mask & FAN_Q_OVERFLOW) {
            events.push_back({TEvent::Overflow, {}});
            return;
        }
        // The records after the event name the folder the change was in.
        const char* record = start + event.metadata_len;
        const char* end = start + event.event_len;
        while (record + sizeof(fanotify_event_info_fid) + sizeof(file_handle) <= end) {
            fanotify_event_info_header header;
            std::memcpy(&header, record, sizeof header);
            if (header.len == 0) {
                break;
            }
            if (header.info_type == FAN_EVENT_INFO_TYPE_DFID_NAME ||
                header.info_type == FAN_EVENT_INFO_TYPE_DFID) {
                fsid_t fsid;
                std::memcpy(&fsid, record + offsetof(fanotify_event_info_fid, fsid), sizeof fsid);
                const char* handleAt = record + offsetof(fanotify_event_info_fid, handle);
                file_handle handle;
                std::memcpy(&handle, handleAt, sizeof handle);
                const char* bytes = handleAt + offsetof(file_handle, f_handle);
                if (bytes + handle.handle_bytes > end) {
                    return;
                }
                const std::string key =
                    Identity(fsid, handle.handle_type, bytes, handle.handle_bytes);
                if (const std::string* path = paths_.PathOf(key)) {
                    events.push_back({TEvent::Changed, *path});
                }
                return;
            }
            record += header.len;
        }
    }

    TEvents onEvents_;
    int fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::set<std::string> marked_;
    TWatchedPaths<std::string> paths_;
};

} // namespace

std::unique_ptr<TFolderWatch> OpenFanotifyWatch(TFolderWatch::TEvents onEvents,
                                                std::string& reason) {
    // The mark hears the whole file system, whose other work would soon run
    // a bounded queue over and have the tree read again each time; the queue
    // is drained as the event loop runs.
    const int fd = fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_DFID_NAME | FAN_UNLIMITED_QUEUE |
                                     FAN_NONBLOCK | FAN_CLOEXEC,
                                 O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<TFanotifyWatch>(std::move(onEvents), fd);
}

std::unique_ptr<TFolderWatch> FanotifyWatchOn(TFolderWatch::TEvents onEvents, int fd) {
    return std::make_unique<TFanotifyWatch>(std::move(onEvents), fd);
}
