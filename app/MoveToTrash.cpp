// Folder / Move to Trash: the selected row's directory goes to the
// freedesktop trash after the user agreed, and leaves the outline.

#include "app/MainWindow.h"
#include "app/RowToolTip.h"
#include "app/SizeText.h"
#include "platform/Trash.h"
#include "platform/ui/Application.h"

#include <QAction>

void TDiskspanMain::MoveToTrash1Click() {
    UpdateFolderCommands();
    if (!MoveToTrash1->isEnabled())
        return;
    TOutlineNode* node = Rootline1->SelectedRowNode();
    const std::string path = LinuxPathOf(*node);
    const std::int64_t bytes = node->TotalSize[smFileSize];
    const std::string question = "Move the folder " + path + " to the trash?\n\nIt holds " +
                                 OutlineSizeText(bytes) + " (" + GroupedDigits(bytes) +
                                 " bytes) in its files and the folders below it.";
    if (MessageBox(question, "Move to Trash", TMessageButtons::YesNo, TMessageIcon::Warning) !=
        mrYes)
        return;
    std::string reason;
    if (!MoveToTrash(path, reason)) {
        MessageBox("The folder " + path + " could not be moved to the trash: " + reason, "Error",
                   TMessageButtons::Ok, TMessageIcon::Error);
        return;
    }
    Rootline1->RemoveSubtree(*node);
    ShowDriveSpace(Shown.ProgramPath[0]);
    ShowUnreadableCount();
    Rootline1->setFocus();
    UpdateFolderCommands();
}
