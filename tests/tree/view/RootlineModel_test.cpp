// The outline view and its tree against a model of the outline held as plain
// data (tests/tree/OutlineModel.h): random trees, random sequences of what a
// user does, and after every step each node's sizes, counts, expansion,
// index and mark, the rows, the selection and the unreadable list compared.
//
// ROOTLINE_MODEL_CASES sets how many random trees are tried; scripts/check.sh
// asks for many more than the default.

#include "platform/Stream.h"
#include "platform/ui/Application.h"
#include "platform/ui/Input.h"
#include "tests/tree/OutlineModel.h"
#include "tree/read/MemoryListing.h"
#include "tree/view/Rootline.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kCluster = 4096;

int ModelCases() {
    const char* cases = std::getenv("ROOTLINE_MODEL_CASES");
    return cases ? std::atoi(cases) : 300;
}

// Names of 15 and 16 bytes (the longest kept in place, and one more), long
// ones, bytes that are no UTF-8, and short ones that share their beginnings.
// None begins with a blank or holds a CR or a 26, which lines write otherwise.
std::string RandomName(std::mt19937& random) {
    static const std::string bytes = "aAb_.~ \\\x7f\x80\xc3\xa9\xff";
    std::size_t length = 1 + random() % 3;
    switch (random() % 8) {
    case 0:
        length = 15;
        break;
    case 1:
        length = 16;
        break;
    case 2:
        length = 80 + random() % 176;
        break;
    default:
        break;
    }
    std::string name;
    for (std::size_t i = 0; i < length; ++i) {
        name += bytes[random() % bytes.size()];
    }
    if (name[0] == ' ') {
        name[0] = 'x';
    }
    return name;
}

TMemoryDirectory RandomDisk(std::mt19937& random, std::string name, int depth) {
    TMemoryDirectory directory;
    directory.Name = std::move(name);
    for (int i = static_cast<int>(random() % 3); i > 0; --i) {
        directory.FileSizes.push_back(static_cast<std::int64_t>(random() % 20000));
    }
    if (random() % 10 == 0) {
        directory.ReadError = EACCES;
    }
    if (depth > 0) {
        std::set<std::string> names;
        for (int i = static_cast<int>(random() % 5); i > 0; --i) {
            names.insert(RandomName(random));
        }
        for (const std::string& child : names) {
            directory.Subdirectories.push_back(RandomDisk(random, child, depth - 1));
        }
        std::shuffle(directory.Subdirectories.begin(), directory.Subdirectories.end(), random);
    }
    return directory;
}

// What a directory may look like when it is read again: files changed, its
// subdirectories all gone, one gone, one more, or the same again.
void ChangeOnDisk(std::mt19937& random, TMemoryDirectory& directory) {
    auto& children = directory.Subdirectories;
    switch (random() % 5) {
    case 0:
        children.clear();
        break;
    case 1:
        if (!children.empty()) {
            children.erase(children.begin() + static_cast<long>(random() % children.size()));
        }
        break;
    case 2: {
        TMemoryDirectory added = RandomDisk(random, RandomName(random), 2);
        if (std::none_of(children.begin(), children.end(),
                         [&](const TMemoryDirectory& c) { return c.Name == added.Name; })) {
            children.push_back(std::move(added));
        }
        break;
    }
    case 3:
        for (TMemoryDirectory& child : children) {
            if (random() % 2) {
                ChangeOnDisk(random, child);
            }
        }
        break;
    default:
        break;
    }
    directory.FileSizes.push_back(static_cast<std::int64_t>(random() % 5000));
    directory.ReadError = random() % 4 == 0 ? EIO : 0;
}

TMemoryDirectory* DiskAt(TMemoryDirectory& disk, const TModelPath& path) {
    TMemoryDirectory* directory = &disk;
    for (const std::string& name : path) {
        for (TMemoryDirectory& child : directory->Subdirectories) {
            if (child.Name == name) {
                directory = &child;
                break;
            }
        }
    }
    return directory;
}

void RemoveOnDisk(TMemoryDirectory& disk, const TModelPath& path) {
    auto& siblings = DiskAt(disk, ParentOf(path))->Subdirectories;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                [&](const TMemoryDirectory& d) { return d.Name == path.back(); }));
}

