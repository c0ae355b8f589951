#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Watches folders for changes of what they hold, each named by its Linux
// path. Events are delivered on the user-interface thread, a batch at a time,
// once the event loop runs. Two kinds stand behind it: fanotify, one mark on
// the whole file system, for a program that may (CAP_SYS_ADMIN), and inotify,
// one watch per folder within the user's limit, for every other.
class TFolderWatch {
public:
    struct TEvent {
        enum TKind {
            // Something in the folder was created, removed, moved, or written.
            Changed,
            // The folder itself was removed or moved away; its watches and
            // those below it are gone.
            Gone,
            // The kernel's queue ran over: any change may have been missed.
            Overflow,
        };
        TKind Kind = Changed;
        std::string Path;
    };
    using TEvents = std::function<void(const std::vector<TEvent>& events)>;

    enum class TKind { Any, Inotify, Fanotify };
    enum class TAddResult { Added, Limit, Failed };

    // The kind asked for, or with Any fanotify where the program may and
    // inotify otherwise; none, with the system's reason, when neither works.
    static std::unique_ptr<TFolderWatch> Open(TEvents onEvents, std::string& reason,
                                              TKind kind = TKind::Any);

    virtual ~TFolderWatch() = default;
    virtual TKind Kind() const = 0;
    // Limit: the user's watches are used up.
    virtual TAddResult Add(const std::string& linuxPath) = 0;
    // The watch of that folder and of every folder below it.
    virtual void RemoveBelow(const std::string& linuxPath) = 0;
    virtual void Clear() = 0;
    virtual std::size_t Count() const = 0;
    // How many folders it should take at most, leaving the rest of what the
    // system has to other programs.
    virtual std::size_t Capacity() const = 0;
};

// The two kinds; each returns none, with the system's reason, when it cannot start.
std::unique_ptr<TFolderWatch> OpenInotifyWatch(TFolderWatch::TEvents onEvents, std::string& reason);
std::unique_ptr<TFolderWatch> OpenFanotifyWatch(TFolderWatch::TEvents onEvents,
                                                std::string& reason);
// A fanotify watch that reads its events from `fd`, which it takes and which
// must not block: for tests, a pipe written with the kernel's records.
std::unique_ptr<TFolderWatch> FanotifyWatchOn(TFolderWatch::TEvents onEvents, int fd);
