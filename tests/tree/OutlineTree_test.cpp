/*
 * Tests the tree itself: numbering, errors, expansion, names, bulk changes, zoom and clearing. The
 * fixed cases mostly build kSmallTree and expect indices and row counts that can be read off its
 * outline. Where the calls to the view matter, a TRecordingHost notes them. The last test makes
 * random changes and, after each step, has ExpectConsistent compare the tree's quick answers with
 * plain walks over its nodes.
 */
#include "tests/tree/PlainOutline.h"
#include "tree/OutlineTree.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Remembers what the tree told the view.
struct TRecordingHost : TOutlineHost {
    std::vector<std::string> errors;
    std::vector<std::int32_t> expanded;
    std::vector<std::int32_t> collapsed;
    std::vector<std::string> shownRows;
    int reselections = 0;

    // The text is copied, as the exception need not outlive the call.
    void ShowError(const std::exception& error) override { errors.push_back(error.what()); }
    void NotifyExpanded(std::int32_t index) override { expanded.push_back(index); }
    void NotifyCollapsed(std::int32_t index) override { collapsed.push_back(index); }
    void ShowNodeRow(TOutlineNode& node) override { shownRows.push_back(std::string(node.Name())); }
    void SelectFromCurrentRow() override { ++reselections; }
};

std::vector<std::string> PreorderNames(TOutlineTree& tree) {
    std::vector<std::string> names;
    for (TOutlineNode* node : PlainPreorder(tree.RootNode())) {
        names.push_back(std::string(node->Name()));
    }
    return names;
}

// Builds a tree from lines of names, one leading space per level below the top.
void Build(TOutlineTree& tree, const std::vector<std::string>& lines) {
    // parents[d] is the index of the node that a line with d leading spaces goes under; entry 0 is
    // the root. After "   a1x" the list is {0, 1, 2, 3, 4}; "  a2" cuts it to {0, 1, 2} and goes
    // under 2, which is "a". Lines come in pre-order, so each new node is numbered after those
    // already there and the noted indices stay right.
    std::vector<std::int32_t> parents{0};
    for (const std::string& line : lines) {
        const auto depth = line.find_first_not_of(' ');
        // A line needs a character other than a space and may be at most one level deeper than the
        // line before. A larger jump would fill the gap with 0 and put the node under the root.
        parents.resize(depth + 1);
        const std::int32_t index = tree.AddChildAt(parents[depth], line.substr(depth));
        ASSERT_NE(index, 0) << line;
        parents.push_back(index);
    }
}

// top(1): a(2) [a1(3) [a1x(4)], a2(5)], b(6)
const std::vector<std::string> kSmallTree = {"top", " a", "  a1", "   a1x", "  a2", " b"};

// Finds the first node of that name in pre-order, or null. In a zoomed tree the walk starts at the
// root and so misses what lies above the top row.
TOutlineNode* Named(TOutlineTree& tree, const std::string& name) {
    for (TOutlineNode* node : PlainPreorder(tree.RootNode())) {
        if (node->Name() == name) {
            return node;
        }
    }
    return nullptr;
}

