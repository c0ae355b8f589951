// The Folder menu: commands on the selected row's directory, in the menu bar
// and popped up at the row by the Menu key and Shift+F10. The menu is built
// and its items enabled here only.

#include "platform/FolderError.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

void TDiskspanMain::CreateFolderMenu() {
    Folder1 = MainMenu1->addMenu(QStringLiteral("Fol&der"));
    OpenInFileManager1 = Folder1->addAction(QStringLiteral("&Open in file manager"), this,
                                            &TDiskspanMain::OpenInFileManager1Click);
    CopyPath1 =
        Folder1->addAction(QStringLiteral("&Copy path"), this, &TDiskspanMain::CopyPath1Click);
    ReadFolderAgain1 = Folder1->addAction(QStringLiteral("&Read this folder again"), this,
                                          &TDiskspanMain::ReadFolderAgain1Click);
    ReadFolderAgain1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    // A key the outline's table leaves free; L for largest.
    LargestFiles1 = Folder1->addAction(QStringLiteral("&Largest files..."), this,
                                       &TDiskspanMain::LargestFiles1Click);
    LargestFiles1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    Folder1->addSeparator();
    // Keys the outline's own table leaves free; the right press stays the zoom.
    ZoomIn1 = Folder1->addAction(QStringLiteral("Zoom &in"), this, &TDiskspanMain::ZoomIn1Click);
    ZoomIn1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    ZoomOut1 = Folder1->addAction(QStringLiteral("Zoom o&ut"), this, &TDiskspanMain::ZoomOut1Click);
    ZoomOut1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    Folder1->addSeparator();
    MoveToTrash1 = Folder1->addAction(QStringLiteral("Move to &Trash..."), this,
                                      &TDiskspanMain::MoveToTrash1Click);
    MoveToTrash1->setShortcut(QKeySequence(Qt::Key_Delete));
    connect(Folder1, &QMenu::aboutToShow, this, &TDiskspanMain::UpdateFolderCommands);

    FolderMenuKey = new QAction(this);
    FolderMenuKey->setObjectName(QStringLiteral("FolderMenuKey"));
    FolderMenuKey->setShortcuts(
        {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    connect(FolderMenuKey, &QAction::triggered, this, &TDiskspanMain::PopUpFolderMenu);
    addAction(FolderMenuKey);
}

void TDiskspanMain::UpdateFolderCommands() {
    // A live update reads new folders in place, pumping messages meanwhile.
    const bool idle = !ReadInProgress && !Rootline1->DirectoryRead().Busy();
    // A folder on a drive that has been unmounted since is no longer there.
    const bool local = Shown.Kind == TShownRead::Folder && !Shown.DriveGone;
    const bool shown = idle && Shown.Kind != TShownRead::None && Rootline1->SelectedRowNode() &&
                       !Rootline1->SelectedRowNode()->Gone();
    OpenInFileManager1->setEnabled(shown && local);
    CopyPath1->setEnabled(shown);
    ZoomIn1->setEnabled(idle && Rootline1->CanZoomInSelected());
    ZoomOut1->setEnabled(idle && Rootline1->CanZoomOut());
    ReadAgain1->setEnabled(idle && local);
    ReadFolderAgain1->setEnabled(shown && local);
    LargestFiles1->setEnabled(shown && local);
    LargestFiles1->setStatusTip(
        Shown.Kind == TShownRead::SavedFile
            ? QStringLiteral("A saved read holds no files: read the folder to list its largest")
            : QStringLiteral("The 100 largest files below the selected folder"));
    // The top row stays: reading something else takes its place.
    MoveToTrash1->setEnabled(shown && local &&
                             Rootline1->SelectedRowNode() != Rootline1->Tree().TopNode());
    // The one item of the File menu that needs a tree.
    SaveRead1->setEnabled(idle && Shown.Kind != TShownRead::None);
    UpdateComparisonCommands();
}

void TDiskspanMain::PopUpFolderMenu() {
    if (ReadInProgress)
        return;
    UpdateFolderCommands();
    // Under the selected row's text, or at the view's corner when no row is shown.
    QPoint at(0, 0);
    if (Rootline1->SelectedRowNode() != nullptr) {
        const TRect cell = Rootline1->CellRect(0, Rootline1->Row());
        if (cell.Bottom > cell.Top)
            at = QPoint(cell.Left + Rootline1->FontHeight(), cell.Bottom);
    }
    Folder1->popup(Rootline1->viewport()->mapToGlobal(at));
}

std::string TDiskspanMain::SelectedLinuxPath() {
    const TOutlineNode* node = Rootline1->SelectedRowNode();
    if (node == nullptr || Shown.Kind == TShownRead::None)
        return {};
    return LinuxPathOf(*node);
}

std::string TDiskspanMain::LinuxPathOf(const TOutlineNode& node) const {
    std::string path = Shown.TopPath;
    for (const std::string& name : Rootline1->Tree().NamesBelowRead(node)) {
        if (path.empty() || path.back() != '/')
            path += '/';
        path += name;
    }
    return path;
}

void TDiskspanMain::OpenInFileManager1Click() {
    UpdateFolderCommands();
    if (!OpenInFileManager1->isEnabled())
        return;
    const std::string path = SelectedLinuxPath();
    // With no file manager to hand it to, Qt only says so on its own output.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path))))
        throw EFolderError("The folder " + path +
                           " cannot be opened: no program to open folders was found.");
}

void TDiskspanMain::CopyPath1Click() {
    UpdateFolderCommands();
    if (!CopyPath1->isEnabled())
        return;
    const QString path = QString::fromStdString(SelectedLinuxPath());
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(path, QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->setText(path, QClipboard::Selection);
}

void TDiskspanMain::ZoomIn1Click() {
    if (!ReadInProgress)
        Rootline1->ZoomInSelected();
    UpdateFolderCommands();
}

void TDiskspanMain::ZoomOut1Click() {
    if (!ReadInProgress)
        Rootline1->ZoomOutOneLevel();
    UpdateFolderCommands();
}
