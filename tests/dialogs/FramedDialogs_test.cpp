// Run by placement_test.sh on an X server with a window manager: each dialog's
// frame, as the X server tells it, on its first showing and on a second one.

#include "dialogs/AboutBox.h"
#include "dialogs/ReadingDialog.h"
#include "dialogs/SetColorsDialog.h"
#include "formats/ColorFile.h"
#include "support/ViewDouble.h"

#include <QDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int Field(const QString& text, const QString& name) {
    const QRegularExpression pattern(name + QStringLiteral(":\\s*(-?\\d+)"));
    return pattern.match(text).captured(1).toInt();
}

// The window's frame from xwininfo and the window manager's _NET_FRAME_EXTENTS;
// an empty rectangle when the window manager has put no frame around it.
QRect XFrameOf(const QWidget& window) {
    const QString id = QString::number(window.winId());
    const QString info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const QString extents = Run(QStringLiteral("xprop"),
                                {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    if (!m.hasMatch() || m.captured(3).toInt() == 0) {
        return {};
    }
    const QRect client(Field(info, QStringLiteral("Absolute upper-left X")),
                       Field(info, QStringLiteral("Absolute upper-left Y")),
                       Field(info, QStringLiteral("Width")), Field(info, QStringLiteral("Height")));
    return client.marginsAdded(QMargins(m.captured(1).toInt(), m.captured(3).toInt(),
                                        m.captured(2).toInt(), m.captured(4).toInt()));
}

enum class TPlace { Centred, DesignedOrFitted };

struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    TPlace place;
};

void PrintTo(const DialogCase& c, std::ostream* out) {
    *out << c.name;
}

class FramedDialogs : public testing::TestWithParam<DialogCase> {};

TEST_P(FramedDialogs, FrameStandsInsideTheScreenUnderAWindowManager) {
    if (std::getenv("ROOTLINE_WINDOW_MANAGER") == nullptr) {
        GTEST_SKIP() << "needs the X server and window manager of placement_test.sh";
    }
    const std::unique_ptr<QDialog> dialog = GetParam().make();
    const QRect screen = dialog->screen()->geometry();
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing == 1 ? "first showing" : "second showing");
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        QTest::qWait(1000); // the window manager frames it meanwhile
        const QRect frame = XFrameOf(*dialog);
        ASSERT_FALSE(frame.isEmpty()) << "no frame from the window manager";
        EXPECT_TRUE(screen.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        if (GetParam().place == TPlace::Centred) {
            EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1) << frame.x();
            EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1) << frame.y();
        } else if (358 + frame.width() <= screen.width()) {
            EXPECT_EQ(frame.topLeft(), QPoint(358, 120));
        } else {
            EXPECT_EQ(frame.right() + 1, screen.width());
            EXPECT_EQ(frame.top(), 120);
        }
        dialog->hide();
        QTest::qWait(200);
    }
}

ViewDouble view;

const DialogCase kDialogs[] = {
    {"reading", [] { return std::make_unique<TBuildingDlg>(); }, TPlace::Centred},
    {"about", [] { return std::make_unique<TAboutBox>(); }, TPlace::Centred},
    {"set colors",
     [] {
         auto dialog = std::make_unique<TSetColorDlg>();
         dialog->SetView(std::make_unique<TViewColorsOf<ViewDouble>>(view));
         return dialog;
     },
     TPlace::DesignedOrFitted},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, FramedDialogs, testing::ValuesIn(kDialogs),
                         [](const testing::TestParamInfo<DialogCase>& info) {
                             std::string name = info.param.name;
                             std::erase(name, ' ');
                             return name;
                         });

} // namespace
