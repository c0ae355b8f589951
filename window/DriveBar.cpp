// The drive bar: one button per drive, and the read of a drive when its
// button is clicked.

#include "dialogs/ReadingDialog.h"
#include "platform/CriticalErrorMode.h"
#include "platform/DriveSpace.h"
#include "platform/Drives.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"
#include "tree/SizeText.h"
#include "window/Comparison.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace {

constexpr int kDriveBarHeight = 35;

TDriveTypes ButtonKind(int systemType) {
    switch (systemType) {
    case kRemovableDrive:
        return dbFloppy;
    case kNetworkDrive:
        return dbNetwork;
    default:
        return dbFixed;
    }
}

// The drive number of the space queries: 1 for a.
int SpaceQueryNumber(char letter) {
    return letter - 'a' + 1;
}

char LowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Runs its work when the scope ends, however it ends.
template <class Work> class TFinally {
public:
    explicit TFinally(Work work) : work_(std::move(work)) {}
    ~TFinally() { work_(); }
    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

private:
    Work work_;
};

} // namespace

// While a drive is read, nothing else may change the tree: commands that
// would are disabled, and the view takes no input. A close asked for during
// the read is carried out once it has ended.
class TDiskspanMain::TReadScope {
public:
    explicit TReadScope(TDiskspanMain& window)
        : window_(window), viewHadFocus_(window.Rootline1->hasFocus()) {
        window_.ReadInProgress = true;
        window_.SetReadCommandsEnabled(false);
    }
    ~TReadScope() {
        window_.ReadInProgress = false;
        window_.SetReadCommandsEnabled(true);
        if (viewHadFocus_)
            window_.Rootline1->setFocus();
        if (window_.DrivesChangedDuringRead) {
            window_.DrivesChangedDuringRead = false;
            QMetaObject::invokeMethod(&window_, &TDiskspanMain::UpdateDriveBar,
                                      Qt::QueuedConnection);
        }
        if (window_.CloseAfterRead) {
            window_.CloseAfterRead = false;
            QMetaObject::invokeMethod(&window_, &QWidget::close, Qt::QueuedConnection);
        }
    }
    TReadScope(const TReadScope&) = delete;
    TReadScope& operator=(const TReadScope&) = delete;

private:
    TDiskspanMain& window_;
    bool viewHadFocus_;
};

void TDiskspanMain::SetReadCommandsEnabled(bool enabled) {
    for (QAction* command : {ReadFolder1, OpenSavedRead1, ShowAllocatedSizeMnu, ShowFileSizeMnu,
                             OrderBySize1, Setcolors1, AboutRootline1})
        command->setEnabled(enabled);
    for (QToolButton* button : {ColorBtn, ToggleShowSize})
        button->setEnabled(enabled);
    Rootline1->setEnabled(enabled);
    UpdateFolderCommands();
}

int TDiskspanMain::DriveBarRange() const {
    return DriveBar->width();
}

void TDiskspanMain::BuildDriveBar() {
    NextLeft = 5;
    BarDrives = DriveTable::Current();
    for (int drive = 0; drive <= 25; ++drive) {
        const int type = DriveType(drive);
        if (type != kNoDrive)
            AddDriveButton(char('a' + drive), type);
    }
    FormResize();
}

void TDiskspanMain::MountTableChanged() {
    if (DriveTable::RenewCurrent())
        UpdateDriveBar();
}

void TDiskspanMain::UpdateDriveBar() {
    // A read holds its drive's letter and button; the bar follows once it ended.
    if (ReadInProgress) {
        DrivesChangedDuringRead = true;
        return;
    }
    const DriveTable& table = DriveTable::Current();
    std::erase_if(Drives, [&](TDriveButton* button) {
        const DriveInfo* now = table.FindLetter(button->DriveLetter());
        const DriveInfo* shown = BarDrives.FindLetter(button->DriveLetter());
        if (now != nullptr && shown != nullptr && SameDrive(*now, *shown))
            return false;
        // Later: this may be the button whose click is being handled.
        button->hide();
        button->deleteLater();
        return true;
    });
    for (const DriveInfo& drive : table.Drives()) {
        if (DriveButtonOf(drive.letter) == nullptr)
            AddDriveButton(drive.letter, drive.type);
    }
    BarDrives = table;
    LayOutDriveButtons();
    CheckShownDrive();
}

void TDiskspanMain::LayOutDriveButtons() {
    std::sort(Drives.begin(), Drives.end(),
              [](TDriveButton* a, TDriveButton* b) { return a->DriveLetter() < b->DriveLetter(); });
    NextLeft = 5;
    int right = 0;
    for (TDriveButton* button : Drives) {
        button->move(NextLeft, (kDriveBarHeight - button->height()) / 2);
        right = button->x() + button->width();
        NextLeft = std::int16_t(right + 3);
    }
    DriveBar->resize(right, kDriveBarHeight);
    FormResize();
}

void TDiskspanMain::CheckShownDrive() {
    if (Shown.Kind != TShownRead::Folder || Shown.DriveGone)
        return;
    const char letter = Shown.Drive.letter;
    const DriveInfo* now = DriveTable::Current().FindLetter(letter);
    if (now != nullptr && SameDrive(*now, Shown.Drive))
        return;
    // The tree stays until the next read; what acts on the disk cannot.
    Shown.DriveGone = true;
    if (TDriveButton* button = DriveButtonOf(letter))
        button->SetBorder(false);
    StatBar->setText(QStringLiteral("%1: the drive is gone").arg(QChar(letter)));
    StatBar->adjustSize();
    UpdateFolderCommands();
    FollowLiveTree();
}

