#include "dialogs/LargestFilesWindow.h"

#include "platform/FolderError.h"
#include "tree/SizeText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

enum TColumn { cSize, cFileSize, cAllocatedSize, cPath, cChanged, cColumns };

// Bytes of a file name as the user sees them; control characters would
// break the row.
QString ShownText(const std::string& bytes) {
    QString text = QFile::decodeName(QByteArray::fromStdString(bytes));
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

QString Bytes(std::int64_t bytes) {
    return QLocale::system().toString(static_cast<qlonglong>(bytes));
}

std::string Joined(const std::string& folder, const std::string& below) {
    return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + below;
}

} // namespace

TLargestFilesWindow::TLargestFilesWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LargestFilesWindow"));
    setWindowTitle(QStringLiteral("Largest files"));
    resize(760, 420);
    auto* layout = new QVBoxLayout(this);
    Heading = new QLabel(this);
    Heading->setTextFormat(Qt::PlainText);
    layout->addWidget(Heading);

    List = new QTreeWidget(this);
    List->setObjectName(QStringLiteral("LargestFilesList"));
    List->setAccessibleName(QStringLiteral("Largest files"));
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    List->setAllColumnsShowFocus(true);
    List->setColumnCount(cColumns);
    List->setHeaderLabels({QStringLiteral("Size"), QStringLiteral("File size"),
                           QStringLiteral("Allocated size"), QStringLiteral("Path"),
                           QStringLiteral("Last change")});
    List->header()->setStretchLastSection(false);
    List->header()->setSectionResizeMode(cPath, QHeaderView::Stretch);
    List->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(List);

    OpenFolderAction = new QAction(QStringLiteral("Open containing &folder"), this);
    connect(OpenFolderAction, &QAction::triggered, this,
            &TLargestFilesWindow::OpenContainingFolder);
    CopyPathAction = new QAction(QStringLiteral("&Copy path"), this);
    CopyPathAction->setShortcut(QKeySequence::Copy);
    connect(CopyPathAction, &QAction::triggered, this, &TLargestFilesWindow::CopyPath);
    OpenFileAction = new QAction(QStringLiteral("&Open"), this);
    connect(OpenFileAction, &QAction::triggered, this, &TLargestFilesWindow::OpenFile);
    // The key of the Folder menu's Move to Trash.
    MoveToTrashAction = new QAction(QStringLiteral("Move to &Trash..."), this);
    MoveToTrashAction->setShortcut(QKeySequence(Qt::Key_Delete));
    const auto actions = {OpenFileAction, OpenFolderAction, CopyPathAction, MoveToTrashAction};
    for (QAction* action : actions) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        List->addAction(action);
    }
    // Enter and a double click open the file, as in a file manager.
    connect(List, &QTreeWidget::itemActivated, this, &TLargestFilesWindow::OpenFile);
    connect(List, &QTreeWidget::currentItemChanged, this, &TLargestFilesWindow::UpdateActions);

    auto* buttons = new QDialogButtonBox(this);
    for (QAction* action : actions) {
        QPushButton* button = buttons->addButton(action->text(), QDialogButtonBox::ActionRole);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button,
                [button, action] { button->setEnabled(action->isEnabled()); });
    }
    buttons->addButton(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    UpdateActions();
}

void TLargestFilesWindow::ShowFiles(const TListedFolder& listed,
                                    const std::vector<TLargeFile>& files, TSizeMode mode) {
    folder_ = listed;
    files_ = files;
    mode_ = mode;
    ShowHeading();
    const std::string& folder = listed.Path;
    List->clear();
    QList<QTreeWidgetItem*> items;
    for (const TLargeFile& file : files) {
        auto* item = new QTreeWidgetItem;
        item->setText(cSize, QString::fromStdString(OutlineSizeText(file.Size[mode])));
        item->setText(cFileSize, Bytes(file.Size[smFileSize]));
        item->setText(cAllocatedSize, Bytes(file.Size[smAllocatedSize]));
        item->setText(cPath, ShownText(file.Path));
        item->setText(cChanged,
                      QLocale::system().toString(QDateTime::fromSecsSinceEpoch(file.ModifiedTime),
                                                 QLocale::ShortFormat));
        for (const int column : {cSize, cFileSize, cAllocatedSize})
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        const std::string full = Joined(folder, file.Path);
        const std::size_t slash = full.rfind('/');
        const QString tip = ShownText(full.substr(slash + 1)) + QStringLiteral("\n") +
                            ShownText(full.substr(0, slash == 0 ? 1 : slash));
        for (int column = 0; column < cColumns; ++column)
            item->setToolTip(column, tip);
        items.append(item);
    }
    List->addTopLevelItems(items);
    for (const int column : {cSize, cFileSize, cAllocatedSize, cChanged})
        List->resizeColumnToContents(column);
    if (!items.isEmpty())
        List->setCurrentItem(items.front());
    UpdateActions();
}

void TLargestFilesWindow::ShowHeading() {
    const QString folder = ShownText(folder_.Path);
    const QString by =
        mode_ == smFileSize ? QStringLiteral("file size") : QStringLiteral("allocated size");
    Heading->setText(files_.empty() ? QStringLiteral("No files below %1").arg(folder)
                                    : QStringLiteral("The %1 largest files below %2, by %3")
                                          .arg(files_.size())
                                          .arg(folder, by));
}

const TLargeFile* TLargestFilesWindow::CurrentFile() const {
    const int row = List->indexOfTopLevelItem(List->currentItem());
    if (row < 0 || row >= static_cast<int>(files_.size()))
        return nullptr;
    return &files_[static_cast<std::size_t>(row)];
}

std::string TLargestFilesWindow::CurrentPath() const {
    const TLargeFile* file = CurrentFile();
    return file ? Joined(folder_.Path, file->Path) : std::string();
}

void TLargestFilesWindow::RemoveFile(const std::string& path) {
    const auto found = std::find_if(files_.begin(), files_.end(),
                                    [&](const TLargeFile& file) { return file.Path == path; });
    if (found == files_.end())
        return;
    const int row = static_cast<int>(found - files_.begin());
    files_.erase(found);
    delete List->takeTopLevelItem(row);
    ShowHeading();
    UpdateActions();
}

void TLargestFilesWindow::UpdateActions() {
    const bool current = CurrentFile() != nullptr;
    for (QAction* action : {OpenFolderAction, CopyPathAction, OpenFileAction, MoveToTrashAction})
        action->setEnabled(current);
}

void TLargestFilesWindow::OpenContainingFolder() {
    const std::string path = CurrentPath();
    if (path.empty())
        return;
    const std::string folder = path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(folder.c_str()))))
        throw EFolderError("No program could open the folder " + folder + ".");
}

void TLargestFilesWindow::CopyPath() {
    const std::string path = CurrentPath();
    if (path.empty())
        return;
    const QString text = QFile::decodeName(path.c_str());
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(text, QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
}

void TLargestFilesWindow::OpenFile() {
    const std::string path = CurrentPath();
    if (path.empty())
        return;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str()))))
        throw EFolderError("No program could open " + path + ".");
}
