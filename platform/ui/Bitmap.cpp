#include "platform/ui/Bitmap.h"

#include "platform/ui/Color.h"

#include <QFile>

TBitmap::TBitmap(QImage image) : Image_(image.convertToFormat(QImage::Format_RGB32)) {}

bool TBitmap::LoadFromResourceName(const std::string& name) {
    for (const char* suffix : {".xpm", ".png"}) {
        const QString path = QString::fromStdString(":/" + name + suffix);
        if (QFile::exists(path)) {
            Image_ = QImage(path).convertToFormat(QImage::Format_RGB32);
            return !Image_.isNull();
        }
    }
    Image_ = QImage();
    return false;
}

std::int32_t TBitmap::TransparentColor() const {
    if (Empty()) {
        return 0;
    }
    return FromQColor(Image_.pixelColor(0, Image_.height() - 1));
}
