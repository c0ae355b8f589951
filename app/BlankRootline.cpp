#include "app/BlankRootline.h"

#include "platform/ui/Application.h"

#include <QPalette>

TBlankRootline::TBlankRootline(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    ApplyBackground();
}

void TBlankRootline::ApplyBackground() {
    QPalette colors = palette();
    colors.setColor(QPalette::Window, ToQColor(Background));
    setPalette(colors);
}

void TBlankRootline::SetColor(TColor color) {
    if (color == Background)
        return;
    Background = color;
    ApplyBackground();
}

void TBlankRootline::SetFontColor(TColor color) {
    if (color == Text)
        return;
    Text = color;
    update();
}

std::int16_t TBlankRootline::ReadDirectories(const std::string& programPath) {
    const std::int16_t result = Read.ReadDirectories(programPath);
    update();
    return result;
}

void TBlankRootline::SetSizeMode(TSizeMode mode) {
    if (mode == Mode)
        return;
    Mode = mode;
    update();
}

void TBlankRootline::SetBarColor(TColor color) {
    if (color == Bar)
        return;
    Bar = color;
    update();
}

void TBlankRootline::SetBarTextColor(TColor color) {
    if (color == BarText)
        return;
    BarText = color;
    update();
}

void TBlankRootline::PumpMessages(const TReadProgress& progress) {
    if (OnReadProgress)
        OnReadProgress(progress);
    RunMessagePump();
}

void TBlankRootline::PathChanged(const std::string& path) {
    if (OnPathChange)
        OnPathChange(*this, path);
}