TEST(OutlineTree, ErrorsCarryTheirNumberAndText) {
    struct Case {
        const char* what;
        std::function<void(TOutlineTree&)> operation;
        EOutlineError::Number number;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"NodeAt of the root", [](TOutlineTree& t) { t.NodeAt(0); }, EOutlineError::InvalidIndex,
         "Invalid outline index"},
        {"NodeAt past the last node", [](TOutlineTree& t) { t.NodeAt(7); },
         EOutlineError::IndexNotFound, "Outline index not found"},
        {"NodeAt of a negative index", [](TOutlineTree& t) { t.NodeAt(-3); },
         EOutlineError::IndexNotFound, "Outline index not found"},
        {"DeleteAt of the root", [](TOutlineTree& t) { t.DeleteAt(0); },
         EOutlineError::InvalidIndex, "Invalid outline index"},
        {"DeleteAt past the last node", [](TOutlineTree& t) { t.DeleteAt(99); },
         EOutlineError::IndexNotFound, "Outline index not found"},
        {"AddChildAt with a negative index", [](TOutlineTree& t) { t.AddChildAt(-1, "x"); },
         EOutlineError::InvalidIndex, "Invalid outline index"},
        {"AddSibling with a negative index", [](TOutlineTree& t) { t.AddSibling(-1, "x"); },
         EOutlineError::InvalidIndex, "Invalid outline index"},
        {"InsertAt with a negative index", [](TOutlineTree& t) { t.InsertAt(-1, "x"); },
         EOutlineError::InvalidIndex, "Invalid outline index"},
        {"SetLastAccessed with a negative index", [](TOutlineTree& t) { t.SetLastAccessed(-1); },
         EOutlineError::InvalidCurrentItem, "Invalid value for current item"},
        {"SetLastAccessed past the last node", [](TOutlineTree& t) { t.SetLastAccessed(50); },
         EOutlineError::IndexNotFound, "Outline index not found"},
        {"expanding below a collapsed parent",
         [](TOutlineTree& t) { Named(t, "a1")->SetExpanded(true); },
         EOutlineError::ParentMustBeExpanded, "Parent must be expanded"},
        {"a row below a collapsed node", [](TOutlineTree& t) { t.NodeAt(1)->VisibleNode(1); },
         EOutlineError::IndexNotFound, "Outline index not found"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh tree, so what one operation leaves behind cannot affect the next.
        TOutlineTree tree;
        Build(tree, kSmallTree);
        try {
            c.operation(tree);
            // Records a failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const EOutlineError& error) {
            EXPECT_EQ(error.ErrorNumber(), c.number) << c.what;
            EXPECT_STREQ(error.what(), c.text) << c.what;
        }
    }
    TOutlineTree tree;
    Build(tree, kSmallTree);
    // The top has two children, at positions 0 and 1, so 2 is the first position out of range.
    EXPECT_THROW(tree.NodeAt(1)->ChildAt(2), EListError);
    tree.NodeAt(1)->SetExpanded(true);
    // Both children show one row each: a row past them is a direct position.
    EXPECT_THROW(tree.NodeAt(1)->VisibleNode(3), EListError);
    EXPECT_STREQ(EListError().what(), "List index out of bounds");
}

TEST(OutlineTree, FailedAddsAreShownAndReturnZero) {
    TRecordingHost host;
    TOutlineTree tree(&host);
    Build(tree, kSmallTree);
    // An index past the last node goes to the host as an error and the add returns 0, whereas a
    // negative index raises an exception to the caller. The count of six shows that nothing was
    // added on the way.
    EXPECT_EQ(tree.AddChildAt(42, "x"), 0);
    EXPECT_EQ(tree.AddSibling(42, "x"), 0);
    EXPECT_EQ(tree.InsertAt(42, "x"), 0);
    EXPECT_EQ(host.errors, std::vector<std::string>(3, "Outline index not found"));
    EXPECT_EQ(tree.NodeCount(), 6);

    // The deepest node a tree holds is at level 256.
    TOutlineTree deep(&host);
    std::int32_t index = 0;
    for (int level = 1; level <= 256; ++level) {
        // Each node goes below the one just made, so the tree is a single chain in which level,
        // index and count agree: the last node has index 256 and level 256.
        index = deep.AddChildAt(index, "d" + std::to_string(level));
        ASSERT_NE(index, 0) << level;
    }
    // Both trees report to the same host, which still holds the three errors from above.
    host.errors.clear();
    EXPECT_EQ(deep.AddChildAt(index, "too deep"), 0);
    EXPECT_EQ(host.errors, std::vector<std::string>{"Maximum outline depth exceeded"});
    EXPECT_EQ(deep.NodeCount(), 256);
    EXPECT_EQ(deep.NodeAt(256)->Level(), 256);
    // The refused add must not leave a child half attached.
    EXPECT_FALSE(deep.NodeAt(256)->HasChildren());
}

