#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The help folder as the build lays it out beside the program.
const QDir kHelp(QStringLiteral(ROOTLINE_BINARY_DIR "/help"));

QString Read(const QString& page) {
    QFile file(kHelp.filePath(page));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList Pages() {
    return kHelp.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

// Every href and src of a page.
QStringList Links(const QString& html) {
    static const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    QStringList links;
    for (auto match = link.globalMatch(html); match.hasNext();) {
        links << match.next().captured(1);
    }
    return links;
}

bool HasAnchor(const QString& html, const QString& anchor) {
    return html.contains(QStringLiteral("id=\"") + anchor + '"') ||
           html.contains(QStringLiteral("name=\"") + anchor + '"');
}

TEST(HelpPages, EveryLinkAndPictureIsThere) {
    ASSERT_TRUE(Pages().contains("index.html")) << "no help beside the program";
    for (const QString& page : Pages()) {
        const QString html = Read(page);
        for (const QString& link : Links(html)) {
            SCOPED_TRACE((page + " -> " + link).toStdString());
            EXPECT_FALSE(link.contains(':')) << "the help stays in its own folder";
            const QString file = link.section('#', 0, 0);
            const QString anchor = link.section('#', 1);
            EXPECT_TRUE(file.isEmpty() || QFileInfo(kHelp.filePath(file)).isFile());
            if (!anchor.isEmpty()) {
                EXPECT_TRUE(HasAnchor(Read(file.isEmpty() ? page : file), anchor));
            }
            if (file.endsWith(".png")) {
                const QString twice = file.chopped(4) + "@2x.png";
                EXPECT_TRUE(QFileInfo(kHelp.filePath(twice)).isFile()) << "for scaled screens";
            }
        }
    }
}

TEST(HelpPages, EveryPageHasATitleAndIsReachableFromTheContents) {
    QSet<QString> reached{QStringLiteral("index.html")};
    QStringList queue{QStringLiteral("index.html")};
    while (!queue.isEmpty()) {
        for (const QString& link : Links(Read(queue.takeFirst()))) {
            const QString file = link.section('#', 0, 0);
            if (file.endsWith(".html") && !reached.contains(file)) {
                reached.insert(file);
                queue << file;
            }
        }
    }
    for (const QString& page : Pages()) {
        SCOPED_TRACE(page.toStdString());
        EXPECT_TRUE(reached.contains(page));
        static const QRegularExpression title(QStringLiteral("<title>[^<]+</title>"));
        EXPECT_TRUE(title.match(Read(page)).hasMatch());
    }
}

} // namespace
