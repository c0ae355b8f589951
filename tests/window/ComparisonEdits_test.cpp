// The comparison after random edits of the compared tree (folders read again
// as other random trees, folders taken out): gone rows, the change of every
// row and the largest change against a plain computation from the two trees
// as the memory directories describe them.
#include "../tree/RandomTrees.h"
#include "../tree/RootlineWindow.h"
#include "tree/NameOrder.h"
#include "window/Comparison.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

// The saved tree is read with this same unit, so the expected allocated sizes and those of the
// saved read round alike.
constexpr std::int64_t kUnit = 4096;

using TSizes = std::array<std::int64_t, 2>;

// Every folder below the top by its path ("a/b"), with its totals.
void Totals(const TMemoryDirectory& directory, const std::string& path,
            std::map<std::string, TSizes>& totals, TSizes& sum) {
    TSizes own{};
    for (const std::int64_t size : directory.FileSizes) {
        own[smFileSize] += size;
        // Each file is rounded up by itself before it is added: two files of 1 byte take 8192,
        // while rounding their sum once would give 4096. An empty file takes 0.
        own[smAllocatedSize] += (size + kUnit - 1) / kUnit * kUnit;
    }
    TSizes total = own;
    for (const TMemoryDirectory& child : directory.Subdirectories) {
        TSizes below{};
        // The top's own name stays out of the paths: a folder directly below it is "a", not
        // "c:/a". Shown builds its keys the same way, and the two maps are compared by key.
        Totals(child, path.empty() ? child.Name : path + "/" + child.Name, totals, below);
        total[0] += below[0];
        total[1] += below[1];
    }
    // The top has the empty path and gets no entry; its total leaves through sum alone. So the top
    // takes no part in the expected largest change.
    if (!path.empty())
        totals[path] = total;
    sum = total;
}

std::map<std::string, TSizes> Totals(const TMemoryDirectory& top) {
    std::map<std::string, TSizes> totals;
    TSizes sum{};
    Totals(top, "", totals, sum);
    return totals;
}

// A folder directly below the top gives "", which is not a key in the maps of totals. A caller has
// to test for the empty parent before it looks the parent up.
std::string Parent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// The folders of the view's tree by path, and which are gone rows.
void Shown(const TOutlineNode& node, const std::string& path,
           std::map<std::string, const TOutlineNode*>& shown) {
    // The node passed in gets no entry itself, only what is below it. The map holds pointers into
    // the view's tree, so it has to be built again after an edit.
    for (std::int32_t i = 0; i < node.ChildCount(); ++i) {
        const TOutlineNode& child = *node.ChildAt(i);
        const std::string below =
            path.empty() ? std::string(child.Name()) : path + "/" + std::string(child.Name());
        shown[below] = &child;
        Shown(child, below, shown);
    }
}

// An empty list of names gives the top itself, and a name that is not found gives nullptr. The
// pointer goes into a vector of subdirectories, so adding or removing folders beside the found one
// can make it stale.
TMemoryDirectory* At(TMemoryDirectory& top, const std::vector<std::string>& names) {
    TMemoryDirectory* directory = &top;
    for (const std::string& name : names) {
        auto found =
            std::find_if(directory->Subdirectories.begin(), directory->Subdirectories.end(),
                         [&](const TMemoryDirectory& d) { return d.Name == name; });
        if (found == directory->Subdirectories.end())
            return nullptr;
        directory = &*found;
    }
    return directory;
}