TEST(OutlineTree, AddOperationsNumberTheNewNode) {
    struct Case {
        const char* what;
        std::function<std::int32_t(TOutlineTree&)> add;
        std::int32_t result;
        std::vector<std::string> preorder;
    };
    // The results are pre-order indices after the add. A sibling of a (2) goes last under top,
    // behind all six nodes, and gets 7. A sibling of a1x (4) goes under a1 and gets 5, which moves
    // a2 to 6 and b to 7.
    const std::vector<Case> cases = {
        {"AddSibling appends to the parent, not after the node",
         [](TOutlineTree& t) { return t.AddSibling(2, "n"); },
         7,
         {"top", "a", "a1", "a1x", "a2", "b", "n"}},
        {"AddSibling of a deep node",
         [](TOutlineTree& t) { return t.AddSibling(4, "n"); },
         5,
         {"top", "a", "a1", "a1x", "n", "a2", "b"}},
        {"AddChildAt appends below the node",
         [](TOutlineTree& t) { return t.AddChildAt(2, "n"); },
         6,
         {"top", "a", "a1", "a1x", "a2", "n", "b"}},
        {"InsertAt takes the index of the node it precedes",
         [](TOutlineTree& t) { return t.InsertAt(5, "n"); },
         5,
         {"top", "a", "a1", "a1x", "n", "a2", "b"}},
        {"InsertAt before a subtree",
         [](TOutlineTree& t) { return t.InsertAt(3, "n"); },
         3,
         {"top", "a", "n", "a1", "a1x", "a2", "b"}},
        {"InsertAt of index 0 appends under the root",
         [](TOutlineTree& t) { return t.InsertAt(0, "n"); },
         7,
         {"top", "a", "a1", "a1x", "a2", "b", "n"}},
    };
    for (const Case& c : cases) {
        TOutlineTree tree;
        Build(tree, kSmallTree);
        EXPECT_EQ(c.add(tree), c.result) << c.what;
        EXPECT_EQ(PreorderNames(tree), c.preorder) << c.what;
        // An add moves the index of the nodes behind it, so all of them are read again, not just
        // the new one.
        const auto nodes = PlainPreorder(tree.RootNode());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(nodes[i]->GetIndex(), static_cast<std::int32_t>(i + 1)) << c.what;
        }
    }
    // For all three methods index 0 stands for the root, which exists even in an empty tree. The
    // null is passed explicitly because default arguments do not apply through a member pointer.
    for (auto add :
         {&TOutlineTree::AddSibling, &TOutlineTree::AddChildAt, &TOutlineTree::InsertAt}) {
        TOutlineTree empty;
        EXPECT_EQ(empty.NodeCount(), 0);
        EXPECT_EQ(empty.RootNode()->VisibleBelow(), 0);
        EXPECT_EQ((empty.*add)(0, "first", nullptr), 1);
        EXPECT_EQ((empty.*add)(0, "second", nullptr), 2);
        EXPECT_EQ(PreorderNames(empty), (std::vector<std::string>{"first", "second"}));
    }
}

