#pragma once

#include "controls/DriveButton.h"
#include "platform/Drives.h"
#include "tree/SizeMode.h"
#include "tree/view/Rootline.h"
#include "window/CommandLine.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QDialog;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QToolButton;
class TAboutBox;
class TBuildingDlg;
class TComparison;
class TLargestFilesWindow;
class TLiveTotals;

// The size mode's name in the status bar, by mode.
inline const std::array<QString, 2> SizeModeCaptions = {QStringLiteral("Allocated size"),
                                                        QStringLiteral("File size")};

// What the view shows, for the commands that act on it: the Linux path of the
// directory that was read (a drive's mount point or a folder), or a saved
// read opened from a file, whose top line names the directory.
struct TShownRead {
    enum TKind { None, Folder, SavedFile };
    TKind Kind = None;
    // Folder: the read's path in the program's form ("c:\home\me").
    std::string ProgramPath;
    // The Linux path of the read directory: Folder, the folder; SavedFile,
    // the name its top line gives (a path on the machine that read it).
    std::string TopPath;
    // SavedFile: the file it was opened from.
    QString FileName;
    // Folder: the drive it was read from, as the drive table had it then, and
    // whether that drive has been unmounted since.
    DriveInfo Drive;
    bool DriveGone = false;
};

// The program's main window: the tool strip with the drive bar and three tool
// buttons, the outline view Rootline1 and a two-field status bar. A click on a
// drive button reads that drive behind the reading dialog; File / Read folder,
// a folder dropped on the window and the command line read any folder the same
// way. The Folder menu acts on the selected row.
class TDiskspanMain : public QWidget {
    Q_OBJECT

public:
    explicit TDiskspanMain(QWidget* parent = nullptr);
    ~TDiskspanMain() override;

    // The dialogs it opens, created right after it and owned by it.
    void SetDialogs(QDialog* setColorDlg, TAboutBox* aboutBox, TBuildingDlg* buildingDlg);

    // What the program was started with; set before the window is shown.
    void SetCommandLine(const TCommandLine& commandLine) { StartCommandLine = commandLine; }
    const TCommandLine& CommandLine() const { return StartCommandLine; }

    // Handlers (MainWindow.cpp).
    void FormShow();
    void Exit1Click();
    void FormClose();
    void Contents1Click();
    void AboutRootline1Click();
    void DoSetColors();
    void ShowAllocatedSizeMnuClick();
    void ShowFileSizeMnuClick();
    void ToggleShowSizeClick();
    void Rootline1PathChange(QWidget& sender, const std::string& aPath);
    void SelectSizeMode(TSizeMode mode);
    // Options / Order by size: every folder's subfolders largest first, or
    // in name order; kept between runs (ViewOptions.h) when the user chose it.
    void OrderBySize1Click();
    void SelectOrder(bool bySize);
    // Options / Order by change: largest growth first while a comparison is
    // shown; never kept, and off again when the comparison ends.
    void OrderByChange1Click();

    // Lays out the tool strip for the window's width (MainLayout.cpp).
    void FormResize();
    // Sizes and places the window's frame on its own screen, inside the
    // screen's available area, and again once the window manager has framed
    // it (MainLayout.cpp).
    void PlaceWindow();
    // The same for a screen of the given size, at once, with the frame as it
    // is known now.
    void PlaceWindow(int screenWidth, int screenHeight);

    // The drive bar (DriveBar.cpp).
    void BuildDriveBar();
    void AddDriveButton(char letter, int kind);
    void DriveButtonClick(TDriveButton& sender);
    bool DriveReady(char letter);
    void ClearDriveBorders();
    void ShowDriveSpace(char letter);
    const std::vector<TDriveButton*>& DriveButtons() const { return Drives; }
    TDriveButton* DriveButtonOf(char letter) const;
    // How far ScrollBox1 scrolls: the right edge of its last drive button.
    int DriveBarRange() const;
    // After a drive was mounted or unmounted: the drive table read again and
    // the drive bar made to match it.
    void MountTableChanged();
    // The drive bar made to match the drive table, once no read is running: a
    // button for each drive in the order of their letters, and none for a
    // drive that is gone. A shown read whose drive is gone stays, and the
    // status bar says so.
    void UpdateDriveBar();

