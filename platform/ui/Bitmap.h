#pragma once

#include <QImage>
#include <string>

// A picture held in memory. Pictures with a transparent colour take it from
// their bottom-left pixel.
class TBitmap {
public:
    TBitmap() = default;
    explicit TBitmap(QImage image);

    // Loads the picture compiled in under ":/<name>.xpm" (or .png); false
    // when there is none, and the bitmap is then empty.
    bool LoadFromResourceName(const std::string& name);

    bool Empty() const { return Image_.isNull(); }
    int Width() const { return Image_.width(); }
    int Height() const { return Image_.height(); }
    const QImage& Image() const { return Image_; }

    // The colour of the bottom-left pixel as $00BBGGRR; 0 for an empty bitmap.
    std::int32_t TransparentColor() const;

private:
    QImage Image_;
};