TEST(OutlineTree, ExpandingAndCollapsingKeepTheRowCounts) {
    TRecordingHost host;
    TOutlineTree tree(&host);
    Build(tree, kSmallTree);
    TOutlineNode* top = tree.NodeAt(1);
    TOutlineNode* root = tree.RootNode();
    // The root is open from the start, so its one child is a row; the root itself is not counted.
    EXPECT_EQ(root->VisibleBelow(), 1);

    top->SetExpanded(true);
    // Now top, a and b are rows; ExpandAll then adds a1, a1x and a2 to make six.
    EXPECT_EQ(root->VisibleBelow(), 3);
    top->ExpandAll();
    EXPECT_EQ(root->VisibleBelow(), 6);
    // Index 1 comes from opening top, 2 and 3 from ExpandAll. Top is not reported again, although
    // ExpandAll started there, and the nodes without children are not reported at all.
    EXPECT_EQ(host.expanded, (std::vector<std::int32_t>{1, 2, 3}));

    top->SetExpanded(false);
    // One call covers the whole subtree: a and a1 close with top but are not reported.
    EXPECT_EQ(host.collapsed, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(root->VisibleBelow(), 1);
    for (TOutlineNode* node : PlainPreorder(root)) {
        EXPECT_FALSE(node->Expanded()) << node->Name();
        EXPECT_EQ(node->VisibleBelow(), 0) << node->Name();
    }
    top->SetExpanded(true);
    // The nodes below were closed too, so opening top again shows a and b but not what was open
    // under a before.
    EXPECT_EQ(root->VisibleBelow(), 3);
    EXPECT_FALSE(Named(tree, "a")->Expanded());

    // The root stays expanded.
    root->SetExpanded(false);
    EXPECT_TRUE(root->Expanded());
}

TEST(OutlineTree, RemovingTheLastChildCollapsesTheParent) {
    TRecordingHost host;
    TOutlineTree tree(&host);
    Build(tree, {"top", " c", "  d"});
    tree.NodeAt(1)->ExpandAll();
    // The node about to be deleted is selected, so the tree has to find another selection. It
    // falls back to the root and asks the host once to select from the current row.
    tree.SetSelectedNode(tree.NodeAt(3));
    tree.DeleteAt(3);
    TOutlineNode* c = tree.NodeAt(2);
    EXPECT_FALSE(c->Expanded());
    // The rows left are top and c. The host is told to show c because it has just lost its last
    // child.
    EXPECT_EQ(tree.RootNode()->VisibleBelow(), 2);
    EXPECT_EQ(tree.SelectedNode(), tree.RootNode());
    EXPECT_EQ(host.reselections, 1);
    EXPECT_EQ(host.shownRows, std::vector<std::string>{"c"});

    tree.DeleteAt(2);
    EXPECT_FALSE(tree.NodeAt(1)->Expanded());
    EXPECT_EQ(tree.RootNode()->VisibleBelow(), 1);
    EXPECT_EQ(tree.NodeCount(), 1);
    // The cache no longer names a destroyed node.
    EXPECT_EQ(tree.LastAccessed(), tree.RootNode());
}

TEST(OutlineTree, NodePathJoinsNamesBelowTheRoot) {
    TOutlineTree tree;
    const std::string longName(200, 'x');
    Build(tree, {"c:", " usr", "  lib", "   " + longName});
    // The root adds neither a name nor a separator, so the path begins with the top node's name.
    EXPECT_EQ(tree.NodeAt(1)->NodePath(), "c:");
    EXPECT_EQ(tree.NodeAt(3)->NodePath(), "c:\\usr\\lib");
    // Paths are never cut.
    EXPECT_EQ(tree.NodeAt(4)->NodePath(), "c:\\usr\\lib\\" + longName);
    tree.ItemSeparator = "/";
    // The separator is applied when the path is asked for, so a change shows at once on existing
    // nodes.
    EXPECT_EQ(tree.NodeAt(3)->NodePath(), "c:/usr/lib");
}

// Names up to 15 bytes are kept in the node, longer ones apart; the text is
// the name until it is set to something else, and the name again after.
TEST(OutlineTree, NamesAndTextsOfEveryLengthReadBackWhole) {
    TOutlineTree tree;
    const std::int32_t top = tree.AddChildAt(0, "c:");
    // The lengths lie on both sides of the 15-byte limit, with the empty name and a very long one
    // as extremes.
    for (const std::size_t length : {0u, 1u, 14u, 15u, 16u, 17u, 255u, 70000u}) {
        std::string name(length, 'n');
        // back() on an empty string is undefined, hence the test. The marked last byte shows
        // whether the end of the name survives, and its value lies outside ASCII.
        if (length > 0) {
            name.back() = '\xff';
        }
        TOutlineNode* node = tree.NodeAt(tree.AddChildAt(top, name));
        EXPECT_EQ(node->Name(), name) << length;
        EXPECT_EQ(node->Text(), name) << length;
        // The suffix adds five bytes, so a name of 14 bytes fits in the node while its text of 19
        // differs from it. The name must stay as it was.
        node->SetText(name + "\t1 Kb");
        EXPECT_EQ(node->Text(), name + "\t1 Kb") << length;
        EXPECT_EQ(node->Name(), name) << length;
        node->SetText(name);
        EXPECT_EQ(node->Text(), name) << length;
    }
}

TEST(OutlineTree, BulkChangeBracketsNest) {
    TOutlineTree tree;
    tree.BeginTreeUpdate();
    tree.BeginTreeUpdate();
    Build(tree, kSmallTree);
    tree.EndTreeUpdate();
    // Two brackets were opened and one closed, so the change is still under way; the second end
    // finishes it.
    EXPECT_TRUE(tree.Updating());
    tree.EndTreeUpdate();
    EXPECT_FALSE(tree.Updating());
    EXPECT_EQ(tree.UpdateDepth(), 0);
    EXPECT_EQ(tree.IndexWatermark(), tree.NodeAt(1));
    tree.BeginTreeUpdate();
    // Clearing ends an open bracket itself, so no EndTreeUpdate follows here.
    tree.ClearTree();
    EXPECT_FALSE(tree.Updating());
    EXPECT_EQ(tree.UpdateDepth(), 0);
    EXPECT_EQ(tree.NodeCount(), 0);
}

TEST(OutlineTree, ZoomMovesTheTopRowAndBack) {
    TOutlineTree tree;
    Build(tree, kSmallTree);
    TOutlineNode* top = tree.NodeAt(1);
    top->SetExpanded(true);
    TOutlineNode* a = Named(tree, "a");
    a->SetExpanded(true);
    TOutlineNode* a1 = Named(tree, "a1");

    // a1 was closed until now. The two rows counted below, a1 and a1x, show that zooming in opens
    // the new top row.
    tree.ZoomIn(a1);
    EXPECT_EQ(tree.TopNode(), a1);
    EXPECT_EQ(tree.ZoomParent(), a);
    EXPECT_EQ(tree.RootNode()->VisibleBelow(), 2);
    // The tree below the root is now just the zoomed part, and the indices count from it: a1 is 1
    // and a1x is 2.
    EXPECT_EQ(PreorderNames(tree), (std::vector<std::string>{"a1", "a1x"}));
    EXPECT_EQ(tree.NodeAt(2)->Name(), "a1x");
    // The path still runs through the nodes above the top row.
    EXPECT_EQ(tree.ZoomParent()->NodePath(), "top\\a");

    // Each call goes up one level. With a on top and a1 closed again, the rows are a, a1 and a2.
    tree.ZoomOut();
    EXPECT_EQ(tree.TopNode(), a);
    EXPECT_FALSE(a1->Expanded());
    EXPECT_EQ(tree.RootNode()->VisibleBelow(), 3);
    tree.ZoomOut();
    EXPECT_EQ(tree.TopNode(), top);
    EXPECT_EQ(tree.ZoomParent(), nullptr);
    EXPECT_EQ(PreorderNames(tree), (std::vector<std::string>{"top", "a", "a1", "a1x", "a2", "b"}));
    // The nodes hidden by the zoom must count in the rows again, so the stored number is checked
    // against a walk.
    EXPECT_EQ(tree.RootNode()->VisibleBelow(), PlainVisibleBelow(tree.RootNode()));
    EXPECT_EQ(tree.NodeAt(5)->Name(), "a2");

    // Clearing a zoomed tree disposes of the nodes above the top row too.
    tree.ZoomIn(a1);
    tree.ClearTree();
    EXPECT_EQ(tree.ZoomParent(), nullptr);
    EXPECT_EQ(tree.NodeCount(), 0);
}

// A cleared tree's nodes are freed on another thread while the tree is built
// again: the new tree must not share a node with the old one, and a tree that
// goes while the old nodes are still being freed frees them all (under the
// address sanitizer a leak, a double free or a use after free fails).
TEST(OutlineTree, ClearedNodesAreFreedWhileTheNextTreeIsBuilt) {
    for (const bool zoomed : {false, true}) {
        TOutlineTree tree;
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE("round " + std::to_string(round) + (zoomed ? " zoomed" : ""));
            TOutlineNode* top = tree.NodeAt(tree.AddChildAt(0, "top"));
            TOutlineNode* deepest = top;
            // Levels 2 to 255 add 254 nodes in a chain. The nodes hung below `deepest` are then at
            // level 256, the deepest a tree holds.
            for (int level = 2; level < 256; ++level) {
                deepest = tree.AppendNewChild(deepest, "d" + std::to_string(level));
            }
            for (int i = 0; i < 2000; ++i) {
                // Odd numbers go under top and even ones under the deepest node, so the tree is
                // both wide and deep when it is cleared.
                tree.AppendNewChild(i % 2 ? top : deepest, "w" + std::to_string(i));
            }
            ASSERT_EQ(tree.NodeCount(), 1 + 254 + 2000);
            if (zoomed) {
                top->SetExpanded(true);
                // Puts top itself above the top row, so that clearing has to reach nodes on both
                // sides of the zoom.
                tree.ZoomIn(top->ChildAt(0));
            }
            tree.ClearTree();
            EXPECT_EQ(tree.NodeCount(), 0);
            EXPECT_EQ(tree.TopNode(), nullptr);
            EXPECT_EQ(tree.SelectedNode(), tree.RootNode());
        }
        Build(tree, kSmallTree);
        EXPECT_EQ(PreorderNames(tree),
                  (std::vector<std::string>{"top", "a", "a1", "a1x", "a2", "b"}));
        // The tree is destroyed right after this, possibly with the freeing of its nodes still
        // under way.
        tree.ClearTree();
    }
}

