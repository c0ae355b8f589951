#pragma once

// An outline held as plain data, for comparing the tree and its view with:
// directories with their own sizes, expansion and unreadable marks, the zoom
// as the names down to the top row, the selection as a path. Nothing is kept
// that can be derived: rows, indices and counts are walked out of it afresh
// each time they are asked for. Each operation is written from what the user
// sees happen, not from how the tree does it.

#include "tree/SizeMode.h"
#include "tree/read/MemoryListing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TModelDirectory {
    std::string Name;
    // By TSizeMode.
    std::array<std::int64_t, 2> Own{0, 0};
    bool Expanded = false;
    bool Unreadable = false;
    // In order of their names (ModelNameBefore).
    std::vector<TModelDirectory> Children;

    std::int64_t Total(TSizeMode mode) const {
        std::int64_t total = Own[mode];
        for (const TModelDirectory& child : Children) {
            total += child.Total(mode);
        }
        return total;
    }
    // Rows below it: its children when open, and theirs in turn.
    std::int32_t RowsBelow() const {
        std::int32_t rows = 0;
        if (Expanded) {
            for (const TModelDirectory& child : Children) {
                rows += 1 + child.RowsBelow();
            }
        }
        return rows;
    }
    TModelDirectory* Child(const std::string& name) {
        for (TModelDirectory& child : Children) {
            if (child.Name == name) {
                return &child;
            }
        }
        return nullptr;
    }
    void CollapseAll() {
        Expanded = false;
        for (TModelDirectory& child : Children) {
            child.CollapseAll();
        }
    }
    void ExpandAll() {
        if (Children.empty()) {
            return;
        }
        Expanded = true;
        for (TModelDirectory& child : Children) {
            child.ExpandAll();
        }
    }
    std::int32_t Marks() const {
        std::int32_t marks = Unreadable ? 1 : 0;
        for (const TModelDirectory& child : Children) {
            marks += child.Marks();
        }
        return marks;
    }
};

// The names below the directory that was read; {} is that directory.
using TModelPath = std::vector<std::string>;

inline TModelPath ParentOf(TModelPath path) {
    path.pop_back();
    return path;
}

inline TModelPath ChildPath(TModelPath path, const std::string& name) {
    path.push_back(name);
    return path;
}

// Names in byte order with A to Z taken as a to z, a name before those it
// begins; names the same under that by their own bytes.
inline bool ModelNameBefore(const std::string& a, const std::string& b) {
    const auto folded = [](std::string name) {
        for (char& c : name) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return name;
    };
    const std::string x = folded(a);
    const std::string y = folded(b);
    return x != y ? x < y : a < b;
}

// A directory on the disk as a fresh read finds it: everything collapsed.
inline TModelDirectory ModelOf(const TMemoryDirectory& disk, std::int64_t clusterSize) {
    TModelDirectory directory;
    directory.Name = disk.Name;
    for (const std::int64_t size : disk.FileSizes) {
        directory.Own[smFileSize] += size;
        directory.Own[smAllocatedSize] += (size + clusterSize - 1) / clusterSize * clusterSize;
    }
    directory.Unreadable = disk.ReadError != 0;
    for (const TMemoryDirectory& sub : disk.Subdirectories) {
        directory.Children.push_back(ModelOf(sub, clusterSize));
    }
    std::sort(directory.Children.begin(), directory.Children.end(),
              [](const TModelDirectory& a, const TModelDirectory& b) {
                  return ModelNameBefore(a.Name, b.Name);
              });
    return directory;
}

class TOutlineModel {
public:
    // A read: the top row open, nothing zoomed, the top row selected.
    void Read(const TMemoryDirectory& disk, std::int64_t clusterSize) {
        ClusterSize = clusterSize;
        ReadTop = ModelOf(disk, clusterSize);
        ReadTop.Expanded = true;
        Zoom.clear();
        Selected.clear();
    }

    TModelDirectory& At(const TModelPath& path) {
        TModelDirectory* directory = &ReadTop;
        for (const std::string& name : path) {
            directory = directory->Child(name);
        }
        return *directory;
    }
    TModelDirectory& Top() { return At(Zoom); }
    bool IsTop(const TModelPath& path) const { return path == Zoom; }

    // The rows from the top row down, as paths.
    std::vector<TModelPath> Rows() {
        std::vector<TModelPath> rows;
        AddRows(Zoom, rows);
        return rows;
    }
    std::int32_t RowOf(const TModelPath& path) {
        const std::vector<TModelPath> rows = Rows();
        return static_cast<std::int32_t>(std::find(rows.begin(), rows.end(), path) - rows.begin());
    }
    std::int32_t SelectedRow() { return RowOf(Selected); }

    // The selection moves to the nearest directory still shown.
    void KeepSelectionShown() {
        while (Selected != Zoom && !At(ParentOf(Selected)).Expanded) {
            Selected.pop_back();
        }
    }

    void Collapse(const TModelPath& path) {
        At(path).CollapseAll();
        KeepSelectionShown();
    }
    void Toggle(const TModelPath& path) {
        TModelDirectory& directory = At(path);
        if (directory.Expanded) {
            Collapse(path);
        } else {
            directory.Expanded = true;
        }
    }

