#pragma once

#include <QString>
#include <QWidget>

class QPushButton;
class QTextBrowser;

// The window that shows the help pages: a row of buttons (Contents, Back,
// Forward) over a browser of the HTML pages. THelpViewer owns it.
class THelpWindow : public QWidget {
public:
    explicit THelpWindow(const QString& contentsPage);

    // Shows a page of the help folder (a file path), adding it to the history.
    void ShowPage(const QString& page);
    // The page on display, as a file path.
    QString CurrentPage() const;

    QTextBrowser* Browser() const { return browser_; }

private:
    void FollowTitle();

    QString contentsPage_;
    QTextBrowser* browser_;
    QPushButton* contentsButton_;
    QPushButton* backButton_;
    QPushButton* forwardButton_;
};
