#pragma once

#include "tree/SizeMode.h"
#include "tree/read/LargestFiles.h"

#include <QDialog>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QTreeWidget;

// The largest files below a folder, largest first: the size as the outline
// shows it in the size mode they were ranked in, both sizes in bytes, the
// path below the folder and the last change. A row's tooltip gives its full
// name and path. The commands act on the current row: Open containing folder,
// Copy path and Open (with the desktop's program for the file).
class TLargestFilesWindow : public QDialog {
    Q_OBJECT

public:
    explicit TLargestFilesWindow(QWidget* parent = nullptr);

    // Shows `files` of the folder at the Linux path `folder`, replacing what
    // was shown; the first row is current.
    void ShowFiles(const std::string& folder, const std::vector<TLargeFile>& files, TSizeMode mode);

    // The Linux path of the current row's file; empty when there is none.
    std::string CurrentPath() const;

    void OpenContainingFolder();
    void CopyPath();
    void OpenFile();

    QTreeWidget* List;
    QLabel* Heading;
    QAction* OpenFolderAction;
    QAction* CopyPathAction;
    QAction* OpenFileAction;

private:
    void UpdateActions();

    std::string folder_;
    std::vector<TLargeFile> files_;
};
