#pragma once

#include <QString>
#include <memory>

class QWidget;
class THelpWindow;

// The help system of the program: it shows the HTML help pages in a window of
// the program, at the contents page or at the topic of a help context, and
// closes that window when told to quit. The help file is named relative to
// the program, so that it is found in the build tree and where the program is
// installed.
//
// One instance for the whole run; its window exists from the first request
// until Quit.
class THelpViewer {
public:
    static THelpViewer& Instance();

    // The contents page, either absolute or relative: a relative name is looked
    // for beside the executable, then in ../share/rootline/ from there.
    void SetHelpFile(const QString& name);
    const QString& HelpFile() const { return helpFile_; }

    // The three commands the program's windows send. A help file that cannot be
    // found is reported in a message box and nothing opens.
    void ShowContents();
    void ShowContext(int context);
    void Quit();

    // The help window while it exists, else nullptr.
    THelpWindow* Window() const { return window_.get(); }

    // The contents page found on disk; empty when there is none.
    QString LocateHelpFile() const;

private:
    THelpViewer();
    void Show(const QString& topic);

    QString helpFile_;
    std::unique_ptr<THelpWindow> window_;
};

// The name the program gives its help file.
inline constexpr const char* kHelpFileName = "help/index.html";

// The help context of the main window and of the Set Colors dialog.
inline constexpr int kMainHelpContext = 1;

// The page of a help context, relative to the contents page; empty, which
// stands for the contents page, for a context that has no topic.
QString HelpTopicPage(int context);

// The help file of that name as an absolute path, looked for beside the
// executable, then in ../share/rootline/ from there; empty when it is in
// neither place. An absolute name is taken as it stands.
QString FindHelpFile(const QString& name, const QString& executableFolder);

// Gives a window its help context: the help key (F1) anywhere in it shows
// that topic. A later call replaces the window's context.
void SetHelpContext(QWidget* window, int context);
