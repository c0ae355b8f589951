#include "platform/ui/Application.h"

#include <QMessageBox>

namespace {

TMessageBoxHandler& CustomMessageBox() {
    static TMessageBoxHandler handler;
    return handler;
}

TBeepHandler& CustomBeep() {
    static TBeepHandler handler;
    return handler;
}

QMessageBox::StandardButtons ButtonsOf(TMessageButtons buttons) {
    switch (buttons) {
    case TMessageButtons::Abort:
        return QMessageBox::Abort;
    case TMessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case TMessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case TMessageButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(TMessageIcon icon) {
    switch (icon) {
    case TMessageIcon::Information:
        return QMessageBox::Information;
    case TMessageIcon::Warning:
        return QMessageBox::Warning;
    case TMessageIcon::Error:
        return QMessageBox::Critical;
    case TMessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

int ResultOf(int button) {
    switch (button) {
    case QMessageBox::Ok:
        return mrOk;
    case QMessageBox::Cancel:
        return mrCancel;
    case QMessageBox::Abort:
        return mrAbort;
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    default:
        return mrNone;
    }
}

std::string ErrorCaption() {
    if (auto* application = dynamic_cast<TApplication*>(QCoreApplication::instance())) {
        return application->Title;
    }
    return "Error";
}

} // namespace

void Abort() {
    throw EAbort();
}

int MessageBox(const std::string& text, const std::string& caption, TMessageButtons buttons,
               TMessageIcon icon) {
    if (CustomMessageBox()) {
        return CustomMessageBox()(text, caption, buttons, icon);
    }
    QMessageBox box(IconOf(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    ButtonsOf(buttons));
    return ResultOf(box.exec());
}

void Beep() {
    if (CustomBeep()) {
        CustomBeep()();
        return;
    }
    QApplication::beep();
}

int DoubleClickTime() {
    const int interval = QApplication::doubleClickInterval();
    return interval > 0 ? interval : 400;
}

void RunMessagePump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ShowException(const std::exception& error) {
    if (dynamic_cast<const EAbort*>(&error) != nullptr) {
        return;
    }
    MessageBox(error.what(), ErrorCaption(), TMessageButtons::Ok, TMessageIcon::Error);
}

void ShowException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        MessageBox("Unknown error", ErrorCaption(), TMessageButtons::Ok, TMessageIcon::Error);
    }
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler) {
    return std::exchange(CustomMessageBox(), std::move(handler));
}

TBeepHandler SetBeepHandler(TBeepHandler handler) {
    return std::exchange(CustomBeep(), std::move(handler));
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    return CallGuarded([&] { return QApplication::notify(receiver, event); }, false);
}
