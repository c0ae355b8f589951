#include "controls/ColorPalette.h"
#include "controls/DriveButton.h"
#include "dialogs/AboutBox.h"
#include "platform/HelpViewer.h"
#include "platform/HelpWindow.h"
#include "platform/Pictures.h"
#include "platform/ui/Color.h"
#include "support/ScopedDriveTable.h"
#include "tests/tree/RootlineFixtures.h"
#include "tests/tree/RootlineWindow.h"
#include "window/MainWindow.h"
#include "window/ProgramWindows.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>
#include <cstdlib>
#include <gtest/gtest.h>

// The program's windows on a screen scaled by two, as QT_SCALE_FACTOR=2 makes
// it: laid out at their own sizes, drawn with twice as many pixels. Pictures
// must be their twice-size copies, pixel for pixel (no blur); texts must be
// drawn at the scaled size, not drawn small and enlarged.

namespace {

constexpr int kScale = 2;

void SaveArtifact(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("ROOTLINE_ARTIFACTS");
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        window.grab().save(folder + "/" + name);
    }
}

QImage Grab(QWidget& widget) {
    widget.ensurePolished();
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Where the picture's twice-size copy is opaque, the grab must show exactly it.
void ExpectPictureAt(const QImage& grab, QPoint logical, const QString& name) {
    const QImage picture = PictureImage(name, kScale).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.devicePixelRatio(), kScale) << name.toStdString();
    const QPoint at = logical * kScale;
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb want = picture.pixel(x, y);
            if (qAlpha(want) == 255 && grab.pixel(at.x() + x, at.y() + y) != want) {
                ++differing;
            }
        }
    }
    EXPECT_EQ(differing, 0) << name.toStdString() << " is not drawn from its twice-size copy";
}

// Whether the picture's twice-size copy appears somewhere in the grab, exactly
// where it is opaque.
bool ContainsPicture(const QImage& grab, const QImage& twiceSize) {
    const QImage picture = twiceSize.convertToFormat(QImage::Format_ARGB32);
    for (int top = 0; top + picture.height() <= grab.height(); ++top) {
        for (int left = 0; left + picture.width() <= grab.width(); ++left) {
            bool same = true;
            for (int y = 0; same && y < picture.height(); ++y) {
                for (int x = 0; same && x < picture.width(); ++x) {
                    const QRgb want = picture.pixel(x, y);
                    same = qAlpha(want) != 255 || grab.pixel(left + x, top + y) == want;
                }
            }
            if (same) {
                return true;
            }
        }
    }
    return false;
}

bool ContainsPicture(const QImage& grab, const QString& name) {
    return ContainsPicture(grab, PictureImage(name, kScale));
}

// A text drawn small and enlarged consists of 2 x 2 blocks of one colour; a
// text drawn at the scaled size has edges that fall inside such blocks.
bool MadeOfDoubledPixels(const QImage& image, const QRect& area) {
    for (int y = area.top(); y + 1 <= area.bottom(); y += 2) {
        for (int x = area.left(); x + 1 <= area.right(); x += 2) {
            const QRgb c = image.pixel(x, y);
            if (image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c ||
                image.pixel(x + 1, y + 1) != c) {
                return false;
            }
        }
    }
    return true;
}

// The box around every pixel of the area that differs from the background.
QRect Ink(const QImage& image, const QRect& area, QRgb background) {
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != background) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

TEST(ScaledScreen, RunsAtTwiceTheSize) {
    ASSERT_EQ(qApp->devicePixelRatio(), kScale);
}

TEST(ScaledScreen, DriveButtonsShowTheirTwiceSizePictures) {
    for (TDriveTypes type : {dbFloppy, dbFixed, dbNetwork}) {
        TDriveButton button;
        button.SetDriveType(type);
        const QImage grab = Grab(button);
        EXPECT_EQ(grab.size(), button.size() * kScale);
        ExpectPictureAt(grab, {3, 3}, DrivePictureName(type));
    }
}

TEST(ScaledScreen, DriveLetterIsDrawnAtTheScaledSize) {
    TDriveButton button;
    button.SetDriveLetter('d');
    const QImage grab = Grab(button);
    const QRgb face = grab.pixel(grab.width() - 3, grab.height() - 3);
    // Right of the picture: the letter alone.
    const QRect letterArea(28 * kScale, 0, grab.width() - 30 * kScale, grab.height() - 2);
    const QRect ink = Ink(grab, letterArea, face);
    ASSERT_FALSE(ink.isEmpty());

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    const int logicalHeight = QFontMetrics(font).tightBoundingRect(QStringLiteral("d")).height();
    EXPECT_NEAR(ink.height(), logicalHeight * kScale, 2);
    EXPECT_FALSE(MadeOfDoubledPixels(grab, ink)) << "the letter was drawn small and enlarged";
}

