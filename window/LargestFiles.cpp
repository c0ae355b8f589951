// The largest files below the selected folder: its subtree read again, with
// no tree built, behind the reading dialog; then a window that lists them.

#include "dialogs/LargestFilesWindow.h"
#include "dialogs/ReadingDialog.h"
#include "platform/FolderError.h"
#include "tree/read/LargestFilesRead.h"
#include "window/MainWindow.h"

#include <QAction>
#include <utility>

namespace {

constexpr std::size_t kLargestFilesShown = 100;

} // namespace

void TDiskspanMain::LargestFiles1Click() {
    UpdateFolderCommands();
    if (!LargestFiles1->isEnabled())
        return;
    const std::string path = SelectedLinuxPath();
    const TListedFolder listed{path, Shown.TopPath,
                               Rootline1->Tree().NamesBelowRead(*Rootline1->SelectedRowNode())};
    if (!DriveReady(Shown.ProgramPath[0]))
        return;
    const TSizeMode mode = Rootline1->SizeMode();
    TLargestFiles largest(kLargestFilesShown, mode);
    TLargestFilesRead read(Rootline1);
    read.SetReadThreads(Rootline1->DirectoryRead().ReadThreads());
    // The reading dialog's Cancel, and a close of the window, stop this read.
    const TCancelTaken ownCancel(BuildingDlg, [&read] { read.CancelRead(); });
    const std::int64_t clusterSize = Rootline1->DirectoryRead().ClusterSize();
    const std::int16_t result = ReadBehindDialog(
        [&] { return read.Read(path, largest, [clusterSize] { return clusterSize; }); });
    UpdateFolderCommands();
    if (result != 0) {
        if (read.CancelRequested())
            return;
        throw EFolderError("The folder " + path + " is no longer there.");
    }
    if (LargestFilesWnd == nullptr) {
        LargestFilesWnd = new TLargestFilesWindow(this);
        connect(LargestFilesWnd->MoveToTrashAction, &QAction::triggered, this,
                &TDiskspanMain::MoveLargestFileToTrash);
    }
    LargestFilesWnd->ShowFiles(listed, largest.Largest(), mode);
    LargestFilesWnd->show();
    LargestFilesWnd->raise();
    LargestFilesWnd->activateWindow();
}