    // True from the start of a drive's read to its end.
    bool ReadRunning() const { return ReadInProgress; }

    // Reading any folder (FolderRead.cpp): the folder chooser, a Linux path
    // (from the command line or a drop) read as its drive is read, and the
    // read of a directory of a drive behind the reading dialog (beside the
    // tree shown for Read again). A path that is no folder raises EFolderError.
    void ReadFolder1Click();
    void ReadFolder(const QString& linuxPath);
    void ReadDirectory(char letter, const std::string& programPath,
                       TReadPlace place = TReadPlace::InPlace);
    const TShownRead& ShownRead() const { return Shown; }

    // Saved reads (SavedRead.cpp): the shown read written in rootline-scan's
    // --bytes form, and such a file shown as a read. A file that cannot be
    // taken raises ESavedReadError or EInOutError and changes nothing.
    void SaveRead1Click();
    void OpenSavedRead1Click();
    void SaveRead(const QString& fileName);
    void OpenSavedRead(const QString& fileName);
    // File / Compare with saved read (CompareRead.cpp): every row shows its
    // change since a saved read of the same folder, until File / Stop
    // comparing, or a read of something else. A saved read of another folder
    // is compared only when the user agrees to match the top rows.
    void CompareWithSavedRead1Click();
    void CompareWithSavedRead(const QString& fileName);
    void StopComparing1Click();
    // The comparison shown; none when nothing is compared.
    const TComparison* Comparison() const { return Compare.get(); }
    // An ncdu export (plain, gzip or zstd) shown the same way, read behind
    // the reading dialog (NcduOpen.cpp); true when the file is one.
    static bool IsNcduExport(const QString& fileName);
    void OpenNcduExport(const QString& fileName);
    // Several exports, each a part of one tree, joined as rootline-scan
    // --merge joins them; parts that overlap raise EMergeError.
    void OpenNcduExports(const QStringList& fileNames);

    // The Folder menu (FolderMenu.cpp): built in one place, and its items
    // enabled where they apply to the selected row.
    void UpdateFolderCommands();
    void PopUpFolderMenu();
    void OpenInFileManager1Click();
    void CopyPath1Click();
    void ZoomIn1Click();
    void ZoomOut1Click();
    // The Linux path of the selected row's directory; empty when none is shown.
    std::string SelectedLinuxPath();

    // Reading again (ReadAgain.cpp): the last read as it was made, and the
    // selected row's directory alone, in place, where a Cancel leaves the
    // tree as it was.
    void ReadAgain1Click();
    void ReadFolderAgain1Click();
    // Moves the selected row's directory to the trash once the user agreed
    // (MoveToTrash.cpp).
    void MoveToTrash1Click();
    // The same for the current file of the largest-files window; the folder
    // that held it is listed again, and the totals above it follow.
    void MoveLargestFileToTrash();
    // The largest files below the selected row's directory, read again for
    // them behind the reading dialog, in a window of their own
    // (LargestFiles.cpp). A Cancel leaves everything as it was.
    void LargestFiles1Click();
    // That window; null until it is first opened.
    TLargestFilesWindow* LargestFilesWnd = nullptr;
    // Live updates (LiveView.cpp): after a read of a drive or a folder the
    // outline follows the changes on the disk, unless Options / Live updates
    // is off; a saved read is never live.
    void LiveUpdates1Click();
    void FollowLiveTree();
    TLiveTotals& LiveTotals() { return *Live; }
    // The tooltip text of the row at a point of the view; empty where none is.
    std::string RowToolTipAt(int x, int y);
    // The Linux path of a directory of the shown tree.
    std::string LinuxPathOf(const TOutlineNode& node) const;

