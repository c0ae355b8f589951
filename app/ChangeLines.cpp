#include "app/ChangeLines.h"

#include "app/EscapedName.h"
#include "tree/compare/FolderChanges.h"

#include <algorithm>
#include <vector>

namespace {

// A folder to write; the nodes only, so that a million changed folders cost
// little beside the two trees.
struct TChangedFolder {
    const TOutlineNode* Then;
    const TOutlineNode* Now;
    std::int64_t Change;
    // In the order of the paths.
    std::size_t Place;
};

std::int64_t Magnitude(std::int64_t change) {
    // Totals are never negative, so no change is the smallest 64-bit number.
    return change < 0 ? -change : change;
}

bool WrittenBefore(const TChangedFolder& a, const TChangedFolder& b) {
    if (Magnitude(a.Change) != Magnitude(b.Change)) {
        return Magnitude(a.Change) > Magnitude(b.Change);
    }
    if (a.Change != b.Change) {
        return a.Change > b.Change;
    }
    return a.Place < b.Place;
}

std::string PathOf(const TOutlineNode* node, const std::string& topPath) {
    std::vector<std::string_view> names;
    // The top's parent is the root, which has none.
    for (; node->Parent() != nullptr && node->Parent()->Parent() != nullptr;
         node = node->Parent()) {
        names.push_back(node->Name());
    }
    std::string path = topPath;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
        path += *name;
    }
    return path;
}

std::string LineOf(const TChangedFolder& folder, const std::string& topPath, TSizeMode mode) {
    auto size = [mode](const TOutlineNode* node) {
        return node == nullptr ? std::string("-") : std::to_string(node->TotalSize[mode]);
    };
    return (folder.Change > 0 ? "+" : "") + std::to_string(folder.Change) + "\t" +
           size(folder.Then) + "\t" + size(folder.Now) + "\t" +
           EscapedName(PathOf(folder.Now != nullptr ? folder.Now : folder.Then, topPath)) + "\r\n";
}

} // namespace

bool WriteChangeLines(const TOutlineNode& thenTop, const TOutlineNode& nowTop,
                      const std::string& topPath, TSizeMode mode, std::int64_t least,
                      const std::function<bool(std::string_view text)>& write) {
    std::vector<TChangedFolder> changed;
    std::size_t place = 0;
    WalkBothTrees(
        thenTop, nowTop,
        [&](const TFolderPair& pair) {
            const TFolderChange change = FolderChange(pair, mode);
            const bool differs = change.Kind != TFolderChange::TKind::Kept || change.Change != 0;
            if (differs && Magnitude(change.Change) >= least) {
                changed.push_back({pair.Then, pair.Now, change.Change, place});
            }
            ++place;
            return true;
        },
        TWalkOrder::Names);
    std::sort(changed.begin(), changed.end(), WrittenBefore);
    std::string lines;
    for (const TChangedFolder& folder : changed) {
        lines += LineOf(folder, topPath, mode);
        if (lines.size() > (1 << 16)) {
            if (!write(lines)) {
                return false;
            }
            lines.clear();
        }
    }
    return lines.empty() || write(lines);
}