// Works out rows and changes from the two memory trees and holds the view and the comparison
// against them. A failed ASSERT leaves this function alone; the caller's loops go on. The view's
// size mode is changed on the way, and a full run leaves it at smFileSize.
void ExpectComparison(TRootline& view, const TComparison& comparison, const TMemoryDirectory& then,
                      const TMemoryDirectory& now, const std::string& when) {
    const std::map<std::string, TSizes> old = Totals(then);
    const std::map<std::string, TSizes> current = Totals(now);
    std::map<std::string, const TOutlineNode*> shown;
    Shown(*view.Tree().TopNode(), "", shown);
    // Gone rows: the folders of the saved read whose parent is here and who are not.
    std::set<std::string> goneExpected, goneShown;
    for (const auto& [path, sizes] : old) {
        const std::string parent = Parent(path);
        // When "a" and "a/b" are both missing, just "a" is expected as a gone row, because the
        // parent of "a/b" is not there either. An empty parent is the top, which is there although
        // the map has no entry for it.
        if (!current.count(path) && (parent.empty() || current.count(parent)))
            goneExpected.insert(path);
    }
    for (const auto& [path, node] : shown) {
        if (node->Gone())
            goneShown.insert(path);
        else
            ASSERT_TRUE(current.count(path)) << path << " " << when;
    }
    ASSERT_EQ(goneShown, goneExpected) << when;
    // The rows that are not gone were all found in current, and the gone ones match, so equal
    // counts mean that no current folder lacks a row.
    ASSERT_EQ(shown.size(), current.size() + goneExpected.size()) << when;
    // Each once: a folder of the same path twice would stand once in the map.
    std::int64_t rows = 0;
    // Counts nodes, not names, with a stack instead of recursion. The 1 added to the map's size
    // below is the top, which has no entry there.
    for (std::vector<const TOutlineNode*> pending{view.Tree().TopNode()}; !pending.empty();) {
        const TOutlineNode* next = pending.back();
        pending.pop_back();
        ++rows;
        for (std::int32_t i = 0; i < next->ChildCount(); ++i)
            pending.push_back(next->ChildAt(i));
    }
    ASSERT_EQ(rows, static_cast<std::int64_t>(shown.size()) + 1) << when;

    TSizes largest{};
    auto take = [&](const TSizes& change) {
        for (int mode : {0, 1})
            largest[mode] = std::max(largest[mode], std::abs(change[mode]));
    };
    // A folder that the saved read lacks counts from zero, so its whole size is its change.
    for (const auto& [path, sizes] : current) {
        const TSizes then = old.count(path) ? old.at(path) : TSizes{};
        take({sizes[0] - then[0], sizes[1] - then[1]});
    }
    // A lost folder changes by minus its whole old size. take compares absolute values, so a loss
    // of 9000 outweighs a growth of 5000.
    for (const auto& [path, sizes] : old)
        if (!current.count(path))
            take({-sizes[0], -sizes[1]});
    for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
        ASSERT_EQ(comparison.LargestChange(mode), largest[mode]) << mode << " " << when;
        // TotalChange and RowChange are given no mode and answer in the view's, so it has to be
        // set before the rows are checked. LargestChange is told the mode.
        view.SetSizeMode(mode);
        for (const auto& [path, node] : shown) {
            const TSizes then = old.count(path) ? old.at(path) : TSizes{};
            const TSizes now = current.count(path) ? current.at(path) : TSizes{};
            ASSERT_EQ(comparison.TotalChange(*node), now[mode] - then[mode]) << path << " " << when;
            const TRowChange row = comparison.RowChange(*node);
            // Gone has to be asked first: a gone row's path is in the saved read, so the later
            // test alone would make it Changed.
            const TRowChange::TKind kind = node->Gone()       ? TRowChange::Gone
                                           : !old.count(path) ? TRowChange::New
                                                              : TRowChange::Changed;
            ASSERT_EQ(row.Kind, kind) << path << " " << when;
            // An expanded row shows the change of its own files, which these maps of whole totals
            // cannot tell.
            if (!node->Expanded())
                ASSERT_EQ(row.Change, now[mode] - then[mode]) << path << " " << when;
        }
        // In the change order every folder's children stand largest growth first.
        if (view.ChildOrder() != TChildOrder::Change)
            continue;
        auto change = [&](const std::string& path) {
            const TSizes then = old.count(path) ? old.at(path) : TSizes{};
            const TSizes now = current.count(path) ? current.at(path) : TSizes{};
            return now[mode] - then[mode];
        };
        std::map<std::string, const TOutlineNode*> folders = shown;
        // The top is missing from shown, but its children are sorted too. Its empty key gives
        // their paths no prefix.
        folders[""] = view.Tree().TopNode();
        for (const auto& [path, node] : folders) {
            const std::string above = path.empty() ? "" : path + "/";
            for (std::int32_t i = 1; i < node->ChildCount(); ++i) {
                const std::string a = above + std::string(node->ChildAt(i - 1)->Name());
                const std::string b = above + std::string(node->ChildAt(i)->Name());
                // Equal changes are ordered by name: 5, 0, 0, -3 is right if the two zeros stand
                // in name order. Both comparisons are strict, so two neighbours equal in change
                // and name would fail.
                ASSERT_TRUE(change(a) > change(b) ||
                            (change(a) == change(b) &&
                             NameLess(node->ChildAt(i - 1)->Name(), node->ChildAt(i)->Name())))
                    << a << " before " << b << " " << when;
            }
        }
    }
}

