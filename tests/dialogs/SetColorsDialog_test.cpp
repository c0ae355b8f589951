#include "controls/ColorPalette.h"
#include "dialogs/SetColorsDialog.h"
#include "formats/ColorFile.h"
#include "platform/ui/Application.h"
#include "support/FileBytes.h"
#include "support/ScratchDirectory.h"
#include "support/ViewDouble.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <array>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Colors = std::array<TColor, 4>;
constexpr Colors kInitial{clWindow, clSilver, clWindowText, clBlack};
const std::string kInitialFile = "-6 : Window color\r\n12632256 : Bar color\r\n"
                                 "-9 : Text color\r\n0 : Bar text color\r\n";

void SaveArtifact(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("ROOTLINE_ARTIFACTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        window.grab().save(folder + "/" + name);
    }
}

// Presses box `index` of a one-row palette of 14-pixel boxes.
void PressBox(TColorPlt& palette, int index) {
    QTest::mouseClick(palette.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(1 + index * 13 + 6, 7));
}

// The dialog over a view in its initial colours, with the colour file in a
// scratch folder and error boxes caught.
class SetColorDlgTest : public testing::Test {
protected:
    void SetUp() override {
        programFolder = scratch.MakeDirectory("bin") + "/";
        SetColorFileFolders(programFolder, scratch / "config/");
        dialog.SetView(std::make_unique<TViewColorsOf<ViewDouble>>(view));
        previous = SetMessageBoxHandler(
            [this](const std::string& text, const std::string&, TMessageButtons, TMessageIcon) {
                errors.push_back(text);
                return mrOk;
            });
    }
    void TearDown() override {
        SetMessageBoxHandler(previous);
        SetColorFileFolders("", "");
    }

    void Open() {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    std::string FilePath() const { return programFolder + "Rootline.ini"; }

    // OK with a file that cannot be written: the error is shown, naming the
    // file and the reason, the dialog closes all the same and the picked
    // colour stays applied.
    void ExpectSaveFailureHandled(const std::string& message) {
        Open();
        PressBox(dialog.Palette(vcBar), 9);
        dialog.OkBtn().click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), mrOk);
        EXPECT_EQ(view.colors[vcBar], clRed);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], message);
    }

    ScratchDirectory scratch;
    std::string programFolder;
    ViewDouble view;
    TSetColorDlg dialog;
    std::vector<std::string> errors;
    TMessageBoxHandler previous;
};

TEST_F(SetColorDlgTest, HasItsDesignedLayout) {
    EXPECT_EQ(dialog.windowTitle(), "Set Colors");
    EXPECT_EQ(dialog.size(), QSize(335, 188));
    EXPECT_EQ(dialog.pos(), QPoint(358, 120));
    EXPECT_EQ(dialog.HelpContext, 1);
    const auto keys = dialog.findChildren<QShortcut*>();
    ASSERT_EQ(keys.size(), 1); // a second F1 would make the key ambiguous
    EXPECT_EQ(keys[0]->key(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(dialog.font().pixelSize(), 13);
    const struct {
        const char* name;
        QRect geometry;
        const char* text;
    } components[] = {
        {"Bevel1", {10, 9, 315, 121}, nullptr},         {"Label1", {30, 23, 0, 0}, "Bar color"},
        {"BarPalette", {94, 23, 211, 16}, nullptr},     {"Label3", {36, 47, 0, 0}, "Bar text"},
        {"BarTextPalette", {94, 47, 211, 16}, nullptr}, {"Label2", {36, 71, 0, 0}, "Window"},
        {"WindowPalette", {94, 71, 211, 16}, nullptr},  {"Label4", {57, 95, 0, 0}, "Text"},
        {"TextPalette", {94, 95, 211, 16}, nullptr},    {"OkBtn", {67, 142, 89, 33}, "OK"},
        {"CancelBtn", {184, 142, 89, 33}, "Cancel"},
    };
    for (const auto& c : components) {
        auto* widget = dialog.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        if (c.geometry.isEmpty()) {
            EXPECT_EQ(widget->pos(), c.geometry.topLeft()) << c.name;
        } else {
            EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), c.text) << c.name;
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), c.text) << c.name;
        }
    }
    EXPECT_TRUE(dialog.OkBtn().isDefault());
    EXPECT_EQ(&dialog.Palette(vcWindow), dialog.findChild<TColorPlt*>("WindowPalette"));
    EXPECT_EQ(&dialog.Palette(vcText), dialog.findChild<TColorPlt*>("TextPalette"));
    EXPECT_EQ(dialog.Palette(vcBar).SelectedColor(), clFuchsia);
}

TEST_F(SetColorDlgTest, FirstOpeningSelectsTheViewsPaletteColoursOnly) {
    Open();
    SaveArtifact(dialog, "set-colors.png");
    EXPECT_EQ(dialog.Palette(vcBar).SelectedIndex(), 8);
    EXPECT_EQ(dialog.Palette(vcBarText).SelectedIndex(), 0);
    EXPECT_EQ(dialog.Palette(vcWindow).SelectedIndex(), 13); // system colours are no box
    EXPECT_EQ(dialog.Palette(vcText).SelectedIndex(), 13);
    EXPECT_EQ(view.colors, kInitial);
    EXPECT_EQ(view.repaints, 0);
}

