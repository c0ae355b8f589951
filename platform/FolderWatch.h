#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QSocketNotifier;

// Watches folders for changes of what they hold (inotify, one watch per
// folder), each named by its Linux path. Events are delivered on the
// user-interface thread, a batch at a time, once the event loop runs.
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

    enum class TAddResult { Added, Limit, Failed };

    explicit TFolderWatch(TEvents onEvents);
    ~TFolderWatch();
    TFolderWatch(const TFolderWatch&) = delete;
    TFolderWatch& operator=(const TFolderWatch&) = delete;

    // False, with errno's text in `reason`, when the system gives no watcher.
    bool Open(std::string& reason);
    bool IsOpen() const { return fd_ >= 0; }

    // Limit: the user's watches are used up (ENOSPC).
    TAddResult Add(const std::string& linuxPath);
    // The watch of that folder and of every folder below it.
    void RemoveBelow(const std::string& linuxPath);
    void Clear();
    std::size_t Count() const { return byPath_.size(); }
    bool Watches(const std::string& linuxPath) const { return byPath_.count(linuxPath) != 0; }

    // How many more watches the user may have: the system's per-user limit
    // less what the user's programs hold now; 0 when unknown.
    static std::size_t FreeWatches();

private:
    void ReadEvents();
    void Forget(int wd);

    TEvents onEvents_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    // Each path is kept once, in byPath_, whose entries stay where they are.
    std::map<std::string, int> byPath_;
    std::unordered_map<int, std::map<std::string, int>::iterator> byWatch_;
};
