// Reading any folder: from the folder chooser, from a drop of a folder on the
// window and from the command line, each read as its drive is read.

#include "platform/FolderError.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"
#include "window/MainWindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <optional>
#include <utility>

namespace {

// The first local file of a drop; file managers offer folders as file URLs.
std::optional<QString> DroppedLocalPath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls())
        return std::nullopt;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return std::nullopt;
}

} // namespace

void TDiskspanMain::ReadFolder1Click() {
    if (ReadInProgress)
        return;
    QString start = QString::fromStdString(Shown.Kind == TShownRead::Folder ? Shown.TopPath : "");
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Read folder"), start);
    if (!folder.isEmpty())
        ReadFolder(folder);
}

void TDiskspanMain::ReadFolder(const QString& linuxPath) {
    if (ReadInProgress)
        return;
    const QFileInfo info(linuxPath);
    const std::string given = QFile::encodeName(linuxPath).toStdString();
    if (!info.exists())
        throw EFolderError("The folder " + given + " does not exist.");
    if (!info.isDir())
        throw EFolderError(given + " is not a folder.");
    // The drive that holds the folder is found from its real place, not from
    // a symbolic link on the way.
    const std::string folder = QFile::encodeName(info.canonicalFilePath()).toStdString();
    const std::optional<std::string> programPath = LinuxPathToProgram(folder);
    if (!programPath || ProgramPathToLinux(*programPath) != folder)
        throw EFolderError("The folder " + folder +
                           " cannot be read: a name on its path holds a backslash.");
    ReadDirectory((*programPath)[0], *programPath);
}

void TDiskspanMain::dragEnterEvent(QDragEnterEvent* event) {
    DraggedFolder = DroppedLocalPath(event->mimeData());
    if (!ReadInProgress && DraggedFolder)
        event->acceptProposedAction();
}

void TDiskspanMain::dragLeaveEvent(QDragLeaveEvent*) {
    DraggedFolder.reset();
}

void TDiskspanMain::dropEvent(QDropEvent* event) {
    // On X the data can fail to arrive a second time at the drop; a drag
    // drops what it offered when it entered.
    std::optional<QString> path = DroppedLocalPath(event->mimeData());
    if (!path)
        path = std::exchange(DraggedFolder, std::nullopt);
    DraggedFolder.reset();
    if (ReadInProgress || !path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The drop ends first, so that the program it came from is not kept
    // waiting for the whole read.
    QMetaObject::invokeMethod(
        this,
        [this, folder = *path] {
            CallGuarded(
                [&] {
                    ReadFolder(folder);
                    return true;
                },
                false);
        },
        Qt::QueuedConnection);
}
