// An ncdu export opened as a saved read: read whole behind the reading
// dialog, before the tree is touched, so that a damaged file or a Cancel
// leaves the shown tree as it was.

#include "app/MainWindow.h"
#include "app/NcduExport.h"
#include "dialogs/ReadingDialog.h"
#include "platform/EInOutError.h"
#include "platform/InputFile.h"
#include "platform/ui/Application.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <cerrno>
#include <utility>

namespace {

std::string FileNameText(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

std::string TopRowName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
}

TInputFile OpenExportFile(const QString& fileName) {
    try {
        return TInputFile(FileNameText(fileName));
    } catch (const EInOutError& error) {
        throw EInOutError(error.ErrorCode, "The saved read " + FileNameText(fileName) +
                                               " cannot be opened: " + error.what() + ".");
    }
}

// The reading dialog's Cancel stops the export's reading while it runs,
// not the tree's read.
class TCancelTaken {
public:
    TCancelTaken(TBuildingDlg* dialog, std::function<void()> cancel)
        : dialog_(dialog), cancel_(std::move(cancel)) {
        if (dialog_ != nullptr)
            std::swap(dialog_->OnCancel, cancel_);
    }
    ~TCancelTaken() {
        if (dialog_ != nullptr)
            std::swap(dialog_->OnCancel, cancel_);
    }
    TCancelTaken(const TCancelTaken&) = delete;
    TCancelTaken& operator=(const TCancelTaken&) = delete;

private:
    TBuildingDlg* dialog_;
    std::function<void()> cancel_;
};

} // namespace

bool TDiskspanMain::IsNcduExport(const QString& fileName) {
    TInputFile file = OpenExportFile(fileName);
    if (file.Packing() != TInputFile::TPacking::Plain)
        return true;
    char start[64];
    const std::size_t got = file.Read(start, sizeof start);
    return LooksLikeNcduExport(std::string_view(start, got));
}

void TDiskspanMain::OpenNcduExport(const QString& fileName) {
    if (ReadInProgress)
        return;
    TInputFile file = OpenExportFile(fileName);
    std::optional<TNcduExport> exported;
    bool cancelled = false;
    {
        const TCancelTaken cancelTaken(BuildingDlg, [&cancelled] { cancelled = true; });
        try {
            ReadBehindDialog([&] {
                exported = ReadNcduExport(file, [&](const TReadProgress& progress) {
                    if (Rootline1->OnReadProgress)
                        Rootline1->OnReadProgress(progress);
                    RunMessagePump();
                    return !cancelled && !CloseAfterRead;
                });
                return std::int16_t(0);
            });
        } catch (const ENcduExportError& error) {
            throw ENcduExportError(QFileInfo(fileName).fileName().toStdString(), error);
        } catch (const EInOutError& error) {
            throw EInOutError(error.ErrorCode, "The saved read " + FileNameText(fileName) +
                                                   " cannot be read: " + error.what() + ".");
        }
    }
    // Cancelled: the shown tree stays, as after a Cancel of a folder's read again.
    if (!exported)
        Abort();

    ClearDriveBorders();
    Shown = {TShownRead::SavedFile, {}, exported->TopPath, fileName};
    try {
        TOutlineTree& tree = Rootline1->Tree();
        Rootline1->DirectoryRead().ShowTree(TopRowName(exported->TopPath), [&](TOutlineNode& top) {
            AddExportFolders(tree, top, *exported, [&tree](TOutlineNode& node) {
                tree.NoteUnreadable({&node, {}, EIO});
            });
        });
    } catch (...) {
        Shown = {};
        UpdateFolderCommands();
        throw;
    }
    exported.reset();
    SelectSizeMode(smFileSize);
    StatBar->setText(QStringLiteral("ncdu export: ") + QFileInfo(fileName).fileName());
    StatBar->adjustSize();
    ShowUnreadableCount();
    Rootline1->setFocus();
    UpdateFolderCommands();
}