// Compares every fast answer of the tree with the plain walks.
void ExpectConsistent(TOutlineTree& tree, std::mt19937& random, const std::string& step) {
    TOutlineNode* root = tree.RootNode();
    const auto nodes = PlainPreorder(root);
    SCOPED_TRACE(step);
    for (TOutlineNode* node : nodes) {
        ASSERT_NE(node->Parent(), nullptr);
        // A node's position and its parent's list of children must name each other.
        ASSERT_EQ(node->Parent()->ChildAt(node->PositionInParent()), node);
        if (node->Expanded()) {
            // An open node below a closed one would break the row counts, which take a closed node
            // to have no rows.
            ASSERT_TRUE(node->Parent()->Expanded()) << node->Name();
        }
        ASSERT_EQ(node->VisibleBelow(), PlainVisibleBelow(node)) << node->Name();
    }
    ASSERT_EQ(root->VisibleBelow(), PlainVisibleBelow(root));

    // Indices read in a random order, so that the watermark moves both ways.
    std::vector<std::size_t> order(nodes.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::shuffle(order.begin(), order.end(), random);
    for (std::size_t i : order) {
        ASSERT_EQ(nodes[i]->GetIndex(), static_cast<std::int32_t>(i + 1)) << nodes[i]->Name();
        // A lookup of an unrelated node comes between the index reads, so each kind of answer is
        // tested with whatever the other has just cached. Indices start at 1, hence the added one.
        const auto probe = random() % nodes.size();
        ASSERT_EQ(tree.NodeAt(static_cast<std::int32_t>(probe + 1)), nodes[probe]);
    }
    ASSERT_EQ(tree.NodeCount(), static_cast<std::int32_t>(nodes.size()));

    std::vector<TOutlineNode*> rows;
    PlainRows(root, rows);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Rows count from 1 at the first row below the node that is asked.
        ASSERT_EQ(root->VisibleNode(static_cast<std::int32_t>(r + 1)), rows[r]) << r;
    }
    for (TOutlineNode* node : nodes) {
        std::int32_t fast = 0;
        std::int32_t plain = 0;
        const bool found = root->VisibleRowOf(node, fast);
        ASSERT_EQ(found, PlainVisibleRowOf(root, node, plain)) << node->Name();
        ASSERT_EQ(fast, plain) << node->Name();
        // Both variables start from the same value other than 0, so a difference in how the two
        // functions treat what is already there shows up.
        std::int32_t fromParent = 5;
        std::int32_t plainFromParent = 5;
        ASSERT_EQ(node->Parent()->VisibleRowOf(node, fromParent),
                  PlainVisibleRowOf(node->Parent(), node, plainFromParent));
        ASSERT_EQ(fromParent, plainFromParent);
        const TOutlineNode* parent = node->Parent();
        const std::int32_t position = node->PositionInParent();
        // The last child has no next sibling, for which the answer is -1.
        const std::int32_t expected =
            position + 1 < parent->ChildCount() ? parent->ChildAt(position + 1)->GetIndex() : -1;
        ASSERT_EQ(node->Parent()->NextSiblingIndex(node->GetIndex()), expected);
    }
}

