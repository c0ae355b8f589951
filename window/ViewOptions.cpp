/*
 * Keeps the view's options in an INI file through QSettings, where a missing key loads as its
 * default and a failed save raises an exception.
 */
#include "window/ViewOptions.h"

#include "platform/EInOutError.h"
#include "platform/TextFile.h"
#include "platform/UserFolders.h"

#include <QSettings>
#include <QString>

namespace {

const char* const kOrderBySize = "View/OrderBySize";

} // namespace

std::string ViewOptionsPath() {
    return UserConfigFolder() + "Options.ini";
}

TViewOptions LoadViewOptions() {
    TViewOptions options;
    const QSettings file(QString::fromStdString(ViewOptionsPath()), QSettings::IniFormat);
    options.OrderBySize = file.value(kOrderBySize, false).toBool();
    return options;
}

void SaveViewOptions(const TViewOptions& options) {
    MakeFolder(UserConfigFolder());
    QSettings file(QString::fromStdString(ViewOptionsPath()), QSettings::IniFormat);
    file.setValue(kOrderBySize, options.OrderBySize);
    // QSettings may put off its writing; sync() does it now, so that status() below tells of a
    // failure.
    file.sync();
    if (file.status() != QSettings::NoError)
        throw EInOutError(kIoWriteError, ViewOptionsPath() + ": cannot be written");
}
