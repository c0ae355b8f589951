/*
 * Drives the program's one help viewer against the built help pages and checks which page its
 * window shows after a command, a key or a button. The lookup tests need no window: they lay out
 * small folder trees and compare the path that FindHelpFile returns. The other tests share the
 * viewer instance, so their fixture points it at the built pages, records message boxes instead of
 * showing them, and puts both settings back afterwards.
 */
#include "platform/HelpViewer.h"
#include "platform/HelpWindow.h"
#include "platform/ui/Application.h"
#include "support/ScratchDirectory.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The help folder as the build lays it out beside the program.
QString BuiltContents() {
    return QStringLiteral(ROOTLINE_BINARY_DIR "/help/index.html");
}

// Does nothing unless the variable names a folder that exists or can be made. The result of the
// save is not checked, so a missing picture fails no test.
void SaveArtifact(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("ROOTLINE_ARTIFACTS");
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        window.grab().save(folder + "/" + name);
    }
}

QString PageName(const QString& page) {
    return QFileInfo(page).fileName();
}

struct LookupCase {
    // Becomes part of the test's name, where googletest takes only letters, digits and
    // underscores.
    const char* name;
    std::vector<const char*> files; // below the scratch prefix
    const char* expected;           // below the prefix; empty when nothing is found
};

// Found by googletest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const LookupCase& c, std::ostream* out) {
    *out << c.name;
}

class HelpFileLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(HelpFileLookup, LooksBesideTheProgramThenInItsShareFolder) {
    ScratchDirectory prefix;
    // Made for every case, since some of them put no file into it.
    prefix.MakeDirectory("bin");
    for (const char* file : GetParam().files) {
        prefix.WriteFile(file, "<html></html>");
    }
    // An empty entry must become an empty string here; joined to the prefix it would name the
    // scratch folder instead.
    const QString expected = *GetParam().expected ? Q(prefix / GetParam().expected) : QString();
    EXPECT_EQ(FindHelpFile(QString::fromLatin1(kHelpFileName), Q(prefix / "bin")), expected);
}

