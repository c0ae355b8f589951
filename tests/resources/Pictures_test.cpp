#include "platform/Pictures.h"

#include <QColor>
#include <QSet>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// Folder glyphs are opaque on olive (their painter keys on that colour); the
// other pictures are see-through at the bottom-left pixel.
constexpr QRgb kOlive = qRgb(0x80, 0x80, 0x00);
constexpr QRgb kSeeThrough = 0;

struct PictureCase {
    const char* name;
    int width;
    int height;
    QRgb bottomLeft;
};

const PictureCase kPictures[] = {
    {"RootlineLeaf", 17, 17, kOlive},          {"RootlinePlus", 17, 17, kOlive},
    {"RootlineMinus", 17, 17, kOlive},         {"FloppyDriveButton", 23, 14, kSeeThrough},
    {"FixedDriveButton", 23, 14, kSeeThrough}, {"NetworkDriveButton", 23, 14, kSeeThrough},
    {"ColorBtnGlyph", 19, 19, kSeeThrough},    {"ToggleShowSizeGlyph", 20, 20, kSeeThrough},
    {"ExitButtonGlyph", 20, 20, kSeeThrough},  {"RootlineIcon16", 16, 16, kSeeThrough},
    {"RootlineIcon22", 22, 22, kSeeThrough},   {"RootlineIcon24", 24, 24, kSeeThrough},
    {"RootlineIcon32", 32, 32, kSeeThrough},   {"RootlineIcon50", 50, 50, kSeeThrough},
    {"RootlineIcon64", 64, 64, kSeeThrough},
};

void PrintTo(const PictureCase& c, std::ostream* out) {
    *out << c.name;
}

QRgb BottomLeft(const QImage& image) {
    const QRgb pixel = image.pixel(0, image.height() - 1);
    return qAlpha(pixel) == 0 ? kSeeThrough : pixel;
}

int ColourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

class PictureTest : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, LoadsAtItsSizeWithItsTransparentColour) {
    const PictureCase& c = GetParam();
    const QImage image = PictureImage(c.name, 1.0);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(c.width, c.height));
    EXPECT_EQ(image.devicePixelRatio(), 1.0);
    EXPECT_EQ(BottomLeft(image), c.bottomLeft);
    EXPECT_LE(ColourCount(image), 16);
}

TEST_P(PictureTest, TwiceSizeIsThePictureWithEveryPixelDoubled) {
    const PictureCase& c = GetParam();
    const QImage small = PictureImage(c.name, 1.0);
    const QImage large = PictureImage(c.name, 2.0);
    ASSERT_FALSE(large.isNull());
    EXPECT_EQ(large.devicePixelRatio(), 2.0);
    EXPECT_EQ(large.deviceIndependentSize(), QSizeF(c.width, c.height));
    const QImage doubled =
        small.convertToFormat(QImage::Format_ARGB32)
            .scaled(small.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_TRUE(large.convertToFormat(QImage::Format_ARGB32) == doubled)
        << "run scripts/double-pictures.py after editing " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureTest, testing::ValuesIn(kPictures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PictureNames, ListsExactlyThePicturesTheProgramCarries) {
    QStringList expected;
    for (const PictureCase& c : kPictures)
        expected << c.name;
    EXPECT_EQ(PictureNames(), expected);
}

TEST(PictureLookup, UnknownNameGivesNoPicture) {
    EXPECT_TRUE(PictureImage("NoSuchPicture", 1.0).isNull());
    EXPECT_TRUE(PictureImage("NoSuchPicture", 2.0).isNull());
}

TEST(ProgramIcon, OffersTheSizesDesktopsAskFor) {
    const QList<QSize> sizes = ProgramIcon().availableSizes();
    for (int size : {16, 22, 24, 32, 48, 64, 128})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

} // namespace
