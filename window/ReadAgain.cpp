// Reading again: the last read as it was made (F5), and the selected row's
// directory alone, in place (Shift+F5); each is read beside the tree shown,
// so that a Cancel leaves the tree as it was.

#include "platform/FolderError.h"
#include "window/LiveTotals.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QLabel>

void TDiskspanMain::ReadAgain1Click() {
    UpdateFolderCommands();
    if (!ReadAgain1->isEnabled())
        return;
    const std::string programPath = Shown.ProgramPath;
    // A Cancel or a failure leaves the tree shown as it was.
    ReadDirectory(programPath[0], programPath, TReadPlace::Beside);
}

void TDiskspanMain::ReadFolderAgain1Click() {
    UpdateFolderCommands();
    if (!ReadFolderAgain1->isEnabled())
        return;
    TOutlineNode* node = Rootline1->SelectedRowNode();
    const std::string path = LinuxPathOf(*node);
    const char letter = Shown.ProgramPath[0];
    if (!DriveReady(letter))
        return;
    const std::int16_t result =
        ReadBehindDialog([this, node] { return Rootline1->ReadSubtree(*node, Shown.TopPath); });
    UpdateFolderCommands();
    if (result == -1) {
        // Cancelled: the tree is as it was.
        if (Rootline1->DirectoryRead().CancelRequested())
            return;
        if (node != Rootline1->Tree().TopNode())
            Rootline1->RemoveSubtree(*node);
        ShowUnreadableCount();
        UpdateFolderCommands();
        throw EFolderError("The folder " + path + " is no longer there.");
    }
    ShowDriveSpace(letter);
    ShowComparisonStatus();
    ShowUnreadableCount();
    LiveTotals().Rewatch(*node);
    Rootline1->setFocus();
}

void TDiskspanMain::ShowUnreadableCount() {
    const std::size_t count = Rootline1->DirectoryRead().Unreadable().size();
    if (UnreadableLabel == nullptr) {
        if (count == 0)
            return;
        CreateUnreadableField();
    }
    UnreadableLabel->setText(count == 1
                                 ? QStringLiteral("1 folder could not be read")
                                 : QStringLiteral("%1 folders could not be read").arg(count));
    UnreadableLabel->adjustSize();
    UnreadableLabel->setVisible(count > 0);
    Bevel3->setVisible(count > 0);
    PlaceLiveField();
}
