#include "platform/HelpViewer.h"

#include "platform/HelpWindow.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QStringList>
#include <QWidget>
#include <QWindow>

namespace {

struct TTopic {
    int context;
    const char* page;
};

constexpr TTopic kTopics[] = {
    {kMainHelpContext, "window.html"},
};

// Beside the window the help was asked from, where the screen has room for
// it, so that the help does not hide what it explains.
void PlaceBeside(QWidget& help, const QWidget* asking) {
    if (asking == nullptr || asking->screen() == nullptr) {
        return;
    }
    const QRect room = asking->screen()->availableGeometry();
    const QRect beside = asking->frameGeometry();
    const int width = help.frameGeometry().width();
    if (beside.right() + 1 + width <= room.right() + 1) {
        help.move(beside.right() + 1, beside.top());
    } else if (beside.left() - width >= room.left()) {
        help.move(beside.left() - width, beside.top());
    }
}

QString ExecutableFolder() {
    return QFileInfo(QString::fromStdString(ExecutableLinuxPath())).absolutePath();
}

} // namespace

THelpViewer& THelpViewer::Instance() {
    static THelpViewer viewer;
    return viewer;
}

THelpViewer::THelpViewer() : helpFile_(QString::fromLatin1(kHelpFileName)) {
    // Widgets must go before the application object does; the viewer itself
    // lives until the program's very end.
    qAddPostRoutine([] { Instance().window_.reset(); });
}

void THelpViewer::SetHelpFile(const QString& name) {
    if (name == helpFile_) {
        return;
    }
    helpFile_ = name;
    window_.reset();
}

QString THelpViewer::LocateHelpFile() const {
    return FindHelpFile(helpFile_, ExecutableFolder());
}

void THelpViewer::ShowContents() {
    Show(QString());
}

void THelpViewer::ShowContext(int context) {
    Show(HelpTopicPage(context));
}

void THelpViewer::Quit() {
    window_.reset();
}

void THelpViewer::Show(const QString& topic) {
    const QString contents = LocateHelpFile();
    if (contents.isEmpty()) {
        MessageBox("Cannot find the help file " + helpFile_.toStdString() + ".", "Rootline Help",
                   TMessageButtons::Ok, TMessageIcon::Error);
        return;
    }
    if (!window_) {
        window_ = std::make_unique<THelpWindow>(contents);
        PlaceBeside(*window_, QApplication::activeWindow());
    }
    const QString page =
        topic.isEmpty() ? contents : QFileInfo(contents).absoluteDir().filePath(topic);
    window_->ShowPage(page);

    // Opened from a modal dialog (F1 in Set Colors), the help window would be
    // blocked by it; standing as its transient child, it takes input too.
    window_->winId();
    window_->windowHandle()->setTransientParent(QGuiApplication::modalWindow());
    window_->show();
    window_->raise();
    window_->activateWindow();
}

QString HelpTopicPage(int context) {
    for (const TTopic& topic : kTopics) {
        if (topic.context == context) {
            return QString::fromLatin1(topic.page);
        }
    }
    return QString();
}

QString FindHelpFile(const QString& name, const QString& executableFolder) {
    QStringList candidates;
    if (QDir::isAbsolutePath(name)) {
        candidates = {name};
    } else {
        const QDir folder(executableFolder);
        candidates = {folder.filePath(name),
                      folder.filePath(QStringLiteral("../share/rootline/") + name)};
    }
    for (const QString& candidate : candidates) {
        const QFileInfo file(candidate);
        if (file.isFile()) {
            return QDir::cleanPath(file.absoluteFilePath());
        }
    }
    return QString();
}

void SetHelpContext(QWidget* window, int context) {
    // Two help keys on one window would make F1 ambiguous, and neither would
    // fire: a second call replaces the first.
    const QString name = QStringLiteral("HelpKey");
    delete window->findChild<QShortcut*>(name, Qt::FindDirectChildrenOnly);
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setObjectName(name);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated,
                     [context] { THelpViewer::Instance().ShowContext(context); });
}
