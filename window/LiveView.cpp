// The main window's side of the live outline: when it is on, what shows it,
// and the menu item that turns it off and on.
#include "window/Comparison.h"
#include "window/LiveTotals.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QLabel>

TDiskspanMain::~TDiskspanMain() = default;

void TDiskspanMain::CreateLiveTotals() {
    Live = std::make_unique<TLiveTotals>(
        *Rootline1, [this](const TOutlineNode& node) { return LinuxPathOf(node); },
        [this](const QString& text) { ShowLiveStatus(text); });
}

void TDiskspanMain::FollowLiveTree() {
    if (Shown.Kind == TShownRead::SavedFile) {
        Live->Stop(QStringLiteral("Saved read: not live"));
    } else if (Shown.Kind == TShownRead::None || Rootline1->Tree().TopNode() == nullptr) {
        Live->Stop(QString());
        ShowLiveStatus(QString());
    } else if (Shown.DriveGone) {
        Live->Stop(QStringLiteral("Drive gone: not live"));
    } else if (!LiveUpdates1->isChecked()) {
        Live->Stop(QStringLiteral("Live updates are off"));
    } else {
        Live->Start();
    }
}

void TDiskspanMain::LiveUpdates1Click() {
    FollowLiveTree();
}

void TDiskspanMain::ShowLiveStatus(const QString& text) {
    // Made at the first word it has, so that the status bar starts as it always has.
    if (!LiveLabel) {
        if (text.isEmpty())
            return;
        CreateLiveField();
    }
    LiveLabel->setText(text);
    LiveLabel->adjustSize();
    PlaceLiveField();
}
