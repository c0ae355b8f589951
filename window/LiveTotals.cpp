// The live outline: what the folder watch hears becomes a listing again of
// the folders it names, a moment later, on the user-interface thread.
#include "window/LiveTotals.h"

#include "platform/ChangeTime.h"
#include "tree/OutlineTree.h"
#include "tree/view/Rootline.h"
#include "window/RowToolTip.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

namespace {

// Long enough to gather a burst of writes into one listing, short enough
// that a change shows while the user still looks for it.
constexpr int kGatherMilliseconds = 250;
constexpr auto kChangeWindow = std::chrono::minutes(1);
constexpr int kSliceMilliseconds = 20;
constexpr auto kMarkTime = std::chrono::seconds(5);
// How long the changes must pause before the rows are put in order again.
constexpr int kOrderPauseMilliseconds = 3000;

std::string Below(const std::string& path, std::string_view name) {
    std::string child = path;
    if (child.empty() || child.back() != '/') {
        child += '/';
    }
    child += name;
    return child;
}

} // namespace

TLiveTotals::TLiveTotals(TRootline& view, TLinuxPathOf linuxPathOf, TStatus status)
    : view_(view), linuxPathOf_(std::move(linuxPathOf)), status_(std::move(status)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Apply(); });
    QObject::connect(&starter_, &QTimer::timeout, [this] { AddPending(); });
    QObject::connect(&ticker_, &QTimer::timeout, [this] { Tick(); });
    orderPause_.setSingleShot(true);
    QObject::connect(&orderPause_, &QTimer::timeout, [this] { view_.HoldChildOrder(false); });
    view_.RecentlyChanged = [this](const TOutlineNode& node) { return RecentlyChanged(node); };
}

TLiveTotals::~TLiveTotals() {
    view_.RecentlyChanged = nullptr;
}

void TLiveTotals::Start(std::size_t budget, TFolderWatch::TKind kind) {
    Stop(QString());
    std::string reason;
    const TFolderWatch::TEvents heard = [this](const std::vector<TFolderWatch::TEvent>& events) {
        Heard(events);
    };
    // inotify is told of changes in the watched folders only; fanotify of
    // every change on the file system, which costs more on a busy one. So
    // fanotify is for a tree that inotify's share of watches cannot hold.
    watch_ = OpenWatch(heard, reason,
                       kind == TFolderWatch::TKind::Any ? TFolderWatch::TKind::Inotify : kind);
    const TOutlineNode* read = view_.Tree().ReadNode();
    if (kind == TFolderWatch::TKind::Any && budget == 0 && read &&
        (!watch_ || static_cast<std::size_t>(CountBelow(*read).Folders) + 1 > watch_->Capacity())) {
        std::string why;
        if (std::unique_ptr<TFolderWatch> whole =
                OpenWatch(heard, why, TFolderWatch::TKind::Fanotify)) {
            watch_ = std::move(whole);
        }
    }
    if (!watch_) {
        Stop(QStringLiteral("Not live: %1").arg(QString::fromStdString(reason)));
        return;
    }
    budget_ = budget != 0 ? budget : watch_->Capacity();
    live_ = true;
    ticker_.start(1000);
    overflowed_ = false;
    unwatched_ = 0;
    view_.DirectoryRead().TakeUnaccountedLinks();
    if (BeforeWatching) {
        BeforeWatching();
    }
    if (read) {
        WatchFrom(*read);
    }
}

void TLiveTotals::Stop(const QString& why) {
    live_ = false;
    timer_.stop();
    orderPause_.stop();
    view_.HoldChildOrder(false);
    starter_.stop();
    ticker_.stop();
    pending_.clear();
    if (!recent_.empty()) {
        recent_.clear();
        view_.Invalidate();
    }
    watch_.reset();
    dirty_.clear();
    changes_.clear();
    overflow_ = false;
    unwatched_ = 0;
    if (!why.isEmpty()) {
        status_(why);
    }
}

void TLiveTotals::Rewatch(const TOutlineNode& node) {
    if (!live_) {
        return;
    }
    watch_->RemoveBelow(linuxPathOf_(node));
    WatchFrom(node);
}

void TLiveTotals::WatchFrom(const TOutlineNode& from) {
    std::vector<const TOutlineNode*> order;
    std::unordered_set<const TOutlineNode*> taken;
    auto take = [&](const TOutlineNode* node) {
        if (taken.insert(node).second) {
            order.push_back(node);
        }
    };
    // The rows on screen and the folders above them, so that what the user
    // looks at stays true when not every folder can be watched.
    TOutlineNode* root = view_.RootNode();
    for (std::int32_t row = view_.TopRow(); row < view_.RowCount(); ++row) {
        if (view_.CellRect(0, row).IsEmpty()) {
            break;
        }
        std::vector<const TOutlineNode*> chain;
        const TOutlineNode* node = root->VisibleNode(row + 1);
        for (; node && node != &from; node = node->Parent()) {
            chain.push_back(node);
        }
        if (node != &from) {
            continue;
        }
        take(&from);
        for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
            take(*at);
        }
    }
    // Then every folder by level.
    std::vector<const TOutlineNode*> queue{&from};
    for (std::size_t at = 0; at < queue.size(); ++at) {
        take(queue[at]);
        for (std::int32_t i = 0; i < queue[at]->ChildCount(); ++i) {
            queue.push_back(queue[at]->ChildAt(i));
        }
    }

    const std::int64_t readStart = view_.DirectoryRead().LastReadStart();
    for (const TOutlineNode* node : order) {
        pending_.push_back({linuxPathOf_(*node), readStart});
    }
    AddPending();
}

