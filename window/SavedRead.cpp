// Saved reads: the shown tree written in rootline-scan's --bytes form, and
// such a file (from a save, or from rootline-scan run on another machine)
// shown as a read, with both sizes.

#include "formats/SavedReadFile.h"
#include "formats/ScanLines.h"
#include "platform/EInOutError.h"
#include "platform/TextFile.h"
#include "window/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

namespace {

const QString kSavedReadFilter = QStringLiteral("Saved reads (*.txt);;All files (*)");
const QString kOpenFilter =
    QStringLiteral("Saved reads (*.txt);;ncdu exports (*.json *.gz *.zst);;All files (*)");

std::string FileNameText(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

} // namespace

void TDiskspanMain::SaveRead1Click() {
    if (ReadInProgress || Shown.Kind == TShownRead::None)
        return;
    const QString top =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(Shown.TopPath))).fileName();
    const QString suggested =
        QDir::home().filePath((top.isEmpty() ? QStringLiteral("root") : top) + ".txt");
    const QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Save read"),
                                                          suggested, kSavedReadFilter);
    if (!fileName.isEmpty())
        SaveRead(fileName);
}

void TDiskspanMain::OpenSavedRead1Click() {
    if (ReadInProgress)
        return;
    // Several files are ncdu exports of parts of one tree.
    const QStringList fileNames = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Open saved read"), QDir::homePath(), kOpenFilter);
    if (fileNames.size() == 1)
        OpenSavedRead(fileNames.front());
    else if (!fileNames.isEmpty())
        OpenNcduExports(fileNames);
}

// The whole read, also while zoomed in, under the Linux path it was read at.
void TDiskspanMain::SaveRead(const QString& fileName) {
    const TOutlineNode* read = Rootline1->Tree().ReadNode();
    if (ReadInProgress || read == nullptr || Shown.Kind == TShownRead::None)
        return;
    TTextFile file(FileNameText(fileName));
    file.Create();
    WriteScanLines(*read, Shown.TopPath, true, [&file](std::string_view text) {
        file.WriteText(text);
        return true;
    });
    file.Close();
    try {
        file.CheckIOResult();
    } catch (const EInOutError& error) {
        throw EInOutError(error.ErrorCode, "The read cannot be saved as " + FileNameText(fileName) +
                                               ": " + error.what());
    }
}

void TDiskspanMain::OpenSavedRead(const QString& fileName) {
    if (ReadInProgress)
        return;
    if (IsNcduExport(fileName)) {
        OpenNcduExport(fileName);
        return;
    }
    // Read whole beside the tree shown, so that a damaged file leaves it.
    TOutlineTree fresh;
    const std::string topPath = ReadSavedReadFileInto(FileNameText(fileName), fresh);

    ClearDriveBorders();
    EndComparison();
    Shown = {TShownRead::SavedFile, {}, topPath, fileName};
    try {
        Rootline1->DirectoryRead().ShowTreeOf(fresh);
    } catch (...) {
        Shown = {};
        UpdateFolderCommands();
        throw;
    }
    SelectSizeMode(smFileSize);
    StatBar->setText(QStringLiteral("Saved read: ") + QFileInfo(fileName).fileName());
    StatBar->adjustSize();
    ShowUnreadableCount();
    FollowLiveTree();
    Rootline1->setFocus();
    UpdateFolderCommands();
}
