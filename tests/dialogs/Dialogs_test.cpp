#include "dialogs/AboutBox.h"
#include "dialogs/ReadingDialog.h"
#include "platform/Pictures.h"

#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <ostream>

namespace {

void SaveArtifact(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("ROOTLINE_ARTIFACTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window.grab().save(folder + "/" + name);
}

// A component of a window: where it stands in its parent and what it says.
struct Component {
    const char* name;
    QRect geometry; // only the top-left is checked when the size is empty
    const char* text;
};

void PrintTo(const Component& c, std::ostream* out) {
    *out << c.name;
}

QWidget* Find(QWidget& window, const char* name) {
    return window.findChild<QWidget*>(QString::fromLatin1(name));
}

void ExpectComponent(QWidget& window, const Component& c) {
    QWidget* widget = Find(window, c.name);
    ASSERT_NE(widget, nullptr) << c.name;
    if (c.geometry.isEmpty()) {
        EXPECT_EQ(widget->pos(), c.geometry.topLeft()) << c.name;
    } else {
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text)) << c.name;
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        EXPECT_EQ(button->text(), QString::fromUtf8(c.text)) << c.name;
    }
}

// The window's frame stands in the middle of its screen, give or take a
// pixel of rounding.
void ExpectCentred(QWidget& window) {
    const QRect screen = window.screen()->geometry();
    const QPoint offset = window.frameGeometry().center() - screen.center();
    EXPECT_LE(std::abs(offset.x()), 1) << offset.x();
    EXPECT_LE(std::abs(offset.y()), 1) << offset.y();
}

// --- the reading dialog ---------------------------------------------------

const Component kBuildingComponents[] = {
    {"Bevel1", QRect(8, 7, 203, 50), ""},
    {"Label1", QRect(50, 25, 0, 0), "Reading directories ..."},
    {"Label2", QRect(), ""},
    {"CancelBtn", QRect(77, 64, 77, 27), "Cancel"},
};

class BuildingDlgLayout : public testing::TestWithParam<Component> {};

