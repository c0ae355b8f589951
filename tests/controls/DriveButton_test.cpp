#include "controls/DriveButton.h"
#include "platform/Pictures.h"
#include "platform/ui/Application.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

// A button shown on screen, so that repaints are real paint events.
struct ShownButton {
    ShownButton() {
        Button.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Button));
        Settle();
    }
    int PaintsAfter(const std::function<void()>& change) {
        Settle();
        const int before = Paints.Count;
        change();
        Settle();
        return Paints.Count - before;
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    TDriveButton Button;
    PaintCounter Paints{Button};
};

void Send(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void Press(QWidget& w, Qt::MouseButton b, QPoint at = {10, 10}) {
    Send(w, QEvent::MouseButtonPress, at, b, b);
}
void DoublePress(QWidget& w, Qt::MouseButton b, QPoint at = {10, 10}) {
    Send(w, QEvent::MouseButtonDblClick, at, b, b);
}
void Move(QWidget& w, Qt::MouseButtons held, QPoint at) {
    Send(w, QEvent::MouseMove, at, Qt::NoButton, held);
}
void Release(QWidget& w, Qt::MouseButton b, QPoint at = {10, 10}) {
    Send(w, QEvent::MouseButtonRelease, at, b, Qt::NoButton);
}

void SaveArtifact(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("ROOTLINE_ARTIFACTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(folder + "/" + name);
}

QImage Grab(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether every pixel of the client area's outline is black, and none inside it.
bool HasFrame(const QImage& image) {
    const QRgb black = qRgb(0, 0, 0);
    const int right = image.width() - 1, bottom = image.height() - 1;
    for (int x = 0; x <= right; ++x)
        if (image.pixel(x, 0) != black || image.pixel(x, bottom) != black)
            return false;
    for (int y = 0; y <= bottom; ++y)
        if (image.pixel(0, y) != black || image.pixel(right, y) != black)
            return false;
    return image.pixel(1, 1) != black && image.pixel(right - 1, bottom - 1) != black;
}

bool HasNoFrameAtAll(const QImage& image) {
    const QRgb black = qRgb(0, 0, 0);
    const int right = image.width() - 1, bottom = image.height() - 1;
    for (int x = 0; x <= right; ++x)
        if (image.pixel(x, 0) == black || image.pixel(x, bottom) == black)
            return false;
    for (int y = 0; y <= bottom; ++y)
        if (image.pixel(0, y) == black || image.pixel(right, y) == black)
            return false;
    return true;
}

TEST(DriveButton, StartsAsTheFixedDriveC) {
    TDriveButton button;
    EXPECT_EQ(button.size(), QSize(43, 21));
    EXPECT_EQ(button.DriveType(), dbFixed);
    EXPECT_EQ(button.DriveLetter(), 'c');
    EXPECT_FALSE(button.Border());
    EXPECT_FALSE(button.Pressed());
    EXPECT_EQ(button.Picture(), PictureImage("FixedDriveButton"));
}

struct LetterCase {
    char given;
    char stored;
};

class DriveLetterTest : public testing::TestWithParam<LetterCase> {};

TEST_P(DriveLetterTest, IsStoredInLowerCase) {
    TDriveButton button;
    button.SetDriveLetter(GetParam().given);
    EXPECT_EQ(button.DriveLetter(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Letters, DriveLetterTest,
                         testing::Values(LetterCase{'D', 'd'}, LetterCase{'d', 'd'},
                                         LetterCase{'A', 'a'}, LetterCase{'Z', 'z'},
                                         LetterCase{'@', '@'}, LetterCase{'[', '['}));

TEST(DriveButton, SettersRepaintOnlyOnAChange) {
    ShownButton shown;
    TDriveButton& b = shown.Button;
    EXPECT_GT(shown.PaintsAfter([&] { b.SetDriveLetter('D'); }), 0);
    EXPECT_EQ(shown.PaintsAfter([&] { b.SetDriveLetter('d'); }), 0);
    EXPECT_EQ(shown.PaintsAfter([&] { b.SetDriveLetter('D'); }), 0);
    EXPECT_GT(shown.PaintsAfter([&] { b.SetBorder(true); }), 0);
    EXPECT_EQ(shown.PaintsAfter([&] { b.SetBorder(true); }), 0);
    EXPECT_GT(shown.PaintsAfter([&] { b.SetDriveType(dbNetwork); }), 0);
    EXPECT_EQ(shown.PaintsAfter([&] { b.SetDriveType(dbNetwork); }), 0);
}

TEST(DriveButton, SettingTheSameKindKeepsThePicture) {
    TDriveButton button;
    const qint64 fixed = button.Picture().cacheKey();
    button.SetDriveType(dbFixed);
    EXPECT_EQ(button.Picture().cacheKey(), fixed);
    button.SetDriveType(dbFloppy);
    const qint64 floppy = button.Picture().cacheKey();
    EXPECT_NE(floppy, fixed);
    button.SetDriveType(dbFloppy);
    EXPECT_EQ(button.Picture().cacheKey(), floppy);
}

struct KindCase {
    TDriveTypes type;
    const char* picture;
};

void PrintTo(const KindCase& c, std::ostream* out) {
    *out << c.picture;
}

class DriveKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(DriveKindTest, ShowsItsKindsPictureUnscaledAtThreeThree) {
    TDriveButton button;
    button.SetDriveType(dbNetwork);
    button.SetDriveType(GetParam().type);
    EXPECT_EQ(std::string(DrivePictureName(GetParam().type)), GetParam().picture);
    EXPECT_EQ(button.Picture(), PictureImage(GetParam().picture));

    // The picture over the face colour, as the button must show it.
    QImage expected(23, 14, QImage::Format_RGB32);
    expected.fill(button.palette().color(QPalette::Button));
    QPainter(&expected).drawImage(0, 0, PictureImage(GetParam().picture, 1.0));
    EXPECT_EQ(Grab(button).copy(3, 3, 23, 14), expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DriveKindTest,
                         testing::Values(KindCase{dbFloppy, "FloppyDriveButton"},
                                         KindCase{dbFixed, "FixedDriveButton"},
                                         KindCase{dbNetwork, "NetworkDriveButton"}));

TEST(DriveButton, DrawsItsLetterRightOfThePicture) {
    TDriveButton c, w;
    w.SetDriveLetter('W');
    const QImage withC = Grab(c), withW = Grab(w);
    const QRgb face = c.palette().color(QPalette::Button).rgb();
    const QRect picture(3, 3, 23, 14);
    int ink = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 43; ++x)
            if (!picture.contains(x, y) && withC.pixel(x, y) != face) {
                ++ink;
                EXPECT_GE(x, 29) << "ink left of the letter's place at " << x << "," << y;
            }
    EXPECT_GT(ink, 5);
    EXPECT_NE(withC.copy(29, 0, 14, 21), withW.copy(29, 0, 14, 21));
    EXPECT_EQ(withC.copy(0, 0, 29, 21), withW.copy(0, 0, 29, 21));
}

TEST(DriveButton, FramesItselfWhileMarkedOrPressed) {
    TDriveButton plain, marked, pressed;
    marked.SetBorder(true);
    Press(pressed, Qt::LeftButton);
    EXPECT_TRUE(HasNoFrameAtAll(Grab(plain)));
    EXPECT_TRUE(HasFrame(Grab(marked)));
    EXPECT_TRUE(HasFrame(Grab(pressed)));
}

TEST(DriveButton, LeftPressFollowsThePointerUntilRelease) {
    TDriveButton button;
    Press(button, Qt::LeftButton);
    EXPECT_TRUE(button.Pressed());
    Move(button, Qt::LeftButton, {60, 10});
    EXPECT_FALSE(button.Pressed());
    EXPECT_TRUE(HasNoFrameAtAll(Grab(button)));
    Move(button, Qt::LeftButton, {42, 20});
    EXPECT_TRUE(button.Pressed());
    Move(button, Qt::LeftButton, {43, 20});
    EXPECT_FALSE(button.Pressed());
    Move(button, Qt::LeftButton, {0, 0});
    EXPECT_TRUE(button.Pressed());
    Move(button, Qt::LeftButton, {-1, 0});
    EXPECT_FALSE(button.Pressed());
    Move(button, Qt::LeftButton, {5, 5});
    Release(button, Qt::LeftButton);
    EXPECT_FALSE(button.Pressed());
    EXPECT_TRUE(HasNoFrameAtAll(Grab(button)));
}

TEST(DriveButton, RightPressFramesUntilReleaseButMovingDropsIt) {
    TDriveButton button;
    Press(button, Qt::RightButton);
    EXPECT_TRUE(button.Pressed());
    EXPECT_TRUE(HasFrame(Grab(button)));
    Release(button, Qt::RightButton);
    EXPECT_FALSE(button.Pressed());

    Press(button, Qt::RightButton);
    Move(button, Qt::RightButton, {12, 10});
    EXPECT_FALSE(button.Pressed());
    Release(button, Qt::RightButton);
    EXPECT_FALSE(button.Pressed());
}

TEST(DriveButton, MarkedButtonKeepsItsFrameThroughADraggedPress) {
    TDriveButton button;
    button.SetBorder(true);
    Press(button, Qt::LeftButton);
    Move(button, Qt::LeftButton, {80, 30});
    Release(button, Qt::LeftButton, {80, 30});
    EXPECT_FALSE(button.Pressed());
    EXPECT_TRUE(HasFrame(Grab(button)));
}

TEST(DriveButton, ClickIsALeftPressReleasedOverTheButton) {
    TDriveButton button;
    int clicks = 0;
    TDriveButton* sender = nullptr;
    button.OnClick = [&](TDriveButton& b) {
        ++clicks;
        sender = &b;
        EXPECT_FALSE(b.Pressed()) << "the frame is gone before the click runs";
    };
    Press(button, Qt::LeftButton);
    Release(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sender, &button);

    Press(button, Qt::LeftButton);
    Move(button, Qt::LeftButton, {50, 10});
    Release(button, Qt::LeftButton, {50, 10});
    EXPECT_EQ(clicks, 1) << "released away from the button";

    Press(button, Qt::RightButton);
    Release(button, Qt::RightButton);
    EXPECT_EQ(clicks, 1) << "right button";

    Press(button, Qt::LeftButton);
    Release(button, Qt::LeftButton);
    DoublePress(button, Qt::LeftButton);
    EXPECT_TRUE(button.Pressed());
    Release(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2) << "a double click is one click";
}

TEST(DriveButton, FailureOfAClickIsShownAndGoesNoFurther) {
    std::string shown;
    const TMessageBoxHandler previous = SetMessageBoxHandler(
        [&](const std::string& text, const std::string&, TMessageButtons, TMessageIcon) {
            shown = text;
            return int(mrOk);
        });
    TDriveButton button;
    button.OnClick = [](TDriveButton&) { throw std::runtime_error("Disk full"); };
    Press(button, Qt::LeftButton);
    EXPECT_NO_THROW(Release(button, Qt::LeftButton));
    EXPECT_EQ(shown, "Disk full");
    EXPECT_FALSE(button.Pressed());
    SetMessageBoxHandler(previous);
}

TEST(DriveButton, ShowsItsMountPointAsTooltip) {
    TDriveButton button;
    button.SetMountPoint("/media/usb stick");
    EXPECT_EQ(button.toolTip(), "/media/usb stick");
}

// A screen reader hears a push button named by its letter and mount point,
// checked while it is the drive on show, whose Press is a click.
TEST(DriveButton, IsANamedPushButtonCheckedForTheDriveShownThatPressReads) {
    TDriveButton button;
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->role(), QAccessible::Button);
    EXPECT_EQ(heard->text(QAccessible::Name), "Drive c");
    button.SetDriveLetter('E');
    button.SetMountPoint("/media/usb stick");
    EXPECT_EQ(heard->text(QAccessible::Name), "Drive e (/media/usb stick)");
    EXPECT_EQ(heard->text(QAccessible::Description), "/media/usb stick");

    EXPECT_TRUE(heard->state().checkable);
    EXPECT_FALSE(heard->state().checked);
    button.SetBorder(true);
    EXPECT_TRUE(heard->state().checked);
    button.SetBorder(false);
    EXPECT_FALSE(heard->state().checked);

    int clicks = 0;
    button.OnClick = [&](TDriveButton&) { ++clicks; };
    ASSERT_NE(heard->actionInterface(), nullptr);
    EXPECT_EQ(heard->actionInterface()->actionNames().value(0),
              QAccessibleActionInterface::pressAction());
    heard->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
}

TEST(DriveButton, BarOfAllKindsForTheEye) {
    QWidget bar;
    auto* layout = new QHBoxLayout(&bar);
    layout->setContentsMargins(5, 7, 5, 7);
    layout->setSpacing(3);
    const TDriveTypes kinds[] = {dbFloppy, dbFixed, dbFixed, dbNetwork};
    const char letters[] = {'a', 'c', 'd', 'n'};
    for (int i = 0; i < 4; ++i) {
        auto* button = new TDriveButton(&bar);
        button->setFixedSize(43, 21);
        button->SetDriveType(kinds[i]);
        button->SetDriveLetter(letters[i]);
        button->SetBorder(i == 1);
        layout->addWidget(button);
    }
    bar.adjustSize();
    const QImage image = Grab(bar);
    SaveArtifact(image, "drive-buttons.png");
    EXPECT_TRUE(HasFrame(image.copy(5 + 46, 7, 43, 21)));
    EXPECT_TRUE(HasNoFrameAtAll(image.copy(5, 7, 43, 21)));
}

} // namespace
