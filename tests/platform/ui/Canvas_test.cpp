#include "platform/ui/Canvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A white image to draw on, with a canvas over it for the test's lifetime.
class CanvasTest : public testing::Test {
protected:
    CanvasTest() : Image(20, 20, QImage::Format_RGB32) {
        Image.fill(Qt::white);
        Painter.begin(&Image);
        Canvas.Begin(&Painter, QRegion(0, 0, 20, 20));
    }
    ~CanvasTest() override {
        Canvas.End();
        Painter.end();
    }
    QImage Finish() {
        Canvas.End();
        Painter.end();
        return Image;
    }
    static bool IsBlack(const QImage& image, int x, int y) {
        return (image.pixel(x, y) & 0xFFFFFF) == 0;
    }

    QImage Image;
    QPainter Painter;
    TCanvas Canvas;
};

TEST_F(CanvasTest, RectangleLeavesOutItsRightAndBottomEdges) {
    Canvas.Pen.Color = clBlack;
    Canvas.Brush.Color = clRed;
    Canvas.Rectangle({2, 3, 8, 9});
    const QImage image = Finish();
    EXPECT_TRUE(IsBlack(image, 2, 3));
    EXPECT_TRUE(IsBlack(image, 7, 8));
    EXPECT_EQ(image.pixelColor(4, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(8, 5), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(5, 9), QColor(Qt::white));
}

TEST_F(CanvasTest, LinesLeaveOutTheirEndPoint) {
    Canvas.Pen.Color = clBlack;
    Canvas.MoveTo(2, 2);
    Canvas.LineTo(2, 6);
    Canvas.LineTo(10, 6);
    const QImage image = Finish();
    EXPECT_TRUE(IsBlack(image, 2, 2));
    EXPECT_TRUE(IsBlack(image, 2, 5));
    EXPECT_TRUE(IsBlack(image, 2, 6)); // start of the second line
    EXPECT_TRUE(IsBlack(image, 9, 6));
    EXPECT_FALSE(IsBlack(image, 10, 6));
    EXPECT_FALSE(IsBlack(image, 2, 7));
}

TEST_F(CanvasTest, FocusRectangleIsDottedAndDrawingItTwiceRemovesIt) {
    Canvas.DrawFocusRect({1, 1, 9, 6});
    Canvas.End();
    Painter.end();
    const QImage once = Image.copy();
    EXPECT_TRUE(IsBlack(once, 1, 1));
    EXPECT_FALSE(IsBlack(once, 2, 1));
    EXPECT_TRUE(IsBlack(once, 3, 1));
    EXPECT_FALSE(IsBlack(once, 4, 3)); // inside stays
    EXPECT_FALSE(IsBlack(once, 9, 1)); // right edge excluded
    Painter.begin(&Image);
    Canvas.Begin(&Painter, QRegion(0, 0, 20, 20));
    Canvas.DrawFocusRect({1, 1, 9, 6});
    const QImage twice = Finish();
    QImage white(20, 20, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(twice, white);
}

TEST_F(CanvasTest, BrushCopyShowsTheBrushWhereThePictureIsTransparent) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 0)); // olive background
    picture.setPixelColor(1, 1, Qt::black);
    const TBitmap bitmap(picture);
    Canvas.Brush.Color = clBlue;
    Canvas.BrushCopy({10, 10, 13, 14}, bitmap, {0, 0, 3, 4}, bitmap.TransparentColor());
    const QImage image = Finish();
    EXPECT_EQ(bitmap.TransparentColor(), clOlive);
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_TRUE(IsBlack(image, 11, 11));
    EXPECT_EQ(image.pixelColor(13, 10), QColor(Qt::white)); // only three columns copied
}

TEST_F(CanvasTest, TextRectDrawsOnlyInsideItsRectangle) {
    Canvas.Font = QFont("Liberation Sans");
    Canvas.Font.setPixelSize(16);
    Canvas.FontColor = clBlack;
    Canvas.Brush.Style = bsClear;
    Canvas.TextRect({0, 0, 5, 20}, 0, 0, "WWWW");
    const QImage image = Finish();
    bool inside = false, outside = false;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            (x < 5 ? inside : outside) |= image.pixelColor(x, y) != QColor(Qt::white);
        }
    }
    EXPECT_TRUE(inside);
    EXPECT_FALSE(outside);
}

TEST(CanvasMeasure, MeasuresWithoutDrawing) {
    TCanvas canvas;
    canvas.Font = QFont("Liberation Sans");
    canvas.Font.setPixelSize(13);
    EXPECT_FALSE(canvas.Drawing());
    EXPECT_GT(canvas.TextWidth("wwwwwwww"), canvas.TextWidth("w"));
    const TTextMetrics metrics = canvas.TextMetrics();
    EXPECT_EQ(metrics.Height - metrics.InternalLeading, 13);
}

} // namespace