    // Components, owned by the window.
    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* ReadFolder1;
    QAction* ReadAgain1;
    QAction* OpenSavedRead1;
    QAction* SaveRead1;
    QAction* CompareWithSavedRead1;
    QAction* StopComparing1;
    QAction* Exit1;
    QMenu* Options1;
    QAction* ShowAllocatedSizeMnu;
    QAction* ShowFileSizeMnu;
    QAction* OrderBySize1;
    QAction* OrderByChange1;
    QAction* N3;
    QAction* Setcolors1;
    QAction* LiveUpdates1;
    QMenu* Folder1;
    QAction* OpenInFileManager1;
    QAction* CopyPath1;
    QAction* ReadFolderAgain1;
    QAction* MoveToTrash1;
    QAction* LargestFiles1;
    QAction* ZoomIn1;
    QAction* ZoomOut1;
    // The Menu key and Shift+F10: the Folder menu at the selected row.
    QAction* FolderMenuKey;
    QMenu* Help1;
    QAction* Contents1;
    QAction* N2;
    QAction* AboutRootline1;

    QWidget* ButtonPanel;
    QScrollArea* ScrollBox1;
    QToolButton* ColorBtn;
    QToolButton* ToggleShowSize;
    QToolButton* ExitButton;
    QFrame* Panel1;
    QFrame* Bevel1;
    QWidget* Panel2;
    QWidget* Panel4;
    TRootline* Rootline1;
    QFrame* Panel3;
    QLabel* StatBar;
    QFrame* Bevel2;
    QLabel* SizeStateLabel;
    // A field of its own after the two above, made at the first read that
    // met folders it could not read.
    QFrame* Bevel3 = nullptr;
    QLabel* UnreadableLabel = nullptr;
    // Whether the outline is live, at the right end of the status bar.
    QLabel* LiveLabel = nullptr;

    QDialog* SetColorDlg = nullptr;
    TAboutBox* AboutBox = nullptr;
    TBuildingDlg* BuildingDlg = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class TReadScope;

    void ReadStoredLayout();
    void CreateMenus();
    void CreateFolderMenu();
    void CreateToolStrip();
    void CreateStatusBar();
    QToolButton* CreateToolButton(const char* name, const char* glyph, int glyphSize,
                                  const QString& tip);
    // Lays out the panels from top to bottom, as the window is now.
    void AlignPanels();
    // After every change of the window's size: the panels, the tool strip and
    // the width to which the view scales its bars.
    void SizeChanged();
    void ShowBuildingDlg();
    // Places the drive buttons side by side in the order of their letters.
    void LayOutDriveButtons();
    // Tells in the status bar, once, that the shown read's drive is gone.
    void CheckShownDrive();
    void SetReadCommandsEnabled(bool enabled);
    // Runs a read behind the reading dialog, with the read commands off.
    std::int16_t ReadBehindDialog(const std::function<std::int16_t()>& read);
    // After a read: how many folders could not be read, in the status bar.
    void ShowUnreadableCount();
    // Lists again the folder that held the file at `names` below `readTop`,
    // when that read is shown.
    void RelistFolderOf(const std::string& readTop, const std::vector<std::string>& names);
    void CreateUnreadableField();

    // The comparison ends: its rows go, the order by change with it.
    void EndComparison();
    void ShowComparisonStatus();
    void UpdateComparisonCommands();

    void CreateLiveTotals();
    void ShowLiveStatus(const QString& text);
    void CreateLiveField();
    void PlaceLiveField();

    TCommandLine StartCommandLine;
    std::unique_ptr<TLiveTotals> Live;
    std::unique_ptr<TComparison> Compare;
    // Order by size as the user last chose it, taken again after Order by change.
    bool OrderBySizeChosen = false;
    QWidget* DriveBar; // inside ScrollBox1, as wide as its scroll range
    std::vector<TDriveButton*> Drives;
    std::int16_t NextLeft = 5;
    // The drives the drive bar shows.
    DriveTable BarDrives;
    // The drive table changed while a read was running.
    bool DrivesChangedDuringRead = false;
    bool FirstShow = true;
    bool ReadInProgress = false;
    TShownRead Shown;
    // The local path that the drag over the window offers.
    std::optional<QString> DraggedFolder;
    bool CloseAfterRead = false;
};
