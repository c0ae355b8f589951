#include "platform/Pictures.h"

#include <QFile>
#include <QGuiApplication>

namespace {

QString ResourcePath(const QString& name, bool twiceSize) {
    return QStringLiteral(":/") + name +
           (twiceSize ? QStringLiteral("@2x.xpm") : QStringLiteral(".xpm"));
}

} // namespace

QImage PictureImage(const QString& name, qreal devicePixelRatio) {
    if (devicePixelRatio > 1.0 && QFile::exists(ResourcePath(name, true))) {
        QImage image(ResourcePath(name, true));
        image.setDevicePixelRatio(2.0);
        return image;
    }
    return QImage(ResourcePath(name, false));
}

QImage PictureImage(const QString& name) {
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return PictureImage(name, ratio);
}

QPixmap Picture(const QString& name) {
    return QPixmap::fromImage(PictureImage(name));
}

QIcon PictureIcon(const QString& name) {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(PictureImage(name, 1.0)));
    icon.addPixmap(QPixmap::fromImage(PictureImage(name, 2.0)));
    return icon;
}

QIcon ProgramIcon() {
    QIcon icon;
    // Drawn for each size a desktop asks for; panels take the small ones.
    for (const char* name : {"RootlineIcon16", "RootlineIcon22", "RootlineIcon24", "RootlineIcon32",
                             "RootlineIcon64"}) {
        icon.addPixmap(QPixmap::fromImage(PictureImage(name, 1.0)));
        icon.addPixmap(QPixmap::fromImage(PictureImage(name, 2.0)));
    }
    return icon;
}

QStringList PictureNames() {
    return {"RootlineLeaf",     "RootlinePlus",       "RootlineMinus",  "FloppyDriveButton",
            "FixedDriveButton", "NetworkDriveButton", "ColorBtnGlyph",  "ToggleShowSizeGlyph",
            "ExitButtonGlyph",  "RootlineIcon16",     "RootlineIcon22", "RootlineIcon24",
            "RootlineIcon32",   "RootlineIcon50",     "RootlineIcon64"};
}
