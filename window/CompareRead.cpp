// File / Compare with saved read and File / Stop comparing: the shown read
// against a saved read of the same folder (Comparison.h).

#include "formats/SavedReadFile.h"
#include "platform/ui/Application.h"
#include "tree/SizeText.h"
#include "tree/compare/FolderChanges.h"
#include "window/Comparison.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

namespace {

std::string OtherFolderQuestion(const std::string& fileName, const std::string& savedTop,
                                const std::string& shownTop) {
    return "The saved read " + fileName + " is of the folder " + savedTop + ", not of " + shownTop +
           ".\n\nFolders are compared by their paths below the top row. Compare them "
           "anyway, taking the two top rows for the same folder?";
}

} // namespace

void TDiskspanMain::CompareWithSavedRead1Click() {
    // Brings the enabled state up to date before it is asked. It also covers a busy directory
    // read, which CompareWithSavedRead does not check itself.
    UpdateComparisonCommands();
    if (!CompareWithSavedRead1->isEnabled())
        return;
    const QString fileName = QFileDialog::getOpenFileName(
        this, QStringLiteral("Compare with saved read"), QDir::homePath(),
        QStringLiteral("Saved reads (*.txt);;All files (*)"));
    if (!fileName.isEmpty())
        CompareWithSavedRead(fileName);
}

void TDiskspanMain::CompareWithSavedRead(const QString& fileName) {
    // Checked here as well, because the state may have changed while the file dialog was open.
    if (ReadInProgress || Shown.Kind == TShownRead::None || Rootline1->Tree().ReadNode() == nullptr)
        return;
    // Read whole before anything changes, so that a damaged file leaves all as it was.
    auto saved = std::make_unique<TOutlineTree>();
    const std::string file = QFile::encodeName(fileName).toStdString();
    const std::string savedTop = ReadSavedReadFileInto(file, *saved);
    const std::string name = QFileInfo(fileName).fileName().toStdString();
    // The question comes up only when the two tops differ. Any answer but Yes drops the tree just
    // read and leaves a running comparison as it was.
    if (!SameReadTop(savedTop, Shown.TopPath) &&
        MessageBox(OtherFolderQuestion(name, savedTop, Shown.TopPath), "Compare with saved read",
                   TMessageButtons::YesNo, TMessageIcon::Warning) != mrYes)
        return;
    // The old comparison has to be gone before the new one is built. Plain assignment would
    // destroy it afterwards, and its destructor would clear the view's callbacks that the new one
    // had just set.
    EndComparison();
    Compare = std::make_unique<TComparison>(*Rootline1, std::move(saved), name);
    Compare->OnChanged = [this] { ShowComparisonStatus(); };
    // The constructor found the changes before OnChanged was set, so the first status text is
    // asked for by hand.
    ShowComparisonStatus();
    UpdateComparisonCommands();
    UpdateFolderCommands();
}

void TDiskspanMain::StopComparing1Click() {
    if (ReadInProgress || !Compare)
        return;
    EndComparison();
    // What the status bar said before.
    if (Shown.Kind == TShownRead::Folder && !Shown.DriveGone)
        ShowDriveSpace(Shown.ProgramPath[0]);
    else if (Shown.Kind == TShownRead::SavedFile)
        StatBar->setText(QStringLiteral("Saved read: ") + QFileInfo(Shown.FileName).fileName());
    StatBar->adjustSize();
    UpdateFolderCommands();
}

void TDiskspanMain::EndComparison() {
    if (!Compare)
        return;
    // Read before UpdateComparisonCommands runs, which unchecks this item once there is no
    // comparison.
    const bool byChange = OrderByChange1->isChecked();
    // This takes the change key from the view, so a view ordered by change has to go back to the
    // order by size or name, as OrderBySizeChosen tells.
    Compare.reset();
    if (byChange)
        SelectOrder(OrderBySizeChosen);
    UpdateComparisonCommands();
}

void TDiskspanMain::ShowComparisonStatus() {
    if (!Compare)
        return;
    StatBar->setText(
        QString::fromStdString("Since " + Compare->SavedName() + ": " +
                               SignedStatusSizeText(Compare->ReadChange(Rootline1->SizeMode()))));
    StatBar->adjustSize();
}

void TDiskspanMain::UpdateComparisonCommands() {
    // Starting and stopping add or remove gone rows in the tree, so they also wait for the
    // directory read to be idle. The order by change waits only for ReadInProgress to end.
    const bool idle = !ReadInProgress && !Rootline1->DirectoryRead().Busy();
    CompareWithSavedRead1->setEnabled(idle && Shown.Kind != TShownRead::None);
    StopComparing1->setEnabled(idle && Compare != nullptr);
    OrderByChange1->setEnabled(!ReadInProgress && Compare != nullptr);
    if (!Compare)
        OrderByChange1->setChecked(false);
}