TEST_P(BuildingDlgLayout, HasItsComponent) {
    TBuildingDlg dialog;
    if (std::string(GetParam().name) == "Label2") {
        EXPECT_EQ(qobject_cast<QLabel*>(Find(dialog, "Label2"))->text(), "");
    } else {
        ExpectComponent(dialog, GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(Reading, BuildingDlgLayout, testing::ValuesIn(kBuildingComponents));

TEST(BuildingDlg, IsAFixedDialogInBoldSmallType) {
    TBuildingDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Rootline");
    EXPECT_EQ(dialog.size(), QSize(229, 98));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(dialog.font().family(), "MS Sans Serif");
    EXPECT_EQ(dialog.font().pixelSize(), 11);
    EXPECT_TRUE(dialog.font().bold());
    EXPECT_FALSE(qobject_cast<QPushButton*>(Find(dialog, "CancelBtn"))->icon().isNull());
}

struct CancelFixture : testing::Test {
    QWidget mainWindow;
    TBuildingDlg dialog{&mainWindow};
    int cancels = 0;
    void SetUp() override {
        dialog.OnCancel = [this] { ++cancels; };
        mainWindow.resize(300, 300);
        mainWindow.show();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    QPushButton& Cancel() { return *qobject_cast<QPushButton*>(Find(dialog, "CancelBtn")); }
};

TEST_F(CancelFixture, CancelAsksTheReadToStopAndLeavesTheDialogUp) {
    QTest::mouseClick(&Cancel(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    QTest::mouseClick(&Cancel(), Qt::LeftButton);
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(CancelFixture, EscAndTheCloseBoxPressCancel) {
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(dialog.isVisible());
    dialog.hide();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(cancels, 2) << "hiding it after the read is no cancel";
}

TEST_F(CancelFixture, StaysAboveTheMainWindowWithoutBlockingIt) {
    EXPECT_FALSE(dialog.isModal());
    ASSERT_NE(dialog.windowHandle(), nullptr);
    EXPECT_EQ(dialog.windowHandle()->transientParent(), mainWindow.windowHandle());
    ExpectCentred(dialog);
}

TEST_F(CancelFixture, ProgressLineFitsInsideTheBevelWithoutResizing) {
    auto* line = qobject_cast<QLabel*>(Find(dialog, "Label2"));
    dialog.SetProgressText("812 directories, 9120 files, 1.2 Gb");
    EXPECT_EQ(line->text(), "812 directories, 9120 files, 1.2 Gb");
    SaveArtifact(dialog, "reading-dialog.png");

    const QString wide = "123456789 directories, 1234567890 files, 1023 Gb";
    dialog.SetProgressText(wide);
    EXPECT_TRUE(line->text().endsWith(QChar(0x2026))) << line->text().toStdString();
    EXPECT_TRUE(wide.startsWith(line->text().chopped(1)));
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width());

    const QRect bevel = Find(dialog, "Bevel1")->geometry().adjusted(2, 2, -2, -2);
    EXPECT_TRUE(bevel.contains(line->geometry())) << "inside the bevel's frame";
    EXPECT_GE(line->geometry().top(), Find(dialog, "Label1")->geometry().bottom());
    EXPECT_EQ(dialog.size(), QSize(229, 98));
}

// A screen reader hears the whole line, at most every three seconds; a new
// read is heard at once.
TEST_F(CancelFixture, ProgressIsToldAtAPaceAListenerCanFollow) {
    auto* line = qobject_cast<QLabel*>(Find(dialog, "Label2"));
    const auto start = TProgressPace::TClock::time_point() + std::chrono::hours(1);
    const QString wide = "123456789 directories, 1234567890 files, 1023 Gb";
    const struct {
        int Ms;
        QString Text;
        QString Told;
    } steps[] = {
        {0, "1 dirs", "1 dirs"},
        {2999, "2 dirs", "1 dirs"},
        {3000, wide, wide},
        {3100, "4 dirs", wide},
        {3200, "", ""},
        {3300, "1 dirs", "1 dirs"},
        {6299, "7 dirs", "1 dirs"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Ms);
        dialog.SetProgressText(step.Text, start + std::chrono::milliseconds(step.Ms));
        EXPECT_EQ(line->accessibleName(), step.Told);
        EXPECT_EQ(Cancel().accessibleDescription(), step.Told);
    }
}

// --- the About box --------------------------------------------------------

const Component kAboutComponents[] = {
    {"Panel1", QRect(7, 6, 268, 108), ""},
    {"ProgramIcon", QRect(20, 16, 50, 50), ""},
    {"ProductName", QRect(90, 9, 0, 0), "Rootline"},
    {"Version", QRect(94, 42, 0, 0), "Version 1.0"},
    {"Shape1", QRect(95, 68, 147, 1), ""},
    {"Label1", QRect(95, 72, 0, 0), "Shows where the space"},
    {"Label2", QRect(96, 88, 0, 0), "on your drives goes."},
    {"OKButton", QRect(104, 119, 77, 28), "OK"},
};

class AboutBoxLayout : public testing::TestWithParam<Component> {};

TEST_P(AboutBoxLayout, HasItsComponent) {
    TAboutBox box;
    ExpectComponent(box, GetParam());
}

INSTANTIATE_TEST_SUITE_P(About, AboutBoxLayout, testing::ValuesIn(kAboutComponents));

TEST(AboutBox, ShowsTheProgramsIconNameAndVersion) {
    TAboutBox box;
    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_EQ(box.size(), QSize(282, 149));
    auto* icon = qobject_cast<QLabel*>(Find(box, "ProgramIcon"));
    EXPECT_EQ(icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              PictureImage(AboutPictureName).convertToFormat(QImage::Format_ARGB32));
    const QFont name = Find(box, "ProductName")->font();
    EXPECT_EQ(name.family(), "Times New Roman");
    EXPECT_EQ(name.pixelSize(), 27);
    EXPECT_TRUE(name.bold());
    EXPECT_EQ(Find(box, "ProductName")->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    for (const char* label : {"ProductName", "Version", "Label1", "Label2"}) {
        QWidget* widget = Find(box, label);
        EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry()))
            << label << " lies inside its panel";
    }
}

TEST(AboutBox, OpensWithOkFocusedAndOkClosesIt) {
    QWidget mainWindow;
    mainWindow.show();
    TAboutBox box(&mainWindow);
    box.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_TRUE(box.isModal());
    auto* ok = qobject_cast<QPushButton*>(Find(box, "OKButton"));
    EXPECT_TRUE(ok->hasFocus() || box.focusWidget() == ok);
    ExpectCentred(box);
    SaveArtifact(box, "about-box.png");
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

} // namespace