// Counts the beeps for as long as it lives.
class TBeepCounter {
public:
    TBeepCounter() : previous_(SetBeepHandler([this] { ++Count; })) {}
    ~TBeepCounter() { SetBeepHandler(previous_); }
    int Count = 0;

private:
    TBeepHandler previous_;
};

// One random tree read into the view and the model, then changed by both.
class TModelRun {
public:
    TModelRun(TRootline& view, unsigned seed) : view_(view), random_(seed) {
        model_.SizeMode = view_.SizeMode();
        model_.BySize = view_.ChildOrder() == TChildOrder::Size;
        disk_ = RandomDisk(random_, "top", 4);
        ReadWhole();
    }

    // Does one random step to both; returns what it did.
    std::string Step() {
        const int beepsBefore = beeps_.Count;
        bool beeps = false;
        std::string done;
        switch (random_() % 20) {
        case 0: {
            const std::int32_t row = static_cast<std::int32_t>(random_() % model_.Rows().size());
            view_.SetRow(row);
            model_.Selected = model_.Rows()[static_cast<std::size_t>(row)];
            done = "row " + std::to_string(row);
            break;
        }
        case 1:
            beeps = !Key(vk::Home, 0, [&] { return model_.Home(); });
            done = "Home";
            break;
        case 2:
            beeps = !Key(vk::End, 0, [&] { return model_.End(); });
            done = "End";
            break;
        case 3:
            beeps = !Key(vk::Up, 0, [&] { return model_.UpOrDown(-1); });
            done = "Up";
            break;
        case 4:
            beeps = !Key(vk::Down, 0, [&] { return model_.UpOrDown(1); });
            done = "Down";
            break;
        case 5:
            beeps = !Key(vk::Left, 0, [&] { return model_.Left(); });
            done = "Left";
            break;
        case 6:
            beeps = !Key(vk::Right, 0, [&] { return model_.Right(); });
            done = "Right";
            break;
        case 7:
            beeps = !Key(vk::Up, ssCtrl, [&] { return model_.Sibling(-1); });
            done = "Ctrl+Up";
            break;
        case 8:
            beeps = !Key(vk::Down, ssCtrl, [&] { return model_.Sibling(1); });
            done = "Ctrl+Down";
            break;
        case 9:
            Key(vk::Return, 0, [&] {
                model_.Toggle(model_.Selected);
                return true;
            });
            done = "Enter";
            break;
        case 10: {
            const char32_t typed[] = {U'+', U'-', U'*'};
            char32_t c = typed[random_() % 3];
            view_.HandleKeyPress(c);
            if (c == U'+') {
                model_.At(model_.Selected).Expanded = true;
            } else if (c == U'-') {
                model_.Collapse(model_.Selected);
            } else {
                model_.At(model_.Selected).ExpandAll();
            }
            done = std::string("typed ") + static_cast<char>(c);
            break;
        }
        case 11:
            Key(vk::Multiply, ssCtrl, [&] {
                model_.Top().ExpandAll();
                return true;
            });
            done = "Ctrl+keypad *";
            break;
        case 12:
            view_.SetSizeMode(model_.SizeMode == smFileSize ? smAllocatedSize : smFileSize);
            model_.SizeMode = view_.SizeMode();
            Reorder();
            Rescale();
            done = "size mode";
            break;
        case 13:
            view_.ZoomInSelected();
            if (model_.ZoomIn()) {
                Rescale();
            }
            done = "zoom in";
            break;
        case 14:
            view_.ZoomOutOneLevel();
            if (model_.ZoomOut()) {
                Rescale();
            }
            done = "zoom out";
            break;
        case 15:
        case 16:
            done = ReadSelectedAgain();
            break;
        case 17:
            done = RemoveSelected();
            break;
        case 18:
            model_.BySize = !model_.BySize;
            view_.SetChildOrder(model_.BySize ? TChildOrder::Size : TChildOrder::Name);
            Reorder();
            done = model_.BySize ? "order by size" : "order by name";
            break;
        default:
            done = random_() % 3 != 0 ? LinesOutAndBack()
                   : random_() % 2    ? ReadWhole(TReadPlace::Beside)
                                      : ReadWhole();
            break;
        }
        const int beeped = beeps_.Count - beepsBefore;
        beepDifference_ = beeped == (beeps ? 1 : 0) ? "" : std::to_string(beeped) + " beeps";
        return done;
    }

