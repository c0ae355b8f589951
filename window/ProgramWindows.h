#pragma once

#include "window/CommandLine.h"

#include <QDialog>
#include <memory>

class TAboutBox;
class TBuildingDlg;
class TDiskspanMain;
class TSetColorDlg;

// The program's four windows, made once at start and kept until it ends. The
// main window owns the three dialogs, which stay above it.
struct TProgramWindows {
    std::unique_ptr<TDiskspanMain> DiskspanMain;
    TSetColorDlg* SetColorDlg = nullptr;
    TAboutBox* AboutBox = nullptr;
    TBuildingDlg* BuildingDlg = nullptr;

    TProgramWindows();
    ~TProgramWindows();
    TProgramWindows(TProgramWindows&&) noexcept;
    TProgramWindows& operator=(TProgramWindows&&) noexcept;
};

// Creates them in their order: the main window, the Set Colors dialog, the
// About box and the reading dialog. The main window keeps the command line.
TProgramWindows CreateProgramWindows(const TCommandLine& commandLine = {});
