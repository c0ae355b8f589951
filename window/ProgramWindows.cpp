/*
 * Builds the main window first, because the dialogs take it as their parent and the color dialog
 * works on its outline view.
 */
#include "window/ProgramWindows.h"

#include "dialogs/AboutBox.h"
#include "dialogs/ReadingDialog.h"
#include "dialogs/SetColorsDialog.h"
#include "window/MainWindow.h"

// These members are defaulted here, where TDiskspanMain is a complete type: the unique_ptr needs
// that to delete the window, and the header only declares the class.
TProgramWindows::TProgramWindows() = default;
TProgramWindows::~TProgramWindows() = default;
TProgramWindows::TProgramWindows(TProgramWindows&&) noexcept = default;
TProgramWindows& TProgramWindows::operator=(TProgramWindows&&) noexcept = default;

TProgramWindows CreateProgramWindows(const TCommandLine& commandLine) {
    TProgramWindows windows;
    windows.DiskspanMain = std::make_unique<TDiskspanMain>();
    TDiskspanMain* main = windows.DiskspanMain.get();
    main->SetCommandLine(commandLine);
    windows.SetColorDlg = new TSetColorDlg(main);
    windows.SetColorDlg->SetView(std::make_unique<TViewColorsOf<TRootline>>(*main->Rootline1));
    windows.AboutBox = new TAboutBox(main);
    windows.BuildingDlg = new TBuildingDlg(main);
    main->SetDialogs(windows.SetColorDlg, windows.AboutBox, windows.BuildingDlg);
    return windows;
}
