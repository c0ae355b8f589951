#include "app/ProgramWindows.h"

#include "app/Main.h"
#include "dialogs/Aboutbx.h"
#include "dialogs/Bldwait.h"

TProgramWindows::TProgramWindows() = default;
TProgramWindows::~TProgramWindows() = default;
TProgramWindows::TProgramWindows(TProgramWindows&&) noexcept = default;
TProgramWindows& TProgramWindows::operator=(TProgramWindows&&) noexcept = default;

TProgramWindows CreateProgramWindows() {
    TProgramWindows windows;
    windows.DiskspanMain = std::make_unique<TDiskspanMain>();
    TDiskspanMain* main = windows.DiskspanMain.get();
    windows.SetColorDlg = new QDialog(main);
    windows.SetColorDlg->setObjectName(QStringLiteral("SetColorDlg"));
    windows.SetColorDlg->setWindowTitle(QStringLiteral("Set Colors"));
    windows.AboutBox = new TAboutBox(main);
    windows.BuildingDlg = new TBuildingDlg(main);
    main->SetDialogs(windows.SetColorDlg, windows.AboutBox, windows.BuildingDlg);
    return windows;
}