    // Key presses on the selected row; false where the key beeps.
    bool Home() {
        Selected = Zoom;
        return true;
    }
    bool End() {
        Selected = Rows().back();
        return true;
    }
    bool UpOrDown(int step) {
        const std::vector<TModelPath> rows = Rows();
        const int row = std::clamp(SelectedRow() + step, 0, static_cast<int>(rows.size()) - 1);
        Selected = rows[static_cast<std::size_t>(row)];
        return true;
    }
    bool Left() {
        if (IsTop(Selected)) {
            return false;
        }
        Selected.pop_back();
        return true;
    }
    bool Right() {
        TModelDirectory& directory = At(Selected);
        if (directory.Children.empty() || !directory.Expanded) {
            return false;
        }
        Selected.push_back(directory.Children.front().Name);
        return true;
    }
    // To the previous or next directory beside the selected one.
    bool Sibling(int step) {
        if (IsTop(Selected)) {
            return false;
        }
        const auto& siblings = At(ParentOf(Selected)).Children;
        const auto at = std::find_if(siblings.begin(), siblings.end(),
                                     [&](const auto& d) { return d.Name == Selected.back(); });
        const long next = (at - siblings.begin()) + step;
        if (next < 0 || next >= static_cast<long>(siblings.size())) {
            return false;
        }
        Selected.back() = siblings[static_cast<std::size_t>(next)].Name;
        return true;
    }

    // The selected row's directory becomes the top row, open.
    bool ZoomIn() {
        if (IsTop(Selected) || At(Selected).Children.empty()) {
            return false;
        }
        Zoom = Selected;
        At(Zoom).Expanded = true;
        return true;
    }
    // The top row's parent becomes the top row again; the directory left
    // stays selected, closed.
    bool ZoomOut() {
        if (Zoom.empty()) {
            return false;
        }
        Collapse(Zoom);
        Selected = Zoom;
        Zoom.pop_back();
        return true;
    }

    // The directory as the disk has it now: what is there again keeps its
    // expansion where it still has subdirectories; the directory itself
    // closes when it has none left, unless it is the top row.
    void ReadAgain(const TModelPath& path, const TMemoryDirectory& disk) {
        TModelDirectory& old = At(path);
        TModelDirectory fresh = ModelOf(disk, ClusterSize);
        KeepExpansion(fresh, old);
        fresh.Expanded = old.Expanded && (!fresh.Children.empty() || IsTop(path));
        old = std::move(fresh);
        if (Selected.size() > path.size() &&
            std::equal(path.begin(), path.end(), Selected.begin())) {
            Selected = path;
        }
    }

    // The selected directory (not the top row) leaves the tree: its parent
    // closes when left without children and is selected; otherwise the
    // selection stays on the row, which a later sibling now has, or moves
    // to the new last one.
    void RemoveSelected() {
        const TModelPath parentPath = ParentOf(Selected);
        TModelDirectory& parent = At(parentPath);
        auto& siblings = parent.Children;
        const auto at = std::find_if(siblings.begin(), siblings.end(),
                                     [&](const auto& d) { return d.Name == Selected.back(); });
        const std::size_t position = static_cast<std::size_t>(at - siblings.begin());
        siblings.erase(at);
        if (siblings.empty()) {
            parent.Expanded = false;
            Selected = parentPath;
        } else {
            Selected =
                ChildPath(parentPath, siblings[std::min(position, siblings.size() - 1)].Name);
        }
    }

    // The tree written out as lines and read back: only the top row's
    // directory and what is below it, without sizes, marks or expansion.
    void LinesOutAndBack() {
        TModelDirectory top = Top();
        Forget(top);
        ReadTop = std::move(top);
        DiskPrefix.insert(DiskPrefix.end(), Zoom.begin(), Zoom.end());
        Zoom.clear();
        Selected.clear();
    }

    // Every directory's children in the order shown: by name, or largest
    // first in the size mode with ties by name; also above a zoomed-in top row.
    void Reorder() { Reorder(ReadTop); }

    // Every mark of the read, also above a zoomed-in top row.
    std::int32_t Marks() const { return ReadTop.Marks(); }

    TModelDirectory ReadTop;
    TModelPath Zoom;
    TModelPath Selected;
    // Where the directory that was read lies on the disk, below its top.
    TModelPath DiskPrefix;
    TSizeMode SizeMode = smFileSize;
    bool BySize = false;
    std::int64_t ClusterSize = 1;

private:
    void AddRows(const TModelPath& path, std::vector<TModelPath>& rows) {
        rows.push_back(path);
        const TModelDirectory& directory = At(path);
        if (!directory.Expanded) {
            return;
        }
        for (const TModelDirectory& child : directory.Children) {
            AddRows(ChildPath(path, child.Name), rows);
        }
    }
    static void KeepExpansion(TModelDirectory& fresh, const TModelDirectory& old) {
        for (TModelDirectory& child : fresh.Children) {
            const auto before =
                std::find_if(old.Children.begin(), old.Children.end(),
                             [&](const TModelDirectory& d) { return d.Name == child.Name; });
            if (before != old.Children.end() && before->Expanded && !child.Children.empty()) {
                child.Expanded = true;
                KeepExpansion(child, *before);
            }
        }
    }
    void Reorder(TModelDirectory& directory) {
        std::sort(directory.Children.begin(), directory.Children.end(),
                  [this](const TModelDirectory& a, const TModelDirectory& b) {
                      if (BySize && a.Total(SizeMode) != b.Total(SizeMode)) {
                          return a.Total(SizeMode) > b.Total(SizeMode);
                      }
                      return ModelNameBefore(a.Name, b.Name);
                  });
        for (TModelDirectory& child : directory.Children) {
            Reorder(child);
        }
    }
    static void Forget(TModelDirectory& directory) {
        directory.Own = {0, 0};
        directory.Expanded = false;
        directory.Unreadable = false;
        for (TModelDirectory& child : directory.Children) {
            Forget(child);
        }
    }
};
