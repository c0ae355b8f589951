/*
 * Triggers the help commands of a shown main window and compares the file name of the page the
 * help window then shows. The viewer is one instance shared by the tests, so the fixture points it
 * at the built pages and puts the earlier path back afterwards. Key presses need an active window,
 * so those tests activate theirs first.
 */
#include "platform/HelpViewer.h"
#include "platform/HelpWindow.h"
#include "tests/window/MainFixture.h"

#include <QAction>
#include <QDialog>
#include <QFileInfo>
#include <QTimer>

namespace {

// The program's windows on the help pages the build lays out.
class HelpCommands : public testing::Test {
protected:
    HelpCommands() {
        saved_ = viewer().HelpFile();
        viewer().SetHelpFile(QStringLiteral(ROOTLINE_BINARY_DIR "/help/index.html"));
    }
    // Runs before the members are destroyed, so the viewer quits while program still exists.
    ~HelpCommands() override {
        viewer().Quit();
        viewer().SetHelpFile(saved_);
    }
    static THelpViewer& viewer() { return THelpViewer::Instance(); }
    static QString ShownPage() {
        THelpWindow* window = viewer().Window();
        return window && window->isVisible() ? QFileInfo(window->CurrentPage()).fileName()
                                             : QString();
    }
    // Activation may arrive some time after the request, so this polls up to 100 times 10 ms,
    // about a second, and returns false if it never came.
    static bool Activate(QWidget& window) {
        window.activateWindow();
        for (int i = 0; i < 100 && QApplication::activeWindow() != &window; ++i) {
            QTest::qWait(10);
        }
        return QApplication::activeWindow() == &window;
    }

    ShownProgram program{DriveTable(std::vector<DriveInfo>{})};

private:
    QString saved_;
};

TEST_F(HelpCommands, ContentsMenuOpensTheContentsPage) {
    program.Main().Contents1->trigger();
    EXPECT_EQ(ShownPage(), "index.html");
    EXPECT_TRUE(program.Messages.empty());
}

TEST_F(HelpCommands, HelpKeyInTheMainWindowOpensItsTopic) {
    ASSERT_TRUE(Activate(program.Main()));
    QTest::keyClick(&program.Main(), Qt::Key_F1);
    EXPECT_EQ(ShownPage(), "window.html");
}

TEST_F(HelpCommands, HelpKeyInTheSetColorsDialogOpensItsTopic) {
    QDialog& dialog = *program.Main().SetColorDlg;
    QString shown;
    // DoSetColors blocks in the modal dialog, so the key press is queued beforehand and runs
    // inside it. The reject stands outside the if, or a failed activation would leave the dialog
    // open and the test waiting.
    QTimer::singleShot(0, &dialog, [&] {
        if (Activate(dialog)) {
            QTest::keyClick(&dialog, Qt::Key_F1);
            shown = ShownPage();
        }
        dialog.reject();
    });
    program.Main().DoSetColors();
    EXPECT_EQ(shown, "window.html");
}

TEST_F(HelpCommands, ClosingTheMainWindowClosesTheHelp) {
    program.Main().Contents1->trigger();
    ASSERT_NE(viewer().Window(), nullptr);
    program.Main().Exit1->trigger();
    EXPECT_EQ(viewer().Window(), nullptr);
    EXPECT_FALSE(program.Main().isVisible());
}

} // namespace
