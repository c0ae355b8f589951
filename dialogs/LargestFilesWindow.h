#pragma once

#include "tree/SizeMode.h"
#include "tree/read/LargestFiles.h"

#include <QDialog>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QTreeWidget;

// The folder whose files are listed: its Linux path, and how the read that
// showed it reaches it (its top folder and the names from there down).
struct TListedFolder {
    std::string Path;
    std::string ReadTop;
    std::vector<std::string> Names;
};

// The largest files below a folder, largest first: the size as the outline
// shows it in the size mode they were ranked in, both sizes in bytes, the
// path below the folder and the last change. A row's tooltip gives its full
// name and path. The commands act on the current row: Open containing folder,
// Copy path, Open (with the desktop's program for the file) and Move to
// Trash, which the window's owner carries out (MoveToTrashAction).
class TLargestFilesWindow : public QDialog {
    Q_OBJECT

public:
    explicit TLargestFilesWindow(QWidget* parent = nullptr);

    // Shows `files` of `folder`, replacing what was shown; the first row is current.
    void ShowFiles(const TListedFolder& folder, const std::vector<TLargeFile>& files,
                   TSizeMode mode);
    const TListedFolder& Folder() const { return folder_; }

    // The Linux path of the current row's file; empty when there is none.
    std::string CurrentPath() const;
    // The current row's file; null when there is none.
    const TLargeFile* CurrentFile() const;
    // Takes the row of the file at `path` (below the folder) out, after it
    // went to the trash; the row below becomes current.
    void RemoveFile(const std::string& path);

    void OpenContainingFolder();
    void CopyPath();
    void OpenFile();

    QTreeWidget* List;
    QLabel* Heading;
    QAction* OpenFolderAction;
    QAction* CopyPathAction;
    QAction* OpenFileAction;
    QAction* MoveToTrashAction;

private:
    void UpdateActions();
    void ShowHeading();

    TListedFolder folder_;
    std::vector<TLargeFile> files_;
    TSizeMode mode_ = smAllocatedSize;
};
