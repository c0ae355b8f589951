#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// Qt 6.4 makes the home trash with a plain mkdir, so on a first use, before
// ~/.local/share exists, it fails, and the folder then goes into "files"
// below the program's current directory. The trash folder is made first.
bool MakeHomeTrash(std::string& reason) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) {
        reason = "There is no folder for the user's data, so there is no trash.";
        return false;
    }
    const QString trash = data + QStringLiteral("/Trash");
    for (const QString& folder :
         {trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        if (!QDir().mkpath(folder)) {
            reason =
                "The trash folder " + QFile::encodeName(trash).toStdString() + " cannot be made.";
            return false;
        }
    }
    QFile::setPermissions(trash, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

} // namespace

bool MoveToTrash(const std::string& linuxPath, std::string& reason) {
    if (!MakeHomeTrash(reason)) {
        return false;
    }
    QFile file(QFile::decodeName(QByteArray::fromStdString(linuxPath)));
    if (file.moveToTrash()) {
        return true;
    }
    reason = file.errorString().toStdString();
    if (reason.empty()) {
        reason = "The trash refused it.";
    }
    return false;
}