TEST(OutlineTree, RandomChangesKeepTheInvariants) {
    // Fixed seeds make a failing run repeatable, and the trace names the seed, the step and the
    // operation. The tree is checked after each of the 150 steps, also when a step found nothing
    // to do.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        TOutlineTree tree;
        tree.AddChildAt(0, "top");
        int serial = 0;
        bool bracketOpen = false;
        for (int step = 0; step < 150; ++step) {
            const std::int32_t count = tree.NodeCount();
            // Below the top node, which stays the root's only child.
            const auto anyIndex = [&](std::int32_t from) {
                // Picks evenly enough from `from` to `count`, both included: with 6 nodes and
                // `from` 2, a remainder of 0 to 4 gives 2 to 6. `from` must not exceed `count`;
                // with one node and `from` 2 this would divide by zero, hence the tests for count
                // > 1 below.
                return from + static_cast<std::int32_t>(random() % (count - from + 1));
            };
            // Draws one node and returns null if it is hidden, has no children or is already the
            // top row; the step then passes without a zoom.
            const auto visibleWithChildren = [&]() -> TOutlineNode* {
                TOutlineNode* node = tree.NodeAt(anyIndex(1));
                for (auto* p = node->Parent(); p; p = p->Parent()) {
                    if (!p->Expanded()) {
                        return nullptr;
                    }
                }
                return node->HasChildren() && node != tree.TopNode() ? node : nullptr;
            };
            const std::string name = "n" + std::to_string(++serial);
            std::string what;
            // Four of the eleven cases add a node and one deletes, so the tree tends to grow even
            // though a delete can take a whole subtree.
            switch (random() % 11) {
            case 0:
            case 1:
                what = "AddChildAt";
                tree.AddChildAt(anyIndex(1), name);
                break;
            case 2:
                if (count > 1) {
                    what = "AddSibling";
                    // Starts at 2 because a sibling of node 1 would be a second child of the root.
                    tree.AddSibling(anyIndex(2), name);
                }
                break;
            case 3:
                if (count > 1) {
                    what = "InsertAt";
                    tree.InsertAt(anyIndex(2), name);
                }
                break;
            case 4:
                if (count > 1) {
                    what = "DeleteAt";
                    tree.DeleteAt(anyIndex(2));
                }
                break;
            case 5:
            case 6: {
                what = "SetExpanded";
                TOutlineNode* node = tree.NodeAt(anyIndex(1));
                const bool expand = random() % 3 != 0;
                bool parentsOpen = true;
                for (auto* p = node->Parent(); p; p = p->Parent()) {
                    parentsOpen = parentsOpen && p->Expanded();
                }
                // Opening is refused below a closed node, while closing is allowed anywhere. The
                // whole chain of parents is looked at here, so the expected answer does not rest
                // on the rule being tested.
                if (expand && !parentsOpen) {
                    EXPECT_THROW(node->SetExpanded(true), EOutlineError);
                } else {
                    node->SetExpanded(expand);
                }
                break;
            }
            case 7: {
                TOutlineNode* node = tree.NodeAt(anyIndex(1));
                // The direct parent is enough: open nodes occur just below open ones, so if it is
                // open, so are those above it.
                if (node->Parent()->Expanded()) {
                    what = "ExpandAll";
                    node->ExpandAll();
                }
                break;
            }
            case 8:
                what = "bracket";
                // The bracket stays open over later steps, so the checks also run in the middle of
                // a bulk change. One still open at the end is closed by ClearTree.
                if (bracketOpen) {
                    tree.EndTreeUpdate();
                } else {
                    tree.BeginTreeUpdate();
                }
                bracketOpen = !bracketOpen;
                break;
            case 9:
                if (TOutlineNode* node = visibleWithChildren()) {
                    what = "ZoomIn";
                    tree.ZoomIn(node);
                }
                break;
            case 10:
                if (tree.ZoomParent()) {
                    what = "ZoomOut";
                    tree.ZoomOut();
                }
                break;
            }
            ExpectConsistent(tree, random,
                             "seed " + std::to_string(seed) + " step " + std::to_string(step) +
                                 " " + what);
            // A failed ASSERT in ExpectConsistent returns from that function alone, so the loop
            // has to stop here; otherwise one broken tree would fail again at each later step.
            if (HasFatalFailure()) {
                return;
            }
        }
        // Odd seeds go back to the outermost top row; even ones keep their zoom, so that ClearTree
        // meets both states.
        while (tree.ZoomParent() && seed % 2) {
            tree.ZoomOut();
        }
        ExpectConsistent(tree, random, "seed " + std::to_string(seed) + " zoomed out");
        if (HasFatalFailure()) {
            return;
        }
        // Clearing a zoomed tree frees every node once (leaks and double frees
        // show under the address sanitizer).
        tree.ClearTree();
        EXPECT_EQ(tree.NodeCount(), 0);
    }
}

} // namespace
