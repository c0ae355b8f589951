#pragma once

#include <QApplication>
#include <exception>
#include <functional>
#include <string>

// The silent abort: it ends an operation, and the top-level handler shows
// nothing for it.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] void Abort();

enum class TMessageButtons { Ok, Abort, OkCancel, YesNo };
enum class TMessageIcon { None, Information, Warning, Error };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrYes = 6, mrNo = 7 };

// Shows a modal message box and returns the button that closed it.
int MessageBox(const std::string& text, const std::string& caption, TMessageButtons buttons,
               TMessageIcon icon);

// The system's default beep.
void Beep();

// Milliseconds within which a second press counts as a double click; 400
// when the desktop does not say.
int DoubleClickTime();

// Delivers every waiting event and returns when none is left.
void RunMessagePump();

// The top-level display of an error: a message box with its message. A
// silent abort shows nothing.
void ShowException(const std::exception& error);
void ShowException(std::exception_ptr error);

// Runs work and shows whatever it throws, so that no exception leaves it.
template <class Work> auto CallGuarded(Work&& work, decltype(work()) fallback) {
    try {
        return work();
    } catch (...) {
        ShowException(std::current_exception());
        return fallback;
    }
}
// The same for work without a result.
template <class Work> void CallGuarded(Work&& work) {
    CallGuarded(
        [&] {
            work();
            return true;
        },
        false);
}

// Tests and the program's own windows can take the place of the system's
// message box and beep; each setter returns the handler it replaced, and an
// empty handler restores the system's own.
using TMessageBoxHandler = std::function<int(const std::string& text, const std::string& caption,
                                             TMessageButtons buttons, TMessageIcon icon)>;
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler);
using TBeepHandler = std::function<void()>;
TBeepHandler SetBeepHandler(TBeepHandler handler);

// The application object: every event is delivered inside the top-level
// handler, so no exception ever unwinds through Qt.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The caption of message boxes that show errors.
    std::string Title = "Rootline";
};