// "beside_wins" has both pages, so it fixes the order of the search. "folder_without_page" has the
// help folder but not index.html, so finding the folder alone must not count as success.
INSTANTIATE_TEST_SUITE_P(
    Layouts, HelpFileLookup,
    testing::Values(LookupCase{"build_tree", {"bin/help/index.html"}, "bin/help/index.html"},
                    LookupCase{"installed",
                               {"share/rootline/help/index.html"},
                               "share/rootline/help/index.html"},
                    LookupCase{"beside_wins",
                               {"bin/help/index.html", "share/rootline/help/index.html"},
                               "bin/help/index.html"},
                    LookupCase{"folder_without_page", {"bin/help/window.html"}, ""},
                    LookupCase{"nowhere", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HelpFileLookup, AbsoluteNameIsTakenAsItStands) {
    ScratchDirectory folder;
    const std::string page = folder.WriteFile("pages/start.html", "<html></html>");
    // The folder does not exist, which must not matter for an absolute name.
    EXPECT_EQ(FindHelpFile(Q(page), QStringLiteral("/nonexistent")), Q(page));
    EXPECT_EQ(FindHelpFile(Q(folder / "pages/missing.html"), Q(folder.Path())), QString());
}

// Every test starts and ends without a help window, on the built help pages.
class HelpViewerTest : public testing::Test {
protected:
    void SetUp() override {
        previousFile_ = viewer().HelpFile();
        viewer().SetHelpFile(BuiltContents());
        // Answers at once, so no modal box waits for a user. The handler holds this fixture's
        // address and must be replaced before the fixture goes away.
        previousBox_ = SetMessageBoxHandler(
            [this](const std::string& text, const std::string&, TMessageButtons, TMessageIcon) {
                messages_.push_back(text);
                return static_cast<int>(mrOk);
            });
    }
    void TearDown() override {
        // The window goes first, so none is left open when the earlier help file is set again.
        viewer().Quit();
        viewer().SetHelpFile(previousFile_);
        SetMessageBoxHandler(previousBox_);
    }
    static THelpViewer& viewer() { return THelpViewer::Instance(); }
    // Empty when there is no window or it is hidden, so comparing with a page name also checks
    // that the window is showing.
    QString ShownPage() const {
        THelpWindow* window = viewer().Window();
        return window && window->isVisible() ? PageName(window->CurrentPage()) : QString();
    }

    std::vector<std::string> messages_;

private:
    QString previousFile_;
    TMessageBoxHandler previousBox_;
};

TEST_F(HelpViewerTest, CommandsOpenTheirPagesAndQuitClosesTheWindow) {
    // Without the built pages the later checks would fail for a reason that has nothing to do with
    // the viewer.
    ASSERT_FALSE(viewer().LocateHelpFile().isEmpty())
        << "the build lays out " << BuiltContents().toStdString();

    viewer().ShowContents();
    EXPECT_EQ(ShownPage(), "index.html");
    EXPECT_EQ(viewer().Window()->windowTitle(), "Rootline Help - Rootline Help: Contents");

    viewer().ShowContext(kMainHelpContext);
    EXPECT_EQ(ShownPage(), "window.html");
    EXPECT_EQ(viewer().Window()->windowTitle(), "Rootline Help - The Rootline window");
    SaveArtifact(*viewer().Window(), "help-window.png");

    // A context without a topic of its own shows the contents.
    viewer().ShowContext(99);
    EXPECT_EQ(ShownPage(), "index.html");

    viewer().Quit();
    EXPECT_EQ(viewer().Window(), nullptr);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(HelpViewerTest, WindowButtonsWalkTheHistory) {
    viewer().ShowContents();
    viewer().ShowContext(kMainHelpContext);
    THelpWindow* window = viewer().Window();
    auto button = [window](const char* text) {
        for (QPushButton* b : window->findChildren<QPushButton*>()) {
            // text() returns a copy, so taking out the mnemonic marks leaves the button's own
            // label alone.
            if (b->text().remove('&') == QLatin1String(text)) {
                return b;
            }
        }
        // The cast gives both returns the same type, which the deduced return type of the lambda
        // requires.
        return static_cast<QPushButton*>(nullptr);
    };
    ASSERT_TRUE(button("Back") && button("Forward") && button("Contents"));
    // The page opened last is the newest in the history, so nothing lies ahead of it until Back is
    // used.
    EXPECT_FALSE(button("Forward")->isEnabled());

    button("Back")->click();
    EXPECT_EQ(ShownPage(), "index.html");
    ASSERT_TRUE(button("Forward")->isEnabled());
    button("Forward")->click();
    EXPECT_EQ(ShownPage(), "window.html");
    button("Contents")->click();
    EXPECT_EQ(ShownPage(), "index.html");
}

TEST_F(HelpViewerTest, MissingHelpFileIsReportedAndOpensNothing) {
    viewer().SetHelpFile(QStringLiteral("no-such-help/index.html"));
    viewer().ShowContents();
    viewer().ShowContext(kMainHelpContext);
    EXPECT_EQ(viewer().Window(), nullptr);
    // Each of the two commands reports once. This must stop the test on failure, because the next
    // line indexes the list.
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0], "Cannot find the help file no-such-help/index.html.");
}

TEST_F(HelpViewerTest, HelpKeyOfAWindowOpensItsTopic) {
    QWidget window;
    // 99 has no topic and would lead to the contents, so reaching window.html shows that the later
    // number took over.
    SetHelpContext(&window, 99);
    SetHelpContext(&window, kMainHelpContext); // replaces the first
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_EQ(ShownPage(), "window.html");
}

TEST_F(HelpViewerTest, OpensBesideTheWindowItWasAskedFrom) {
    QWidget window;
    // Small and near the corner, which leaves room for the help window on the right.
    window.setGeometry(20, 20, 150, 300);
    window.show();
    window.activateWindow();
    // ShowContents is given no window and has to find the one in use itself. Activation arrives
    // later from the window system, so it is waited for.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    viewer().ShowContents();
    ASSERT_NE(viewer().Window(), nullptr);
    // QRect::right() is the last column inside the frame. Without borders, left 20 and width 150
    // give 169, so the help window starts at 170.
    EXPECT_EQ(viewer().Window()->frameGeometry().left(), window.frameGeometry().right() + 1);
    EXPECT_EQ(viewer().Window()->frameGeometry().top(), window.frameGeometry().top());
}

// F1 in a modal dialog: the help window must take input although the dialog
// blocks every other window of the program.
TEST_F(HelpViewerTest, HelpFromAModalDialogTakesInput) {
    QDialog dialog;
    SetHelpContext(&dialog, kMainHelpContext);
    QString afterClick;
    // exec() does not return while the dialog is open, so the steps are queued beforehand and run
    // inside its event loop.
    QTimer::singleShot(0, &dialog, [&] {
        if (QTest::qWaitForWindowActive(&dialog)) {
            QTest::keyClick(&dialog, Qt::Key_F1);
        }
        THelpWindow* help = viewer().Window();
        if (help && QTest::qWaitForWindowExposed(help)) {
            QPushButton* contents = help->findChildren<QPushButton*>().value(0);
            // The click goes to the native window, so the button's centre is needed in that
            // window's coordinates.
            const QPoint at = contents->mapTo(help, contents->rect().center());
            // Through the window system, where a blocked window drops the press.
            QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, at);
            afterClick = ShownPage();
        }
        // Reached whether or not the waits succeed; otherwise exec() would never return.
        dialog.reject();
    });
    dialog.exec();
    // F1 opened window.html, so index.html can only come from the click. The string stays empty
    // when the help window was never exposed.
    EXPECT_EQ(afterClick, "index.html");
}

} // namespace