void TLiveTotals::AddPending() {
    // A watch costs more than the folder's read: a big tree is watched a
    // slice at a time, so that the window goes on answering meanwhile.
    const TClock::time_point end = TClock::now() + std::chrono::milliseconds(kSliceMilliseconds);
    bool changedUnheard = false;
    while (!pending_.empty() && TClock::now() < end) {
        for (int i = 0; i < 64 && !pending_.empty(); ++i) {
            const TPending& folder = pending_.front();
            const TFolderWatch::TAddResult added = watch_->Count() >= budget_
                                                       ? TFolderWatch::TAddResult::Limit
                                                       : watch_->Add(folder.Path);
            if (added == TFolderWatch::TAddResult::Limit) {
                ++unwatched_;
            }
            // Changed after its read and before its watch: nobody told us.
            if (added == TFolderWatch::TAddResult::Added &&
                FolderChangeTime(folder.Path) >= folder.ReadStart) {
                dirty_.insert(folder.Path);
                changedUnheard = true;
            }
            pending_.pop_front();
        }
    }
    if (changedUnheard && !timer_.isActive()) {
        timer_.start(kGatherMilliseconds);
    }
    if (pending_.empty()) {
        starter_.stop();
    } else if (!starter_.isActive()) {
        starter_.start(0);
    }
    ShowStatus();
}

void TLiveTotals::ViewChanged() {
    if (live_ && !dirty_.empty() && !timer_.isActive()) {
        timer_.start(kGatherMilliseconds);
    }
}

void TLiveTotals::Heard(const std::vector<TFolderWatch::TEvent>& events) {
    if (!live_) {
        return;
    }
    for (const TFolderWatch::TEvent& event : events) {
        switch (event.Kind) {
        case TFolderWatch::TEvent::Overflow:
            overflow_ = true;
            break;
        case TFolderWatch::TEvent::Changed:
            dirty_.insert(event.Path);
            break;
        case TFolderWatch::TEvent::Gone:
            // Its parent hears of it too and takes it out.
            break;
        }
    }
    if (!timer_.isActive()) {
        timer_.start(kGatherMilliseconds);
    }
}

void TLiveTotals::Apply() {
    if (!live_) {
        return;
    }
    if (view_.DirectoryRead().Busy()) {
        timer_.start(kGatherMilliseconds);
        return;
    }
    if (overflow_) {
        ReadAllAgain(true);
        return;
    }
    // The rows the user looks at stay where they are while changes come.
    view_.HoldChildOrder(true);
    orderPause_.start(kOrderPauseMilliseconds);
    std::set<std::string> dirty;
    dirty.swap(dirty_);
    std::set<std::string> waiting;
    for (const std::string& path : dirty) {
        TOutlineNode* node = NodeOf(path);
        if (!node) {
            continue;
        }
        // Above a zoomed-in top row: taken when the zoom shows it again.
        if (!InView(*node)) {
            waiting.insert(path);
            continue;
        }
        Relist(*node, path);
    }
    dirty_.merge(waiting);
    // A new link to a file that some folder counted as a file of one link:
    // which folder that is only a read of the whole tree finds.
    if (view_.DirectoryRead().TakeUnaccountedLinks()) {
        ReadAllAgain(false);
        return;
    }
    ShowStatus();
}

void TLiveTotals::Relist(TOutlineNode& node, const std::string& path) {
    std::vector<std::string> names;
    const std::array<std::int64_t, 2> before = {node.TotalSize[0], node.TotalSize[1]};
    const std::int32_t childrenBefore = node.ChildCount();
    if (view_.RelistDirectory(node, ReadTopPath(), names) != 0) {
        // Gone: its parent's listing takes it out.
        return;
    }
    const std::unordered_set<std::string> present(names.begin(), names.end());
    // Found first: a removal may bring a comparison's gone rows in their place.
    std::vector<TOutlineNode*> missing;
    for (std::int32_t i = 0; i < node.ChildCount(); ++i) {
        TOutlineNode* child = node.ChildAt(i);
        // A gone row is no folder on the disk.
        if (!child->Gone() && present.count(std::string(child->Name())) == 0) {
            missing.push_back(child);
        }
    }
    for (TOutlineNode* child : missing) {
        watch_->RemoveBelow(Below(path, child->Name()));
        view_.RemoveSubtree(*child);
    }
    AddSubdirectories(node, path, names);
    if (before != std::array<std::int64_t, 2>{node.TotalSize[0], node.TotalSize[1]} ||
        childrenBefore != node.ChildCount()) {
        NoteChange(path);
    }
}

