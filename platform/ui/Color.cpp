#include "platform/ui/Color.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>
#include <cmath>

namespace {

// System colour numbers in order, each with the palette role that stands for it.
constexpr std::array<QPalette::ColorRole, 21> SystemRoles = {
    QPalette::Mid,             // scroll bar
    QPalette::Dark,            // desktop
    QPalette::Highlight,       // active caption
    QPalette::Mid,             // inactive caption
    QPalette::Window,          // menu
    QPalette::Base,            // window background
    QPalette::Shadow,          // window frame
    QPalette::WindowText,      // menu text
    QPalette::Text,            // window text
    QPalette::HighlightedText, // caption text
    QPalette::Window,          // active border
    QPalette::Window,          // inactive border
    QPalette::Dark,            // application work space
    QPalette::Highlight,       // highlight
    QPalette::HighlightedText, // highlight text
    QPalette::Button,          // button face
    QPalette::Dark,            // button shadow
    QPalette::PlaceholderText, // grey text
    QPalette::ButtonText,      // button text
    QPalette::Text,            // inactive caption text
    QPalette::Light,           // button highlight
};

} // namespace

QColor ToQColor(TColor color) {
    if (color >= 0) {
        return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    }
    const int n = -(color + 1);
    if (n >= static_cast<int>(SystemRoles.size())) {
        return QColor(Qt::black);
    }
    return QGuiApplication::palette().color(QPalette::Active, SystemRoles[n]);
}

TColor FromQColor(const QColor& color) {
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

namespace {

// Lightness from 0 to 1, as a grey print renders the colour.
double Lightness(const QColor& color) {
    return (0.299 * color.red() + 0.587 * color.green() + 0.114 * color.blue()) / 255.0;
}

} // namespace

TColor ReadableOn(TColor wanted, TColor background) {
    const double back = Lightness(ToQColor(background));
    if (std::abs(Lightness(ToQColor(wanted)) - back) >= 0.35) {
        return wanted;
    }
    return back > 0.5 ? clBlack : clWhite;
}