TEST_F(SetColorDlgTest, PickShowsOnTheViewAtOnceUnlessTheSelectionStays) {
    Open();
    PressBox(dialog.Palette(vcWindow), 13); // fuchsia is already selected
    EXPECT_EQ(view.colors, kInitial);
    PressBox(dialog.Palette(vcWindow), 14);
    PressBox(dialog.Palette(vcText), 4);
    PressBox(dialog.Palette(vcBarText), 15);
    EXPECT_EQ(view.colors, (Colors{clAqua, clSilver, clNavy, clWhite}));
    EXPECT_EQ(view.repaints, 3);
}

TEST_F(SetColorDlgTest, CancelAndEscPutBackTheColoursOfTheOpening) {
    for (bool byKey : {false, true}) {
        // A palette keeps its selection between showings, so each round picks
        // another window colour.
        const int windowBox = byKey ? 7 : 15;
        Open();
        PressBox(dialog.Palette(vcBar), 9);
        PressBox(dialog.Palette(vcWindow), windowBox);
        EXPECT_EQ(view.colors, (Colors{PaletteColors[windowBox], clRed, clWindowText, clBlack}));
        if (byKey) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            dialog.CancelBtn().click();
        }
        EXPECT_FALSE(dialog.isVisible()) << byKey;
        EXPECT_EQ(dialog.result(), mrCancel) << byKey;
        EXPECT_EQ(view.colors, kInitial) << byKey;
    }
    EXPECT_FALSE(std::ifstream(FilePath()).good());
}

// From the keyboard: OK has it at every opening; Tab goes on to Cancel and
// the palettes, named by their labels for a screen reader, where the arrows
// pick and show the colour, and Enter still is OK, Esc still Cancel.
TEST_F(SetColorDlgTest, KeysReachThePalettesAndEnterAndEscStillCloseIt) {
    Open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(QApplication::focusWidget(), &dialog.OkBtn());
    const std::pair<QWidget*, const char*> order[] = {
        {&dialog.CancelBtn(), "Cancel"},          {&dialog.Palette(vcBar), "Bar color"},
        {&dialog.Palette(vcBarText), "Bar text"}, {&dialog.Palette(vcWindow), "Window"},
        {&dialog.Palette(vcText), "Text"},        {&dialog.OkBtn(), "OK"}};
    for (const auto& [widget, name] : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), widget) << name;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), name);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &dialog.Palette(vcBar));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(view.BarColor(), clRed) << "Right from silver";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_TRUE(std::filesystem::exists(FilePath()));

    Open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(QApplication::focusWidget(), &dialog.OkBtn()) << "at the second opening too";
    dialog.Palette(vcText).setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(view.FontColor(), clBlack);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), mrCancel);
    EXPECT_EQ(view.FontColor(), clWindowText) << "Esc puts back the colour of the opening";
}

TEST_F(SetColorDlgTest, CloseBoxKeepsThePreviewUnsaved) {
    Open();
    PressBox(dialog.Palette(vcBar), 9);
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(view.colors[vcBar], clRed);
    EXPECT_FALSE(std::ifstream(FilePath()).good());

    // The next opening starts from red: Cancel now keeps it.
    Open();
    EXPECT_EQ(dialog.Palette(vcBar).SelectedColor(), clRed);
    PressBox(dialog.Palette(vcBar), 2);
    dialog.CancelBtn().click();
    EXPECT_EQ(view.colors[vcBar], clRed);
}

TEST_F(SetColorDlgTest, OkWritesTheFileEvenWithoutChanges) {
    Open();
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(ReadBytes(FilePath()), kInitialFile);

    Open();
    PressBox(dialog.Palette(vcText), 12);
    dialog.OkBtn().click();
    ViewDouble restarted;
    TViewColorsOf<ViewDouble> colors(restarted);
    LoadColorFile(colors);
    EXPECT_EQ(restarted.colors, (Colors{clWindow, clSilver, clBlue, clBlack}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(SetColorDlgTest, SaveIntoReadOnlyFolderShowsTheErrorAsUser) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into every folder";
    }
    scratch.WriteFile("bin/Rootline.ini", kInitialFile);
    ASSERT_EQ(::chmod(programFolder.c_str(), 0555), 0);
    // Not writable, so the file would go to the configuration folder: make
    // that one unwritable too.
    SetColorFileFolders(programFolder, programFolder + "config/");
    ExpectSaveFailureHandled(programFolder + "config/Rootline.ini: Permission denied");
    EXPECT_EQ(ReadBytes(FilePath()), kInitialFile);
    ::chmod(programFolder.c_str(), 0755);
}

TEST_F(SetColorDlgTest, SaveOverAFolderShowsTheError) {
    scratch.MakeDirectory("bin/Rootline.ini/kept");
    ExpectSaveFailureHandled(FilePath() + ": Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(FilePath() + "/kept"));
}

TEST_F(SetColorDlgTest, OpensWhereDesignedWhenThatFits) {
    if (dialog.screen()->geometry().width() < 800) {
        GTEST_SKIP() << "a narrow screen";
    }
    Open();
    EXPECT_EQ(dialog.pos(), QPoint(358, 120));
}

// Run on a 640-pixel screen by narrow_screen_test.sh.
TEST_F(SetColorDlgTest, MovesLeftToFitANarrowScreen) {
    if (dialog.screen()->geometry().width() != 640) {
        GTEST_SKIP() << "needs a screen 640 pixels wide";
    }
    Open();
    const QRect frame = dialog.frameGeometry();
    EXPECT_EQ(frame.x() + frame.width(), 640);
    EXPECT_EQ(frame.y(), 120) << "the frame stays at its designed top";
}

} // namespace
