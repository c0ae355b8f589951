// Folder / Move to Trash: the selected row's directory goes to the
// freedesktop trash after the user agreed, and leaves the outline. The same
// for a file of the largest-files window, whose folder is listed again.

#include "dialogs/LargestFilesWindow.h"
#include "platform/FolderError.h"
#include "platform/Trash.h"
#include "platform/ui/Application.h"
#include "tree/SizeText.h"
#include "window/MainWindow.h"
#include "window/RowToolTip.h"

#include <QAction>
#include <QLabel>

namespace {

// The node and the folders below it that could not be read.
std::int64_t UnreadableIn(const TOutlineNode& node) {
    return (node.Unreadable ? 1 : 0) + CountBelow(node).Unreadable;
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

std::string OtherLinks(std::uint64_t links) {
    return links == 2 ? std::string("1 other hard link")
                      : GroupedDigits(static_cast<std::int64_t>(links - 1)) + " other hard links";
}

std::string FileTrashQuestion(const std::string& path, std::int64_t bytes, std::uint64_t links) {
    std::string question = "Move the file " + path + " to the trash?\n\nIt holds " +
                           OutlineSizeText(bytes) + " (" + GroupedDigits(bytes) + " bytes).";
    if (links > 1)
        question +=
            "\n\nIt has " + OtherLinks(links) + ": its space stays taken until they go too.";
    return question;
}

// The names from the read's top folder down to the file.
std::vector<std::string> NamesOf(const TListedFolder& folder, const std::string& path) {
    std::vector<std::string> names = folder.Names;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        names.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos)
            return names;
        start = slash + 1;
    }
}

// The drive's free space has not changed: what was moved is still on it.
QString WhatEmptyingFrees(std::int64_t bytes) {
    return QStringLiteral("Emptying the trash frees ") +
           QString::fromStdString(OutlineSizeText(bytes));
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
    StatBar->setText(WhatEmptyingFrees(bytes));
    StatBar->adjustSize();
    ShowUnreadableCount();
    Rootline1->setFocus();
    UpdateFolderCommands();
}

void TDiskspanMain::MoveLargestFileToTrash() {
    if (LargestFilesWnd == nullptr || LargestFilesWnd->CurrentFile() == nullptr)
        return;
    // A read in place (the live outline's of a new folder) would take the
    // folder's new listing for its own.
    if (ReadInProgress || Rootline1->DirectoryRead().Busy())
        throw EFolderError("A read is running: move the file to the trash once it has ended.");
    const TListedFolder folder = LargestFilesWnd->Folder();
    const TLargeFile file = *LargestFilesWnd->CurrentFile();
    const std::string path = LargestFilesWnd->CurrentPath();
    const std::vector<std::string> names = NamesOf(folder, file.Path);
    const TFileFound found{file.Identity.Device, file.Identity.Inode};
    // Gone, replaced or a folder now: said before the question.
    const std::uint64_t links = CheckFileForTrash(folder.ReadTop, names, found);
    if (MessageBox(FileTrashQuestion(path, file.Size[smFileSize], links), "Move to Trash",
                   TMessageButtons::YesNo, TMessageIcon::Warning) != mrYes)
        return;
    const TTrashEntry entry = MoveFileToTrash(folder.ReadTop, names, found);
    LargestFilesWnd->RemoveFile(file.Path);
    RelistFolderOf(folder.ReadTop, names);
    StatBar->setText(entry.Links > 1
                         ? QStringLiteral("Emptying the trash frees nothing: the file has ") +
                               QString::fromStdString(OtherLinks(entry.Links))
                         : WhatEmptyingFrees(file.Size[smFileSize]));
    StatBar->adjustSize();
}

void TDiskspanMain::RelistFolderOf(const std::string& readTop,
                                   const std::vector<std::string>& names) {
    // The list may be of a read that is no longer shown.
    if (Shown.Kind != TShownRead::Folder || Shown.TopPath != readTop)
        return;
    TOutlineNode* node = Rootline1->Tree().ReadNode();
    for (std::size_t i = 0; node != nullptr && i + 1 < names.size(); ++i)
        node = ChildNamed(*node, names[i]);
    if (node == nullptr)
        return;
    // Listed again as the live outline lists a folder: a second listing by
    // the watch finds the same.
    std::vector<std::string> subdirectories;
    Rootline1->RelistDirectory(*node, Shown.TopPath, subdirectories);
}
