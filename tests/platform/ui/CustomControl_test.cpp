#include "platform/ui/Application.h"
#include "platform/ui/CustomControl.h"

#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A control that writes down what reaches its hooks.
class ProbeControl : public TCustomControl {
public:
    std::vector<std::string> Log;
    std::function<void()> OnKey;
    bool TakesTab = false;

    void HandleKeyDown(std::uint16_t& key, TShiftState shift) override {
        Log.push_back("down " + std::to_string(key) + " shift " + std::to_string(shift));
        if (OnKey) {
            OnKey();
        }
    }
    void HandleKeyPress(char32_t& key) override { Log.push_back("press " + std::to_string(key)); }
    void HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
        Log.push_back("mouse " + std::to_string(button) + (shift & ssDouble ? " double" : "") +
                      " at " + std::to_string(x) + "," + std::to_string(y));
    }
    void HandleScroll(TScrollBarKind bar, int code, int) override {
        Log.push_back("scroll " + std::to_string(bar) + " code " + std::to_string(code));
    }
    void HandleTimer(int id) override { Log.push_back("timer " + std::to_string(id)); }
    bool WantsKey(std::uint16_t, TShiftState) override { return TakesTab; }
    void CreateParams(TCreateParams& params) override {
        params.Border = false;
        params.VertScrollBar = true;
    }
};

class CustomControlTest : public testing::Test {
protected:
    CustomControlTest() {
        Control.RecreateWnd();
        Control.resize(120, 100);
        Control.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Control));
        Control.SetFocus();
        QCoreApplication::processEvents();
        Control.Log.clear();
        Replaced = SetMessageBoxHandler(
            [this](const std::string& text, const std::string&, TMessageButtons, TMessageIcon) {
                Messages.push_back(text);
                return static_cast<int>(mrOk);
            });
    }
    ~CustomControlTest() override { SetMessageBoxHandler(Replaced); }

    ProbeControl Control;
    std::vector<std::string> Messages;
    TMessageBoxHandler Replaced;
};

TEST_F(CustomControlTest, InvalidAreasArePendingUntilPainted) {
    EXPECT_TRUE(Control.PendingRegion().isEmpty());
    Control.InvalidateRect({10, 10, 20, 30});
    Control.InvalidateRect({-5, 90, 200, 120}); // clipped to the client area
    EXPECT_EQ(Control.PendingRegion(),
              QRegion(10, 10, 10, 20) + QRegion(0, 90, Control.ClientWidth(), 10));
    Control.Update();
    EXPECT_TRUE(Control.PendingRegion().isEmpty());
}

TEST_F(CustomControlTest, ScrollingMovesPendingAreasAndInvalidatesTheUncoveredStrip) {
    const int w = Control.ClientWidth();
    Control.InvalidateRect({0, 40, w, 50});
    Control.ScrollWindow(0, -20, {0, 0, w, 100});
    EXPECT_EQ(Control.PendingRegion(), QRegion(0, 20, w, 10) + QRegion(0, 80, w, 20));
}

TEST_F(CustomControlTest, KeysReachTheHooksAsCodeThenCharacter) {
    QTest::keyClick(&Control, Qt::Key_Return);
    QTest::keyClick(&Control, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(&Control, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_EQ(Control.Log,
              (std::vector<std::string>{"down 13 shift 0", "press 13", "down 17 shift 4",
                                        "down 40 shift 4", "down 106 shift 0", "press 42"}));
}

TEST_F(CustomControlTest, EscapeReachesTheControlAndItsWindow) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    QCoreApplication::sendEvent(&Control, &escape);
    EXPECT_FALSE(escape.isAccepted());
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&Control, &down);
    EXPECT_TRUE(down.isAccepted());
    EXPECT_EQ(Control.Log,
              (std::vector<std::string>{"down 27 shift 0", "press 27", "down 40 shift 0"}));
}

TEST_F(CustomControlTest, TabReachesTheControlOnlyWhenItWantsIt) {
    QTest::keyClick(&Control, Qt::Key_Tab);
    EXPECT_TRUE(Control.Log.empty());
    Control.TakesTab = true;
    QTest::keyClick(&Control, Qt::Key_Tab);
    EXPECT_EQ(Control.Log, (std::vector<std::string>{"down 9 shift 0", "press 9"}));
}