    // The first way in which the view differs from the model; empty when none.
    std::string Difference() {
        if (!beepDifference_.empty()) {
            return beepDifference_;
        }
        TOutlineTree& tree = view_.Tree();
        std::vector<std::pair<TOutlineNode*, const TModelDirectory*>> nodes;
        if (std::string difference = Walk(tree.TopNode(), model_.Top(), nodes);
            !difference.empty()) {
            return difference;
        }
        std::map<const TModelDirectory*, TOutlineNode*> nodeOf;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            auto [node, directory] = nodes[i];
            const std::string at = " at index " + std::to_string(i + 1);
            nodeOf[directory] = node;
            if (node->Expanded() != directory->Expanded) {
                return "expansion" + at;
            }
            if (node->VisibleBelow() != directory->RowsBelow()) {
                return "VisibleBelow " + std::to_string(node->VisibleBelow()) + at;
            }
            for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
                if (node->OwnSize(mode) != directory->Own[mode] ||
                    node->TotalSize[mode] != directory->Total(mode)) {
                    return "sizes" + at;
                }
            }
            if (node->Unreadable != directory->Unreadable) {
                return "unreadable mark" + at;
            }
        }
        const auto count = static_cast<std::int32_t>(nodes.size());
        if (tree.NodeCount() != count) {
            return "NodeCount " + std::to_string(tree.NodeCount());
        }
        for (std::int32_t i = 0; i < count; ++i) {
            try {
                if (tree.NodeAt(i + 1) != nodes[static_cast<std::size_t>(i)].first) {
                    return "NodeAt(" + std::to_string(i + 1) + ") gives another node";
                }
            } catch (const EOutlineError& error) {
                return "NodeAt(" + std::to_string(i + 1) + "): " + error.what();
            }
        }
        for (std::int32_t i = 0; i < count; ++i) {
            if (nodes[static_cast<std::size_t>(i)].first->GetIndex() != i + 1) {
                return "GetIndex at index " + std::to_string(i + 1);
            }
        }

        const std::vector<TModelPath> rows = model_.Rows();
        const auto rowCount = static_cast<std::int32_t>(rows.size());
        if (view_.RootNode()->VisibleBelow() != rowCount || view_.RowCount() != rowCount) {
            return "row count " + std::to_string(view_.RowCount()) + " for " +
                   std::to_string(rowCount);
        }
        for (std::int32_t r = 0; r < rowCount; ++r) {
            try {
                if (view_.RootNode()->VisibleNode(r + 1) !=
                    nodeOf[&model_.At(rows[static_cast<std::size_t>(r)])]) {
                    return "another node on row " + std::to_string(r);
                }
            } catch (const std::exception& error) {
                return "row " + std::to_string(r) + ": " + error.what();
            }
        }
        if (view_.SelectedRowNode() != nodeOf[&model_.At(model_.Selected)]) {
            return "another node selected";
        }
        if (view_.Row() != model_.SelectedRow()) {
            return "current row " + std::to_string(view_.Row()) + " for " +
                   std::to_string(model_.SelectedRow());
        }
        if ((tree.ZoomParent() == nullptr) != model_.Zoom.empty()) {
            return "zoom";
        }
        if (view_.BarScale() != barScale_) {
            return "bar scale " + std::to_string(view_.BarScale()) + " for " +
                   std::to_string(barScale_);
        }
        return UnreadableDifference();
    }

