// The main window's handlers: first showing, the size mode, the caption, the
// dialogs and closing.

#include "window/MainWindow.h"

#include "dialogs/AboutBox.h"
#include "dialogs/ReadProgressText.h"
#include "dialogs/ReadingDialog.h"
#include "formats/ColorFile.h"
#include "platform/HelpViewer.h"
#include "platform/ui/Application.h"
#include "tree/SizeText.h"
#include "window/Comparison.h"
#include "window/ViewOptions.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>

namespace {

// The caption is one line: a control character in a name would break it.
QString CaptionText(const std::string& path) {
    QString text = QString::fromStdString(path);
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace

void TDiskspanMain::SetDialogs(QDialog* setColorDlg, TAboutBox* aboutBox,
                               TBuildingDlg* buildingDlg) {
    SetColorDlg = setColorDlg;
    AboutBox = aboutBox;
    BuildingDlg = buildingDlg;
    BuildingDlg->OnCancel = [this] { Rootline1->CancelRead(); };
    // From the counts the read keeps anyway, a few times a second.
    Rootline1->OnReadProgress = [this,
                                 pace = TProgressPace()](const TReadProgress& progress) mutable {
        if (pace.Due(TProgressPace::TClock::now()))
            BuildingDlg->SetProgressText(QString::fromStdString(ReadProgressText(progress)));
    };
}

void TDiskspanMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!FirstShow)
        return;
    FirstShow = false;
    CallGuarded(
        [this] {
            FormShow();
            return true;
        },
        false);
    // Once the window is up: a folder that cannot be read is shown in the
    // error box, and the program goes on without it.
    if (const std::optional<std::string>& folder = StartCommandLine.StartFolder) {
        QMetaObject::invokeMethod(
            this,
            [this, path = QFile::decodeName(QByteArray::fromStdString(*folder))] {
                CallGuarded(
                    [&] {
                        // A file is a saved read or an export of another tool.
                        if (QFileInfo(path).exists() && !QFileInfo(path).isDir())
                            OpenSavedRead(path);
                        else
                            ReadFolder(path);
                        return true;
                    },
                    false);
            },
            Qt::QueuedConnection);
    }
}

void TDiskspanMain::FormShow() {
    // A damaged colour file is shown, but must not leave the window without
    // its drives.
    try {
        TViewColorsOf<TRootline> colors(*Rootline1);
        LoadColorFile(colors);
    } catch (...) {
        ShowException(std::current_exception());
    }
    SelectOrder(StartCommandLine.OrderBySize.value_or(LoadViewOptions().OrderBySize));
    BuildDriveBar();
    PlaceWindow();
}

void TDiskspanMain::Exit1Click() {
    close();
}

void TDiskspanMain::closeEvent(QCloseEvent* event) {
    // A read on the stack below this handler must end before the window
    // goes: stop it, and close when it has returned.
    if (ReadInProgress) {
        CloseAfterRead = true;
        // The dialog's Cancel stops whichever read runs.
        if (BuildingDlg != nullptr && BuildingDlg->OnCancel)
            BuildingDlg->OnCancel();
        else
            Rootline1->CancelRead();
        event->ignore();
        return;
    }
    FormClose();
    QWidget::closeEvent(event);
}

void TDiskspanMain::FormClose() {
    THelpViewer::Instance().Quit();
}

void TDiskspanMain::Contents1Click() {
    THelpViewer::Instance().ShowContents();
}

void TDiskspanMain::AboutRootline1Click() {
    if (AboutBox != nullptr && !ReadInProgress)
        AboutBox->exec();
}

void TDiskspanMain::DoSetColors() {
    if (SetColorDlg != nullptr && !ReadInProgress)
        SetColorDlg->exec();
}

void TDiskspanMain::ShowAllocatedSizeMnuClick() {
    SelectSizeMode(smAllocatedSize);
}

void TDiskspanMain::ShowFileSizeMnuClick() {
    SelectSizeMode(smFileSize);
}

void TDiskspanMain::ToggleShowSizeClick() {
    SelectSizeMode(Rootline1->SizeMode() == smFileSize ? smAllocatedSize : smFileSize);
}

void TDiskspanMain::OrderBySize1Click() {
    const bool bySize = OrderBySize1->isChecked();
    SelectOrder(bySize);
    SaveViewOptions({bySize});
}

void TDiskspanMain::SelectOrder(bool bySize) {
    if (ReadInProgress)
        return;
    OrderBySizeChosen = bySize;
    Rootline1->SetChildOrder(bySize ? TChildOrder::Size : TChildOrder::Name);
    OrderBySize1->setChecked(bySize);
    OrderByChange1->setChecked(false);
}

void TDiskspanMain::OrderByChange1Click() {
    if (ReadInProgress || !Compare || !OrderByChange1->isChecked()) {
        SelectOrder(OrderBySizeChosen);
        return;
    }
    Rootline1->SetChildOrder(TChildOrder::Change);
    OrderBySize1->setChecked(false);
}

void TDiskspanMain::SelectSizeMode(TSizeMode mode) {
    // The menu and the tool button are disabled during a read; this also
    // keeps their shortcuts and any other caller from rescaling a tree that
    // is being built.
    if (ReadInProgress)
        return;
    Rootline1->SetSizeMode(mode);
    ShowAllocatedSizeMnu->setChecked(mode == smAllocatedSize);
    ShowFileSizeMnu->setChecked(mode == smFileSize);
    SizeStateLabel->setText(SizeModeCaptions[mode]);
    SizeStateLabel->adjustSize();
    ToggleShowSize->setChecked(mode == smAllocatedSize);
    ShowComparisonStatus();
}

void TDiskspanMain::Rootline1PathChange(QWidget&, const std::string& aPath) {
    // A saved read names its file, then the top row as the machine that read
    // it names it.
    std::string path = aPath;
    if (Shown.Kind == TShownRead::SavedFile && Rootline1->Tree().TopNode() != nullptr)
        path = QFileInfo(Shown.FileName).fileName().toStdString() + ": " +
               LinuxPathOf(*Rootline1->Tree().TopNode());
    setWindowTitle(QStringLiteral("Rootline - ") + CaptionText(FirstCharacters(path, 79)));
}
