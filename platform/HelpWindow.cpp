#include "platform/HelpWindow.h"

#include "platform/ui/AccessibleRoles.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 640;

QPushButton* AddButton(QHBoxLayout* row, const QString& text) {
    auto* button = new QPushButton(text);
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

} // namespace

THelpWindow::THelpWindow(const QString& contentsPage)
    : QWidget(nullptr, Qt::Window), contentsPage_(contentsPage) {
    InstallWindowAccessibility();
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Rootline Help"));

    auto* buttons = new QHBoxLayout;
    contentsButton_ = AddButton(buttons, QStringLiteral("&Contents"));
    backButton_ = AddButton(buttons, QStringLiteral("&Back"));
    forwardButton_ = AddButton(buttons, QStringLiteral("&Forward"));
    buttons->addStretch();

    browser_ = new QTextBrowser;
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    // The pages link only to each other; nothing leaves the help folder.
    browser_->setOpenExternalLinks(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);

    connect(contentsButton_, &QPushButton::clicked, this, [this] { ShowPage(contentsPage_); });
    connect(backButton_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forwardButton_, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, backButton_, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forwardButton_, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] { FollowTitle(); });
    backButton_->setEnabled(false);
    forwardButton_->setEnabled(false);

    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    QSize size(kWidth, kHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    }
    resize(size);
}

void THelpWindow::ShowPage(const QString& page) {
    browser_->setSource(QUrl::fromLocalFile(page));
}

QString THelpWindow::CurrentPage() const {
    return browser_->source().toLocalFile();
}

void THelpWindow::FollowTitle() {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Rootline Help")
                                   : QStringLiteral("Rootline Help - ") + title);
}