void TLiveTotals::AddSubdirectories(TOutlineNode& node, const std::string& path,
                                    const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (TOutlineNode* child = ChildNamed(node, name)) {
            if (!child->Gone()) {
                continue;
            }
            // Made again since the saved read: a folder in place of the gone
            // row, which holds no size.
            view_.Tree().RemoveSubtree(child);
        }
        TOutlineNode* added = view_.AddSubdirectory(node, name);
        const std::string childPath = Below(path, name);
        // A new folder is mostly small: starting the read's workers for it
        // would cost more than reading it.
        TDirectoryRead& read = view_.DirectoryRead();
        const int threads = read.ReadThreads();
        read.SetReadThreads(1);
        const std::int16_t result = view_.ReadSubtree(*added, ReadTopPath());
        read.SetReadThreads(threads);
        if (result != 0) {
            view_.RemoveSubtree(*added);
            continue;
        }
        NoteChange(childPath);
        WatchFrom(*added);
    }
}

void TLiveTotals::ReadAllAgain(bool overflowed) {
    overflow_ = false;
    dirty_.clear();
    overflowed_ = overflowed_ || overflowed;
    TOutlineNode* top = view_.Tree().TopNode();
    if (!top) {
        return;
    }
    // Anything may have changed unheard: the shown tree is read again in
    // place. The watches stay, so that what changes during the read is heard.
    view_.ReadSubtree(*top, ReadTopPath());
    view_.DirectoryRead().TakeUnaccountedLinks();
    WatchFrom(*top);
    NoteChange(linuxPathOf_(*top));
    ShowStatus();
}

std::string TLiveTotals::ReadTopPath() const {
    const TOutlineNode* read = view_.Tree().ReadNode();
    return read ? linuxPathOf_(*read) : std::string();
}

TOutlineNode* TLiveTotals::NodeOf(const std::string& path) const {
    TOutlineNode* node = view_.Tree().ReadNode();
    if (!node) {
        return nullptr;
    }
    std::string top = linuxPathOf_(*node);
    if (path.size() < top.size() || path.compare(0, top.size(), top) != 0) {
        return nullptr;
    }
    std::string_view rest(path);
    rest.remove_prefix(top.size());
    while (node && !rest.empty()) {
        if (rest.front() == '/') {
            rest.remove_prefix(1);
            continue;
        }
        const std::size_t end = std::min(rest.find('/'), rest.size());
        node = ChildNamed(*node, rest.substr(0, end));
        rest.remove_prefix(end);
    }
    return node;
}

bool TLiveTotals::InView(const TOutlineNode& node) const {
    const TOutlineNode* at = &node;
    while (at->Parent()) {
        at = at->Parent();
    }
    return at == view_.RootNode();
}

void TLiveTotals::NoteChange(const std::string& path) {
    changes_.push_back(TClock::now());
    recent_[path] = TClock::now();
}

bool TLiveTotals::RecentlyChanged(const TOutlineNode& node) const {
    return !recent_.empty() && recent_.count(linuxPathOf_(node)) != 0;
}

void TLiveTotals::Tick() {
    const TClock::time_point old = TClock::now() - kMarkTime;
    bool expired = false;
    for (auto at = recent_.begin(); at != recent_.end();) {
        if (at->second < old) {
            at = recent_.erase(at);
            expired = true;
        } else {
            ++at;
        }
    }
    if (expired) {
        view_.Invalidate();
    }
    if (!changes_.empty() && pending_.empty()) {
        ShowStatus();
    }
}

void TLiveTotals::ShowStatus() {
    if (!live_) {
        return;
    }
    const TClock::time_point since = TClock::now() - kChangeWindow;
    while (!changes_.empty() && changes_.front() < since) {
        changes_.pop_front();
    }
    if (!pending_.empty()) {
        status_(QStringLiteral("Live soon: %1 of %2 folders watched")
                    .arg(watch_->Count())
                    .arg(watch_->Count() + unwatched_ + pending_.size()));
        return;
    }
    QString text = changes_.size() == 1
                       ? QStringLiteral("Live: 1 change in the last minute")
                       : QStringLiteral("Live: %1 changes in the last minute").arg(changes_.size());
    if (unwatched_ > 0) {
        text = QStringLiteral("Live in part: %1 of %2 folders watched (the system's limit)")
                   .arg(watch_->Count())
                   .arg(watch_->Count() + unwatched_);
    }
    if (overflowed_) {
        text += QStringLiteral("; changes came too fast, read again");
    }
    status_(text);
}
