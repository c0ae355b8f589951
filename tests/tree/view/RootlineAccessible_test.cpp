/*
 * Asks Qt's accessibility interface of the view's client area for its children and compares them
 * with the rows on screen. A child is a row now visible, counted from the top one, with the
 * directory's name and size as its two texts. Each test keeps one interface while the tree is
 * read, expanded or scrolled, so its answers must follow the view.
 */
#include "tests/tree/RootlineFixtures.h"
#include "tests/tree/RootlineWindow.h"

#include <QAccessible>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using TShownRows = std::vector<std::pair<std::string, std::string>>;

// The rows as assistive technology hears them: name and description.
TShownRows ShownRows(QAccessibleInterface& list) {
    TShownRows rows;
    for (int i = 0; i < list.childCount(); ++i) {
        QAccessibleInterface* row = list.child(i);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(list.indexOfChild(row), i);
        rows.emplace_back(row->text(QAccessible::Name).toStdString(),
                          row->text(QAccessible::Description).toStdString());
    }
    return rows;
}

TEST(RootlineAccessible, TheClientAreaIsAListOfTheRowsOnScreenWithTheirTexts) {
    TRootlineWindow window(400, 90); // four rows of 20 pixels and a part of a fifth
    TRootline& view = window.View();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.viewport());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->childCount(), 0) << "an empty tree has no rows";

    TMemoryDirectory drive = SmallDrive();
    // Added last but listed before tiny. The tab in the name is given out as U+FFFD, and 3000 /
    // 1024 = 2.93 gives 2.9 Kb.
    drive.Subdirectories.push_back(Dir("tab\there", {3000}));
    ASSERT_EQ(window.Read(drive), 0);
    EXPECT_EQ(ShownRows(*list), (TShownRows{{"c:", "10.0 Kb"},
                                            {"alpha", "7.5 Kb"},
                                            {"omega", "16 Kb"},
                                            {"tab\xEF\xBF\xBDhere", "2.9 Kb"},
                                            {"tiny", "0.0 Kb"}}));
    // Each row lies where it is painted; a point finds its row.
    const QRect second = list->child(1)->rect();
    // Rectangles and points are in screen coordinates, hence the mapping from the client area.
    EXPECT_EQ(second.topLeft(), view.viewport()->mapToGlobal(QPoint(0, 20)));
    EXPECT_EQ(second.height(), 20);
    EXPECT_EQ(list->childAt(second.center().x(), second.center().y()), list->child(1));

    // An opened row shows its own files, its subdirectories rows of their own;
    // in units of 4096 bytes.
    view.Tree().TopNode()->ChildAt(0)->SetExpanded(true);
    view.SetSizeMode(smAllocatedSize);
    // Expanding alpha adds beta and delta, which push the last two rows off the five on screen.
    // alpha falls from 7.5 Kb to the 4.0 Kb of its own files, and the 10.0 Kb of c: become 12 Kb,
    // three units.
    EXPECT_EQ(ShownRows(*list), (TShownRows{{"c:", "12 Kb"},
                                            {"alpha", "4.0 Kb"},
                                            {"beta", "8.0 Kb"},
                                            {"delta", "4.0 Kb"},
                                            {"omega", "16 Kb"}}));
}

TEST(RootlineAccessible, TheListFollowsTheScrolling) {
    TRootlineWindow window(400, 100);
    TRootline& view = window.View();
    ASSERT_EQ(window.Read(WideDirectory("c:", 1000, 2048)), 0);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.viewport());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 5);
    view.SetRow(600);
    QCoreApplication::processEvents();
    const TShownRows rows = ShownRows(*list);
    ASSERT_EQ(rows.size(), 5u);
    // Row 0 is c:, so row 600 holds the subdirectory numbered 599. Children count from the first
    // visible row, hence the subtraction.
    EXPECT_EQ(rows[static_cast<std::size_t>(600 - view.TopRow())],
              (std::pair<std::string, std::string>{"d00599", "2.0 Kb"}));
    EXPECT_EQ(list->child(5), nullptr);
}

} // namespace