private:
    // Presses a key on the view and does the model's side; the model's
    // result says whether the key does anything.
    bool Key(std::uint16_t code, TShiftState shift, const std::function<bool()>& model) {
        std::uint16_t key = code;
        view_.HandleKeyDown(key, shift);
        return model();
    }

    // The bars are scaled to the top row after each read, zoom, change of
    // the size mode and edit of the tree; not after lines are read back.
    // The view orders the tree after each read, edit, change of the order
    // and of the size mode; not after keys, zooms or lines read back.
    void Reorder() {
        model_.Reorder();
    }

    void Rescale() {
        const std::int64_t total = model_.Top().Total(model_.SizeMode);
        barScale_ = total == 0 ? 1 : total;
    }

    // The whole tree read in place or beside the tree shown: both end the
    // same, with the top row current.
    std::string ReadWhole(TReadPlace place = TReadPlace::InPlace) {
        TMemoryListing listing(disk_);
        EXPECT_EQ(view_.DirectoryRead().ReadListings(listing, "top", kCluster, place), 0);
        model_.Read(disk_, kCluster);
        model_.DiskPrefix.clear();
        Reorder();
        Rescale();
        return place == TReadPlace::InPlace ? "read" : "read beside";
    }

    std::string ReadSelectedAgain() {
        TOutlineNode* node = view_.SelectedRowNode();
        TModelPath onDisk = model_.DiskPrefix;
        onDisk.insert(onDisk.end(), model_.Selected.begin(), model_.Selected.end());
        TMemoryDirectory& directory = *DiskAt(disk_, onDisk);
        ChangeOnDisk(random_, directory);
        TMemoryListing listing(directory);
        if (view_.ReadSubtree(*node, listing) != 0) {
            return "read again failed";
        }
        model_.ReadAgain(model_.Selected, directory);
        Reorder();
        Rescale();
        return "read again " + std::to_string(model_.Selected.size()) + " below";
    }

    std::string RemoveSelected() {
        if (model_.IsTop(model_.Selected)) {
            return "nothing removed";
        }
        TModelPath onDisk = model_.DiskPrefix;
        onDisk.insert(onDisk.end(), model_.Selected.begin(), model_.Selected.end());
        RemoveOnDisk(disk_, onDisk);
        view_.RemoveSubtree(*view_.SelectedRowNode());
        model_.RemoveSelected();
        Reorder();
        Rescale();
        return "removed";
    }

    std::string LinesOutAndBack() {
        TMemoryStream out;
        view_.Lines().SaveLines(out);
        TMemoryStream in(out.Bytes());
        view_.Lines().LoadLines(in);
        model_.LinesOutAndBack();
        return "lines out and back";
    }

    // Both trees in pre-order, side by side, as far as their names and
    // children agree.
    static std::string Walk(TOutlineNode* node, const TModelDirectory& directory,
                            std::vector<std::pair<TOutlineNode*, const TModelDirectory*>>& nodes) {
        nodes.emplace_back(node, &directory);
        const std::string at = " at index " + std::to_string(nodes.size());
        if (node->Name() != directory.Name) {
            return "name" + at;
        }
        if (node->ChildCount() != static_cast<std::int32_t>(directory.Children.size())) {
            return "ChildCount " + std::to_string(node->ChildCount()) + at;
        }
        for (std::size_t i = 0; i < directory.Children.size(); ++i) {
            std::string difference =
                Walk(node->ChildAt(static_cast<std::int32_t>(i)), directory.Children[i], nodes);
            if (!difference.empty()) {
                return difference;
            }
        }
        return {};
    }

    // The list holds as many folders as the read has marks, each a node of
    // the read (also above a zoomed-in top row) that carries its mark.
    std::string UnreadableDifference() {
        std::set<const TOutlineNode*> read;
        std::vector<const TOutlineNode*> pending{view_.Tree().ReadNode()};
        while (!pending.empty()) {
            const TOutlineNode* node = pending.back();
            pending.pop_back();
            read.insert(node);
            for (std::int32_t i = 0; i < node->ChildCount(); ++i) {
                pending.push_back(node->ChildAt(i));
            }
        }
        const auto& unreadable = view_.DirectoryRead().Unreadable();
        if (static_cast<std::int32_t>(unreadable.size()) != model_.Marks()) {
            return std::to_string(unreadable.size()) + " unreadable folders listed for " +
                   std::to_string(model_.Marks()) + " marked";
        }
        for (const TUnreadableDirectory& directory : unreadable) {
            if (!read.count(directory.Node) || !directory.Node->Unreadable) {
                return "an unreadable folder listed that is not marked in the tree";
            }
        }
        return {};
    }

    TRootline& view_;
    std::mt19937 random_;
    TMemoryDirectory disk_;
    TOutlineModel model_;
    TBeepCounter beeps_;
    std::string beepDifference_;
    std::int64_t barScale_ = 1;
};

TEST(RootlineModel, EveryStepLeavesTheViewAsTheModelOfTheOutline) {
    TRootline view;
    view.FinishLoading();
    const int cases = ModelCases();
    for (int seed = 1; seed <= cases; ++seed) {
        TModelRun run(view, static_cast<unsigned>(seed));
        std::string steps = "seed " + std::to_string(seed) + ":";
        ASSERT_EQ(run.Difference(), "") << steps;
        for (int step = 0; step < 40; ++step) {
            steps += " " + run.Step() + ";";
            ASSERT_EQ(run.Difference(), "") << steps;
        }
    }
}

} // namespace