// A copy of the tree with folders taken out, grown, shrunk and renamed, and new ones.
TMemoryDirectory Changed(const TMemoryDirectory& directory, std::mt19937& random, int depth) {
    TMemoryDirectory changed = directory;
    if (random() % 3 == 0)
        changed.FileSizes.push_back(static_cast<std::int64_t>(random() % 50000));
    if (!changed.FileSizes.empty() && random() % 3 == 0)
        changed.FileSizes.pop_back();
    changed.Subdirectories.clear();
    for (const TMemoryDirectory& child : directory.Subdirectories) {
        // Of six equally likely cases one drops the child, one renames it and four change it
        // further down. Folders are matched by path, so a renamed one counts as a gone folder and
        // a new one, with its contents carried over as they were.
        switch (random() % 6) {
        case 0:
            break; // gone
        case 1:
            changed.Subdirectories.push_back(child);
            changed.Subdirectories.back().Name += "_r";
            break;
        default:
            changed.Subdirectories.push_back(Changed(child, random, depth + 1));
        }
    }
    if (depth < 3 && random() % 3 == 0) {
        TMemoryDirectory added =
            RandomDirectory(random, "new" + std::to_string(random() % 9), 2, 2);
        // A folder whose name is already taken among its new siblings is not added, since a path
        // has to name one folder.
        if (!At(changed, {added.Name}))
            changed.Subdirectories.push_back(added);
    }
    return changed;
}

TEST(ComparisonEdits, GoneRowsChangesAndTheLargestFollowEveryEdit) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // The random choices of a round come from this one generator, so the seed and step in a
        // failure message lead back to the same edits.
        std::mt19937 random(seed);
        const TMemoryDirectory then = RandomDirectory(random, "c:", 4, 4);
        TMemoryDirectory now = Changed(then, random, 0);
        TRootlineWindow window;
        TRootline& view = window.View();
        ASSERT_EQ(window.Read(now), 0);
        auto saved = std::make_unique<TOutlineTree>();
        {
            // The block ends the read before the tree it fills is moved into the comparison.
            TDirectoryRead read(*saved);
            TMemoryListing listing(then);
            ASSERT_EQ(read.ReadListings(listing, "c:", kUnit), 0);
        }
        // Even seeds run in the change order and so reach the order check in ExpectComparison; odd
        // seeds keep the view's initial order.
        if (seed % 2 == 0)
            view.SetChildOrder(TChildOrder::Change);
        TComparison comparison(view, std::move(saved), "saved.txt");
        view.Tree().TopNode()->ExpandAll();
        ExpectComparison(view, comparison, then, now, "seed " + std::to_string(seed));

        for (int step = 0; step < 12; ++step) {
            // Collected anew in each step, because the edit before may have removed or replaced
            // nodes.
            std::map<std::string, const TOutlineNode*> shown;
            Shown(*view.Tree().TopNode(), "", shown);
            std::vector<TOutlineNode*> real{view.Tree().TopNode()};
            // Gone rows are not edited: now has no folder for them, so there would be nothing to
            // read again or take out.
            for (const auto& [path, node] : shown)
                if (!node->Gone())
                    real.push_back(const_cast<TOutlineNode*>(node));
            TOutlineNode* node = real[random() % real.size()];
            // Taken while the node is still in the tree; after RemoveSubtree the names are needed
            // to make the same edit in now.
            const std::vector<std::string> names = view.Tree().NamesBelowRead(*node);
            const std::string when =
                "seed " + std::to_string(seed) + " step " + std::to_string(step);
            // The top is not removed: it has no names below the read, and names.end() - 1 needs at
            // least one.
            if (node != view.Tree().TopNode() && random() % 3 == 0) {
                view.RemoveSubtree(*node);
                TMemoryDirectory* parent =
                    At(now, std::vector<std::string>(names.begin(), names.end() - 1));
                std::erase_if(parent->Subdirectories,
                              [&](const TMemoryDirectory& d) { return d.Name == names.back(); });
            } else {
                TMemoryDirectory fresh = random() % 2 == 0 ? Changed(*At(now, names), random, 1)
                                                           : RandomDirectory(random, "x", 3, 3);
                // The row keeps its name when its folder is read again, so the random tree has to
                // take that name or the paths in now would no longer match the view's.
                fresh.Name = std::string(node->Name());
                TMemoryListing listing(fresh);
                ASSERT_EQ(view.ReadSubtree(*node, listing), 0) << when;
                *At(now, names) = fresh;
            }
            // then stays the same through all the steps, so changes add up against the first state
            // and not against the step before.
            ExpectComparison(view, comparison, then, now, when);
        }
    }
}

} // namespace