TEST_F(CustomControlTest, SecondPressOfADoubleClickCarriesTheFlag) {
    QTest::mouseClick(Control.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 7));
    QTest::mouseDClick(Control.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 7));
    EXPECT_EQ(Control.Log, (std::vector<std::string>{"mouse 0 at 5,7", "mouse 0 double at 5,7"}));
}

TEST_F(CustomControlTest, ErrorsInHooksAreShownAndGoNoFurther) {
    Control.OnKey = [] { throw std::runtime_error("Grid index out of range"); };
    QTest::keyClick(&Control, Qt::Key_Down);
    Control.OnKey = [] { Abort(); };
    QTest::keyClick(&Control, Qt::Key_Down);
    EXPECT_EQ(Messages, std::vector<std::string>{"Grid index out of range"});
}

TEST_F(CustomControlTest, ScrollBarReportsItsCodeAndStaysWhereTheControlPutIt) {
    Control.SetScrollRange(sbVertical, 0, 32767);
    Control.SetScrollPos(sbVertical, 100);
    QScrollBar* bar = Control.verticalScrollBar();
    const struct {
        QAbstractSlider::SliderAction Action;
        int Code;
    } cases[] = {
        {QAbstractSlider::SliderSingleStepSub, scLineUp},
        {QAbstractSlider::SliderSingleStepAdd, scLineDown},
        {QAbstractSlider::SliderPageStepSub, scPageUp},
        {QAbstractSlider::SliderPageStepAdd, scPageDown},
        {QAbstractSlider::SliderToMinimum, scTop},
        {QAbstractSlider::SliderToMaximum, scBottom},
    };
    for (const auto& c : cases) {
        Control.Log.clear();
        bar->triggerAction(c.Action);
        EXPECT_EQ(Control.Log, std::vector<std::string>{"scroll 1 code " + std::to_string(c.Code)});
        EXPECT_EQ(bar->value(), 100);
        EXPECT_EQ(Control.ScrollPos(sbVertical), 100);
    }
    EXPECT_TRUE(Control.ScrollBarShown(sbVertical));
    EXPECT_FALSE(Control.ScrollBarShown(sbHorizontal));
}

TEST_F(CustomControlTest, TheWheelScrollsThreeLinesANotch) {
    const QPointF at(10, 10);
    QWheelEvent down(at, Control.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Control.viewport(), &down);
    EXPECT_EQ(Control.Log, std::vector<std::string>(3, "scroll 1 code 1"));
}

TEST_F(CustomControlTest, TimersTickWithTheirIdentifier) {
    Control.SetTimer(7, 5);
    EXPECT_TRUE(Control.TimerRunning(7));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Control.Log.empty(); }, 2000));
    EXPECT_EQ(Control.Log.front(), "timer 7");
    Control.KillTimer(7);
    EXPECT_FALSE(Control.TimerRunning(7));
}

TEST(Application, ShowExceptionIsSilentForAnAbortOnly) {
    std::vector<std::string> messages;
    const TMessageBoxHandler replaced = SetMessageBoxHandler(
        [&](const std::string& text, const std::string&, TMessageButtons, TMessageIcon icon) {
            messages.push_back(text + (icon == TMessageIcon::Error ? " (error)" : ""));
            return static_cast<int>(mrOk);
        });
    ShowException(EAbort());
    ShowException(std::runtime_error("Invalid numeric input"));
    EXPECT_EQ(CallGuarded([]() -> int { throw std::logic_error("boom"); }, -1), -1);
    SetMessageBoxHandler(replaced);
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Invalid numeric input (error)", "boom (error)"}));
    EXPECT_GT(DoubleClickTime(), 0);
}

TEST(Application, TheMessagePumpDeliversWhatIsWaiting) {
    int delivered = 0;
    QTimer::singleShot(0, [&] { ++delivered; });
    QMetaObject::invokeMethod(
        qApp, [&] { ++delivered; }, Qt::QueuedConnection);
    RunMessagePump();
    EXPECT_EQ(delivered, 2);
    int beeps = 0;
    const TBeepHandler replaced = SetBeepHandler([&] { ++beeps; });
    Beep();
    SetBeepHandler(replaced);
    EXPECT_EQ(beeps, 1);
}

} // namespace
