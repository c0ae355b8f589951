// An ncdu export opened as a saved read: read whole behind the reading
// dialog, before the tree is touched, so that a damaged file or a Cancel
// leaves the shown tree as it was.

#include "dialogs/ReadingDialog.h"
#include "formats/NcduExport.h"
#include "formats/NcduMerge.h"
#include "formats/ScanLines.h"
#include "platform/EInOutError.h"
#include "platform/InputFile.h"
#include "platform/ui/Application.h"
#include "window/MainWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <cerrno>
#include <utility>

namespace {

std::string FileNameText(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

// A failure keeps its error code and gains the file's name, so that with several files the message
// tells which one it was.
TInputFile OpenExportFile(const QString& fileName) {
    try {
        return TInputFile(FileNameText(fileName));
    } catch (const EInOutError& error) {
        throw EInOutError(error.ErrorCode, "The saved read " + FileNameText(fileName) +
                                               " cannot be opened: " + error.what() + ".");
    }
}

} // namespace

// Uses an input file of its own, so the read that follows begins at the first byte. A packed file
// is taken for an export unseen; other contents show only when OpenNcduExports reads it.
bool TDiskspanMain::IsNcduExport(const QString& fileName) {
    TInputFile file = OpenExportFile(fileName);
    if (file.Packing() != TInputFile::TPacking::Plain)
        return true;
    char start[64];
    const std::size_t got = file.Read(start, sizeof start);
    // Only the bytes that were read are looked at: a file shorter than 64 bytes leaves the rest of
    // the buffer unset.
    return LooksLikeNcduExport(std::string_view(start, got));
}

void TDiskspanMain::OpenNcduExport(const QString& fileName) {
    OpenNcduExports({fileName});
}

void TDiskspanMain::OpenNcduExports(const QStringList& fileNames) {
    // The message pump below lets further commands in while a read runs; such a second call ends
    // here without a message.
    if (ReadInProgress || fileNames.isEmpty())
        return;
    std::vector<TMergePart> parts;
    std::vector<TNcduExport> exports;
    TExportLinks links;
    bool cancelled = false;
    {
        // The dialog's Cancel stops the export's reading, not the tree's read.
        const TCancelTaken cancelTaken(BuildingDlg, [&cancelled] { cancelled = true; });
        ReadBehindDialog([&] {
            for (const QString& fileName : fileNames) {
                TInputFile file = OpenExportFile(fileName);
                std::optional<TNcduExport> exported;
                try {
                    exported = ReadNcduExport(
                        file,
                        [&](const TReadProgress& progress) {
                            if (Rootline1->OnReadProgress)
                                Rootline1->OnReadProgress(progress);
                            // Delivers a click on Cancel while this thread is busy reading; the
                            // next line then sees the flag at once and ends the read, which gives
                            // back no export.
                            RunMessagePump();
                            return !cancelled && !CloseAfterRead;
                        },
                        &links);
                } catch (const ENcduExportError& error) {
                    throw ENcduExportError(QFileInfo(fileName).fileName().toStdString(), error);
                } catch (const EInOutError& error) {
                    throw EInOutError(error.ErrorCode, "The saved read " + FileNameText(fileName) +
                                                           " cannot be read: " + error.what() +
                                                           ".");
                }
                // Cancelled: the shown tree stays, as after a Cancel of a folder's read again.
                if (!exported)
                    Abort();
                // The top path is taken before the export is moved from. Both lists grow together,
                // so an index means the same file in each.
                parts.push_back({QFileInfo(fileName).fileName().toStdString(), exported->TopPath});
                exports.push_back(std::move(*exported));
            }
            return std::int16_t(0);
        });
    }
    // Parts that overlap raise here, while the old tree, the drive borders and the comparison are
    // still untouched.
    TNcduExport whole = CombineExports(parts, std::move(exports));

    QStringList names;
    for (const TMergePart& part : parts)
        names << QString::fromStdString(part.FileName);
    const QString shownNames = names.join(QStringLiteral(", "));
    ClearDriveBorders();
    EndComparison();
    // ProgramPath is empty and Drive goes back to its defaults, so nothing of an earlier folder
    // read stays behind. With two files FileName becomes a list such as "a.json, b.json".
    Shown = {TShownRead::SavedFile, {}, whole.TopPath, shownNames};
    try {
        TOutlineTree& tree = Rootline1->Tree();
        Rootline1->DirectoryRead().ShowTree(SavedTopRowName(whole.TopPath), [&](TOutlineNode& top) {
            AddExportFolders(tree, top, whole, [&tree](TOutlineNode& node) {
                tree.NoteUnreadable({&node, {}, EIO});
            });
        });
    } catch (...) {
        // A tree that could not be filled must not pass for the saved read: Kind goes back to
        // None, and the commands are updated to match.
        Shown = {};
        UpdateFolderCommands();
        throw;
    }
    whole = {};
    SelectSizeMode(smFileSize);
    StatBar->setText((fileNames.size() == 1 ? QStringLiteral("ncdu export: ")
                                            : QStringLiteral("ncdu exports: ")) +
                     shownNames);
    StatBar->adjustSize();
    ShowUnreadableCount();
    FollowLiveTree();
    Rootline1->setFocus();
    UpdateFolderCommands();
}