TEST(ScaledScreen, PaletteBoxesKeepTheirPlainColours) {
    TColorPlt palette;
    const QImage grab = Grab(palette);
    EXPECT_EQ(grab.size(), palette.size() * kScale);

    QSet<QRgb> allowed{qRgb(0, 0, 0), qRgb(255, 255, 255), ToQColor(clBtnFace).rgb() | 0xFF000000u};
    for (int i = 0; i < 16; ++i) {
        allowed.insert(ToQColor(PaletteColors[i]).rgb() | 0xFF000000u);
    }
    int blended = 0;
    for (int y = 0; y < grab.height(); ++y) {
        for (int x = 0; x < grab.width(); ++x) {
            blended += allowed.contains(grab.pixel(x, y)) ? 0 : 1;
        }
    }
    EXPECT_EQ(blended, 0) << "box edges are smoothed into colours of no box";
}

TEST(ScaledScreen, AboutBoxShowsTheTwiceSizeIcon) {
    TAboutBox about;
    about.show();
    auto* icon = about.findChild<QLabel*>(QStringLiteral("ProgramIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(50, 50));
    ExpectPictureAt(Grab(*icon), {0, 0}, QString::fromLatin1(AboutPictureName));
}

TEST(ScaledScreen, MainWindowKeepsItsLayoutAndCrispToolGlyphs) {
    // Two drives, whatever the machine has mounted: more would crowd the
    // drive bar, which then grows by its scroll bar.
    const ScopedDriveTable drives({{'d', "/tmp"}});
    TProgramWindows windows = CreateProgramWindows();
    TDiskspanMain& main = *windows.DiskspanMain;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // As wide as designed, so that the drive bar fits on a screen that the
    // scaling makes 400 wide.
    main.resize(394, main.height());
    // The platform reports the new size back in an event of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.width() == 394; }));
    QCoreApplication::processEvents();

    // Laid out in the designed sizes, which the screen then doubles.
    EXPECT_EQ(main.ButtonPanel->height(), 35);
    EXPECT_EQ(main.Panel3->height(), 21);
    const struct {
        QToolButton* button;
        const char* glyph;
    } tools[] = {{main.ColorBtn, "ColorBtnGlyph"},
                 {main.ToggleShowSize, "ToggleShowSizeGlyph"},
                 {main.ExitButton, "ExitButtonGlyph"}};
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.glyph);
        EXPECT_EQ(tool.button->geometry().size(), QSize(25, 25));
        EXPECT_EQ(tool.button->y(), 5);
        const QImage grab = Grab(*tool.button);
        EXPECT_EQ(grab.size(), QSize(50, 50));
        EXPECT_TRUE(ContainsPicture(grab, QString::fromLatin1(tool.glyph)))
            << "the glyph is not its twice-size copy";
    }
    EXPECT_FALSE(ContainsPicture(Grab(*main.ColorBtn), QStringLiteral("ExitButtonGlyph")));
    SaveArtifact(main, QStringLiteral("hidpi-main.png"));
}

// The help's copies of the pictures have their bottom-left colour made
// transparent, as the view draws the folder glyphs.
QImage HelpPicture(const char* name) {
    return QImage(QStringLiteral(ROOTLINE_BINARY_DIR "/help/%1@2x.png").arg(name));
}

TEST(ScaledScreen, OutlineViewDrawsCrispGlyphsAndScaledTexts) {
    TRootlineWindow window(400, 100);
    ASSERT_EQ(window.Read(SmallDrive()), 0);
    const QImage grab = Grab(window.View());
    for (const char* glyph : {"RootlineMinus", "RootlinePlus", "RootlineLeaf"}) {
        const QImage picture = HelpPicture(glyph);
        ASSERT_FALSE(picture.isNull()) << glyph;
        EXPECT_TRUE(ContainsPicture(grab, picture)) << glyph << " is not drawn crisp";
    }
    // The top row's name and size, right of its glyph.
    const QRect texts(30 * kScale, 0, 150 * kScale, 16 * kScale);
    const QRect ink = Ink(grab, texts, grab.pixel(texts.right(), texts.bottom()));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_FALSE(MadeOfDoubledPixels(grab, ink)) << "the texts were drawn small and enlarged";
}

TEST(ScaledScreen, HelpPagesShowTheTwiceSizePictures) {
    THelpViewer& help = THelpViewer::Instance();
    help.SetHelpFile(QStringLiteral(ROOTLINE_BINARY_DIR "/help/index.html"));
    help.ShowContext(kMainHelpContext);
    ASSERT_NE(help.Window(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help.Window()));
    QTextBrowser* browser = help.Window()->Browser();
    // Each picture with a text beside it that scrolls it into view.
    const struct {
        const char* name;
        const char* besideText;
    } pictures[] = {{"RootlineMinus", "an opened"},
                    {"RootlinePlus", "a closed directory"},
                    {"ColorBtnGlyph", "Opens the Set Colors"}};
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        browser->moveCursor(QTextCursor::Start);
        ASSERT_TRUE(browser->find(QString::fromLatin1(picture.besideText)));
        const QImage twiceSize = HelpPicture(picture.name);
        ASSERT_FALSE(twiceSize.isNull());
        EXPECT_TRUE(ContainsPicture(Grab(*browser->viewport()), twiceSize)) << "not shown crisp";
    }
    help.Quit();
}

} // namespace

// The scale factor has to be in place before the application object exists,
// so this program brings its own main.
int main(int argc, char** argv) {
    setenv("QT_SCALE_FACTOR", "2", 1);
    setenv("ROOTLINE_ARTIFACTS", ROOTLINE_ARTIFACTS, 0);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
