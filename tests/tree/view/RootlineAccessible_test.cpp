#include "tests/tree/RootlineFixtures.h"
#include "tests/tree/RootlineWindow.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A row as assistive technology hears it: name, description and the states
// of a tree row, as letters: e expandable, o open (expanded), c collapsed,
// s selected.
using THeardRow = std::tuple<std::string, std::string, std::string>;

std::string StateLetters(const QAccessible::State& state) {
    std::string letters;
    letters += state.expandable ? "e" : "";
    letters += state.expanded ? "o" : "";
    letters += state.collapsed ? "c" : "";
    letters += state.selected ? "s" : "";
    return letters;
}

THeardRow Heard(QAccessibleInterface& row) {
    return {row.text(QAccessible::Name).toStdString(),
            row.text(QAccessible::Description).toStdString(), StateLetters(row.state())};
}

std::vector<THeardRow> HeardRows(QAccessibleInterface& tree) {
    std::vector<THeardRow> rows;
    for (int i = 0; i < tree.childCount(); ++i) {
        QAccessibleInterface* row = tree.child(i);
        EXPECT_EQ(row->role(), QAccessible::TreeItem);
        EXPECT_EQ(tree.indexOfChild(row), i);
        rows.push_back(Heard(*row));
    }
    return rows;
}

QAccessibleInterface& TreeOf(TRootline& view) {
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(view.viewport());
    EXPECT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    return *tree;
}

QStringList Actions(QAccessibleInterface& row) {
    return row.actionInterface() ? row.actionInterface()->actionNames() : QStringList();
}

TEST(RootlineAccessible, EveryRowIsATreeItemWithItsTextsLevelAndState) {
    TRootlineWindow window(400, 90); // four rows of 20 pixels and a part of a fifth
    TRootline& view = window.View();
    QAccessibleInterface& tree = TreeOf(view);
    EXPECT_EQ(tree.childCount(), 0) << "an empty tree has no rows";

    TMemoryDirectory drive = SmallDrive();
    drive.Subdirectories.push_back(Dir("tab\there", {3000}));
    ASSERT_EQ(window.Read(drive), 0);
    view.Tree().TopNode()->ChildAt(1)->Unreadable = true;
    EXPECT_EQ(HeardRows(tree), (std::vector<THeardRow>{
                                   {"c:", "10.0 Kb, level 1", "eos"},
                                   {"alpha", "7.5 Kb, level 2", "ec"},
                                   {"omega", "16 Kb (unreadable), level 2", "ec"},
                                   {"tab\xEF\xBF\xBDhere", "2.9 Kb, level 2", ""},
                                   {"tiny", "0.0 Kb, level 2", ""},
                               }));
    // Rows on screen lie where they are painted; the fifth row is only partly
    // there, and a point finds its row.
    const QRect second = tree.child(1)->rect();
    EXPECT_EQ(second.topLeft(), view.viewport()->mapToGlobal(QPoint(0, 20)));
    EXPECT_EQ(second.height(), 20);
    EXPECT_EQ(tree.childAt(second.center().x(), second.center().y()), tree.child(1));
    EXPECT_FALSE(tree.child(3)->state().offscreen);

    // An opened row shows its own files and its subdirectories as rows one
    // level deeper; in units of 4096 bytes. A closed row offers Expand, an
    // open one Collapse, a leaf nothing.
    view.Tree().TopNode()->ChildAt(0)->SetExpanded(true);
    view.SetSizeMode(smAllocatedSize);
    EXPECT_EQ(HeardRows(tree), (std::vector<THeardRow>{
                                   {"c:", "12 Kb, level 1", "eos"},
                                   {"alpha", "4.0 Kb, level 2", "eo"},
                                   {"beta", "8.0 Kb, level 3", "ec"},
                                   {"delta", "4.0 Kb, level 3", ""},
                                   {"omega", "16 Kb (unreadable), level 2", "ec"},
                                   {"tab\xEF\xBF\xBDhere", "4.0 Kb, level 2", ""},
                                   {"tiny", "0.0 Kb, level 2", ""},
                               }));
    EXPECT_TRUE(tree.child(6)->state().offscreen);
    EXPECT_EQ(Actions(*tree.child(1)), QStringList{"Collapse"});
    EXPECT_EQ(Actions(*tree.child(2)), QStringList{"Expand"});
    EXPECT_EQ(Actions(*tree.child(3)), QStringList());
}

TEST(RootlineAccessible, RowsFarBeyondTheScreenAreReachedWithoutKeepingOnePerRow) {
    TRootlineWindow window(400, 100);
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(WideDirectory("c:", 5000, 2048)), 0);
    QAccessibleInterface& tree = TreeOf(view);
    ASSERT_EQ(tree.childCount(), 5001);
    EXPECT_EQ(Heard(*tree.child(4600)), (THeardRow{"d04599", "2.0 Kb, level 2", ""}));
    EXPECT_TRUE(tree.child(4600)->state().offscreen);
    EXPECT_EQ(tree.child(5001), nullptr);

    // The current row moves: it is the selected row, wherever it is.
    view.SetRow(3000);
    EXPECT_EQ(std::get<2>(Heard(*tree.child(3000))), "s");
    EXPECT_EQ(std::get<2>(Heard(*tree.child(0))), "eo");

    // Reading every row keeps only the last few hundred of their interfaces.
    const QAccessible::Id first = QAccessible::uniqueId(tree.child(1));
    for (int i = 2; i < tree.childCount(); ++i) {
        ASSERT_NE(tree.child(i), nullptr);
    }
    EXPECT_EQ(QAccessible::accessibleInterface(first), nullptr);
    EXPECT_EQ(tree.child(1)->text(QAccessible::Name), QStringLiteral("d00000"));
}

// The events themselves reach only a live bus: tests/e2e/screen_reader_test.py
// hears them.
TEST(RootlineAccessible, TheCurrentRowIsFocusedAndTheActionsOpenAndClose) {
    TRootlineWindow window(400, 200);
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(SmallDrive()), 0);
    window.show();
    view.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAccessibleInterface& tree = TreeOf(view);

    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &down);
    EXPECT_EQ(tree.focusChild(), tree.child(1));
    EXPECT_TRUE(tree.child(1)->state().focused);
    EXPECT_FALSE(tree.child(0)->state().focused);
    view.clearFocus();
    EXPECT_FALSE(tree.child(1)->state().focused) << "the view no longer has the keyboard";
    EXPECT_TRUE(tree.child(1)->state().selected);

    // Expand on a row that is not the current one opens it.
    tree.child(2)->actionInterface()->doAction(QStringLiteral("Expand"));
    EXPECT_TRUE(view.Tree().TopNode()->ChildAt(1)->Expanded());
    EXPECT_EQ(std::get<0>(Heard(*tree.child(3))), "zeta");
    tree.child(2)->actionInterface()->doAction(QStringLiteral("Collapse"));
    EXPECT_FALSE(view.Tree().TopNode()->ChildAt(1)->Expanded());
    // An action that does not apply does nothing.
    tree.child(2)->actionInterface()->doAction(QStringLiteral("Collapse"));
    tree.child(3)->actionInterface()->doAction(QStringLiteral("Expand"));
    EXPECT_EQ(tree.childCount(), 4);
}

} // namespace
