#include "dialogs/ReadProgressText.h"
#include "dialogs/ReadingDialog.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

TEST(ReadProgressText, CountsAndSize) {
    struct TCase {
        TReadProgress progress;
        const char* text;
    };
    const TCase cases[] = {
        {{0, 0, 0}, "0 dirs, 0 files, 0.0 Kb"},
        {{1, 1, 312 * 1024}, "1 dir, 1 file, 312 Kb"},
        {{1234, 56789, 1288490189}, "1234 dirs, 56789 files, 1.2 Gb"},
        // A drive far above the 32-bit range.
        {{2000000, 30000000, 4000ll << 30}, "2000000 dirs, 30000000 files, 4000.0 Gb"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ReadProgressText(c.progress), c.text);
    }
}

TEST(ReadProgressText, TheLineOfAHugeDriveFitsTheReadingDialog) {
    TBuildingDlg dialog;
    const std::string text = ReadProgressText({2000000, 30000000, 4000ll << 30});
    dialog.SetProgressText(QString::fromStdString(text));
    const auto* line = dialog.findChild<QLabel*>(QStringLiteral("Label2"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text().toStdString(), text) << "cut short";
    EXPECT_EQ(dialog.size(), QSize(229, 98));
}

TEST(ProgressPace, LetsADisplayThroughAFewTimesASecond) {
    using namespace std::chrono_literals;
    TProgressPace pace(250ms);
    const TProgressPace::TClock::time_point start{};
    struct TCase {
        std::chrono::milliseconds at;
        bool due;
    };
    // The first report shows at once; then one per 250 ms, counted from the
    // last one shown.
    const TCase cases[] = {{0ms, true},    {1ms, false},   {249ms, false}, {250ms, true},
                           {400ms, false}, {520ms, true},  {769ms, false}, {770ms, true},
                           {5000ms, true}, {5001ms, false}};
    for (const TCase& c : cases) {
        EXPECT_EQ(pace.Due(start + c.at), c.due) << c.at.count() << " ms";
    }
}

} // namespace