void TDiskspanMain::AddDriveButton(char letter, int kind) {
    auto* button = new TDriveButton(DriveBar);
    Drives.push_back(button);
    button->move(NextLeft, button->y());
    DriveBar->resize(button->x() + button->width(), kDriveBarHeight);
    NextLeft = std::int16_t(NextLeft + button->width() + 3);
    button->move(button->x(), (kDriveBarHeight - button->height()) / 2);
    button->SetDriveLetter(letter);
    button->SetDriveType(ButtonKind(kind));
    if (const DriveInfo* drive = DriveTable::Current().FindLetter(letter))
        button->SetMountPoint(QString::fromStdString(drive->mountPoint));
    button->OnClick = [this](TDriveButton& sender) { DriveButtonClick(sender); };
    button->show();
}

bool TDiskspanMain::DriveReady(char letter) {
    letter = LowerCase(letter);
    const bool previous = SetCriticalErrorMode(true);
    const bool ready = FreeSpace(SpaceQueryNumber(letter)) != -1;
    if (!ready)
        MessageBox("Disk drive not ready. Unable to read disk.", "Error", TMessageButtons::Abort,
                   TMessageIcon::Error);
    SetCriticalErrorMode(previous);
    return ready;
}

void TDiskspanMain::ClearDriveBorders() {
    for (TDriveButton* button : DriveBar->findChildren<TDriveButton*>())
        button->SetBorder(false);
}

void TDiskspanMain::ShowDriveSpace(char letter) {
    const int drive = SpaceQueryNumber(letter);
    const std::string text = std::string(1, letter) + ": " + StatusSizeText(FreeSpace(drive)) +
                             " free, " + StatusSizeText(TotalSize(drive)) + " total";
    StatBar->setText(QString::fromStdString(text));
    StatBar->adjustSize();
}

void TDiskspanMain::ShowBuildingDlg() {
    if (BuildingDlg == nullptr)
        return;
    BuildingDlg->SetProgressText(QString());
    BuildingDlg->show();
    BuildingDlg->raise();
    BuildingDlg->activateWindow();
    BuildingDlg->repaint();
}

void TDiskspanMain::DriveButtonClick(TDriveButton& sender) {
    ReadDirectory(sender.DriveLetter(), std::string(1, sender.DriveLetter()) + ":\\");
}

TDriveButton* TDiskspanMain::DriveButtonOf(char letter) const {
    for (TDriveButton* button : Drives) {
        if (button->DriveLetter() == letter)
            return button;
    }
    return nullptr;
}

std::int16_t TDiskspanMain::ReadBehindDialog(const std::function<std::int16_t()>& read) {
    // The dialog took the activation; the main window takes it back.
    const TFinally hideDialog([this] {
        if (BuildingDlg != nullptr && BuildingDlg->isVisible()) {
            BuildingDlg->hide();
            activateWindow();
        }
    });
    ShowBuildingDlg();
    const TReadScope reading(*this);
    return read();
}

void TDiskspanMain::ReadDirectory(char letter, const std::string& programPath, TReadPlace place) {
    // The read pumps messages, so a click can arrive while it runs.
    if (ReadInProgress)
        return;
    if (!DriveReady(letter))
        return;
    if (place == TReadPlace::InPlace) {
        ClearDriveBorders();
        // Another read takes the place of the compared one.
        EndComparison();
    }
    // The caption that the read reports is the new read's.
    const DriveInfo* drive = DriveTable::Current().FindLetter(letter);
    const TShownRead previous = std::exchange(Shown, {TShownRead::Folder,
                                                      programPath,
                                                      ProgramPathToLinux(programPath).value_or("/"),
                                                      {},
                                                      drive != nullptr ? *drive : DriveInfo{}});
    std::int16_t result;
    try {
        result = ReadBehindDialog([&] { return Rootline1->ReadDirectories(programPath, place); });
    } catch (...) {
        // A read that failed emptied the view; what was shown is gone.
        Shown = Rootline1->Tree().TopNode() == nullptr ? TShownRead() : previous;
        if (Shown.Kind == TShownRead::None)
            EndComparison();
        UpdateFolderCommands();
        throw;
    }
    if (result == -1) {
        // A cancel emptied the view, unless the read went beside the tree
        // shown; a path not found left the tree shown.
        Shown = Rootline1->Tree().TopNode() == nullptr ? TShownRead() : previous;
        if (Shown.Kind == TShownRead::None)
            EndComparison();
        ShowUnreadableCount();
        UpdateFolderCommands();
        Abort();
    }
    SelectSizeMode(smFileSize);
    ShowDriveSpace(letter);
    ShowUnreadableCount();
    ClearDriveBorders();
    FollowLiveTree();
    // Read again: the comparison goes on with the new tree.
    if (Compare) {
        Compare->FollowTree();
        ShowComparisonStatus();
    }
    if (TDriveButton* button = DriveButtonOf(letter))
        button->SetBorder(true);
    // The keys work at once.
    Rootline1->setFocus();
    UpdateFolderCommands();
}
