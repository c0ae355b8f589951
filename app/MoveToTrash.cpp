// Folder / Move to Trash: the selected row's directory goes to the
// freedesktop trash after the user agreed, and leaves the outline.

#include "app/MainWindow.h"
#include "app/RowToolTip.h"
#include "app/SizeText.h"
#include "platform/Trash.h"
#include "platform/ui/Application.h"

#include <QAction>
#include <QLabel>

namespace {

// The node and the folders below it that could not be read.
std::int64_t UnreadableIn(const TOutlineNode& node) {
    std::int64_t count = 0;
    std::vector<const TOutlineNode*> pending{&node};
    while (!pending.empty()) {
        const TOutlineNode* next = pending.back();
        pending.pop_back();
        count += next->Unreadable ? 1 : 0;
        for (std::int32_t i = 0; i < next->ChildCount(); ++i)
            pending.push_back(next->ChildAt(i));
    }
    return count;
}

std::string TrashQuestion(const std::string& path, std::int64_t bytes, std::int64_t unreadable) {
    std::string question = "Move the folder " + path + " to the trash?\n\nIt holds " +
                           OutlineSizeText(bytes) + " (" + GroupedDigits(bytes) +
                           " bytes) in its files and the folders below it.";
    if (unreadable > 0)
        question +=
            "\n\n" +
            (unreadable == 1 ? std::string("1 folder") : GroupedDigits(unreadable) + " folders") +
            " in it could not be read: it may hold more, and that goes to the trash too.";
    return question;
}

} // namespace

void TDiskspanMain::MoveToTrash1Click() {
    UpdateFolderCommands();
    if (!MoveToTrash1->isEnabled())
        return;
    TOutlineNode* node = Rootline1->SelectedRowNode();
    const std::string path = LinuxPathOf(*node);
    const std::int64_t bytes = node->TotalSize[smFileSize];
    const std::vector<std::string> names = Rootline1->Tree().NamesBelowRead(*node);
    // A folder that cannot go is said before the question, which would name
    // a size that is not all it holds (a mount below it) or a folder that is gone.
    CheckFolderForTrash(Shown.TopPath, names);
    if (MessageBox(TrashQuestion(path, bytes, UnreadableIn(*node)), "Move to Trash",
                   TMessageButtons::YesNo, TMessageIcon::Warning) != mrYes)
        return;
    // Throws with the reason when the trash does not take it; the tree stays.
    MoveFolderToTrash(Shown.TopPath, names);
    Rootline1->RemoveSubtree(*node);
    // The drive's free space has not changed: the folder is still on it.
    StatBar->setText(QStringLiteral("Emptying the trash frees ") +
                     QString::fromStdString(OutlineSizeText(bytes)));
    StatBar->adjustSize();
    ShowUnreadableCount();
    Rootline1->setFocus();
    UpdateFolderCommands();
}
