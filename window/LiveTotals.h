#pragma once

#include "platform/FolderWatch.h"

#include <QString>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class TOutlineNode;
class TRootline;

// Keeps a read's outline true while files change: the folders of the tree are
// watched, and a folder that changed is listed again alone (new subfolders
// are read, gone ones taken out), its change rolling up into the totals above
// it. Changes are gathered for a moment, so a folder is listed again at most
// a few times a second however busy it is.
class TLiveTotals {
public:
    // The Linux path of a node of the view's tree.
    using TLinuxPathOf = std::function<std::string(const TOutlineNode& node)>;
    // What the status bar says of it.
    using TStatus = std::function<void(const QString& text)>;

    TLiveTotals(TRootline& view, TLinuxPathOf linuxPathOf, TStatus status);
    ~TLiveTotals();
    TLiveTotals(const TLiveTotals&) = delete;
    TLiveTotals& operator=(const TLiveTotals&) = delete;

    // After a read of a drive or a folder, with the watch of that kind.
    // `budget` caps the folders watched; 0 takes a fair part of what the
    // system has free.
    void Start(std::size_t budget = 0, TFolderWatch::TKind kind = TFolderWatch::TKind::Any);
    // Nothing is watched; `why` goes to the status bar (empty: nothing).
    void Stop(const QString& why);
    // The folders below `node` are watched anew, after the tree changed there
    // from outside (read again, moved to the trash).
    void Rewatch(const TOutlineNode& node);

    bool Live() const { return live_; }
    // Still adding the watches of a big tree, a slice at a time.
    bool Starting() const { return !pending_.empty(); }
    std::size_t Watched() const { return watch_ ? watch_->Count() : 0; }
    TFolderWatch::TKind WatchKind() const {
        return watch_ ? watch_->Kind() : TFolderWatch::TKind::Any;
    }
    // After a zoom: changes above the old top row may be shown now.
    void ViewChanged();
    // Applies what has been heard so far, at once; for tests.
    void ApplyNow() { Apply(); }
    // Runs once the tree is read, before its folders are watched; for tests.
    std::function<void()> BeforeWatching;
    // Opens the folder watch (TFolderWatch::Open unless set); for tests.
    std::function<std::unique_ptr<TFolderWatch>(const TFolderWatch::TEvents& onEvents,
                                                std::string& reason, TFolderWatch::TKind kind)>
        OpenWatch = TFolderWatch::Open;

private:
    using TClock = std::chrono::steady_clock;

    void Heard(const std::vector<TFolderWatch::TEvent>& events);
    void Apply();
    void Relist(TOutlineNode& node, const std::string& path);
    void AddSubdirectories(TOutlineNode& node, const std::string& path,
                           const std::vector<std::string>& names);
    // `overflowed`: the kernel lost events, which the status bar says.
    void ReadAllAgain(bool overflowed);
    // Watches the folders of the subtree, those on screen and above them
    // first, then by level, while the budget lasts.
    void WatchFrom(const TOutlineNode& node);
    void AddPending();
    TOutlineNode* NodeOf(const std::string& path) const;
    // The Linux path of the read's top, from which its folders are reached.
    std::string ReadTopPath() const;
    bool InView(const TOutlineNode& node) const;
    void NoteChange(const std::string& path);
    bool RecentlyChanged(const TOutlineNode& node) const;
    // Once a second: marks that are old enough go, the count of changes follows.
    void Tick();
    void ShowStatus();

    TRootline& view_;
    TLinuxPathOf linuxPathOf_;
    TStatus status_;
    std::unique_ptr<TFolderWatch> watch_;
    QTimer timer_;
    QTimer starter_;
    QTimer ticker_;
    QTimer orderPause_;
    // The folders that changed moments ago, by Linux path, and when.
    std::map<std::string, TClock::time_point> recent_;
    // Folders still to be watched, by Linux path, with the time their read
    // started: one changed since then is listed again once it is watched.
    struct TPending {
        std::string Path;
        std::int64_t ReadStart;
    };
    std::deque<TPending> pending_;
    bool live_ = false;
    bool overflow_ = false;
    bool overflowed_ = false;
    std::size_t budget_ = 0;
    std::size_t unwatched_ = 0;
    // Folders heard of, by Linux path; the set's order puts a folder before
    // the folders below it.
    std::set<std::string> dirty_;
    std::deque<TClock::time_point> changes_;
};
