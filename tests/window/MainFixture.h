/*
 * Gives a test the program's real windows over a drive table of its own, with message boxes turned
 * into recorded entries. The message box handler is shared by the whole program: the constructor
 * of ShownProgram installs a recording one before it makes the windows, and the destructor puts
 * the old one back after letting go of them. The PrintTo overloads at the end let failed
 * expectations show rectangles and points as numbers.
 */
#pragma once

#include "dialogs/ReadingDialog.h"
#include "platform/ui/Application.h"
#include "support/ScopedDriveTable.h"
#include "window/MainWindow.h"
#include "window/ProgramWindows.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// One message box as the program asked for it.
struct ShownMessage {
    std::string Text;
    std::string Caption;
    TMessageButtons Buttons;
    TMessageIcon Icon;
};

// The program's windows as start-up makes them, over a drive table of the
// test's, with the main window shown on the offscreen screen. Message boxes
// are recorded instead of shown.
class ShownProgram {
public:
    explicit ShownProgram(DriveTable drives, const TCommandLine& commandLine = {})
        : Drives(std::move(drives)) {
        SavedMessageBox =
            SetMessageBoxHandler([this](const std::string& text, const std::string& caption,
                                        TMessageButtons buttons, TMessageIcon icon) {
                Messages.push_back({text, caption, buttons, icon});
                // Each box is answered with Abort; a test that needs another answer installs its
                // own handler after construction.
                return int(mrAbort);
            });
        Windows = CreateProgramWindows(commandLine);
        Main().show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Main()));
        Settle();
    }
    ~ShownProgram() {
        // The windows go first, so a box asked for while they close is still recorded.
        Windows = TProgramWindows();
        SetMessageBoxHandler(SavedMessageBox);
    }
    ShownProgram(const ShownProgram&) = delete;
    ShownProgram& operator=(const ShownProgram&) = delete;

    TDiskspanMain& Main() const { return *Windows.DiskspanMain; }
    TBuildingDlg& BuildingDlg() const { return *Windows.BuildingDlg; }

    TDriveButton& Button(char letter) const {
        for (TDriveButton* button : Main().DriveButtons()) {
            if (button->DriveLetter() == letter)
                return *button;
        }
        // The fallback keeps the reference valid, so the test goes on after the recorded failure;
        // the bar must hold at least one button.
        ADD_FAILURE() << "no drive button " << letter;
        return *Main().DriveButtons().front();
    }

    // A left click as the mouse gives it: press and release over the button.
    static void Click(QWidget& widget) {
        const QPoint at(widget.width() / 2, widget.height() / 2);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const bool press = type == QEvent::MouseButtonPress;
            QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), Qt::LeftButton,
                              press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&widget, &event);
        }
    }

    static void Settle() {
        // Handling one event can post another, so the queue is run three times.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    std::vector<ShownMessage> Messages;

private:
    // Declared before Windows, so it is made first and outlives them.
    ScopedDriveTable Drives;
    TMessageBoxHandler SavedMessageBox;
    TProgramWindows Windows;
};

inline void PrintTo(const QRect& r, std::ostream* out) {
    *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
inline void PrintTo(const QPoint& p, std::ostream* out) {
    *out << p.x() << "," << p.y();
}

inline DriveInfo FixedDrive(char letter, const std::string& folder) {
    return {letter, kFixedDrive, folder, "ext4", "/dev/test"};
}
