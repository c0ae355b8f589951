// Build-time tool: writes one of the program's XPM pictures as PNG, for the
// help pages and the desktop's icon. As wherever the program draws its
// pictures, the colour of the bottom-left pixel is transparent (the folder
// glyphs stand on olive). SCALE enlarges it, each pixel a square of
// SCALE x SCALE, so that a big icon keeps the picture's crisp edges.
//   xpm2png INPUT.xpm OUTPUT.png [SCALE]
#include <QImage>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int scale = argc == 4 ? std::atoi(argv[3]) : 1;
    if ((argc != 3 && argc != 4) || scale < 1) {
        std::fprintf(stderr, "usage: xpm2png INPUT.xpm OUTPUT.png [SCALE]\n");
        return 2;
    }
    QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "xpm2png: cannot read %s\n", argv[1]);
        return 1;
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == transparent) {
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
            }
        }
    }
    if (scale > 1) {
        image = image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "xpm2png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
