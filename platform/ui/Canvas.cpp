#include "platform/ui/Canvas.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

QString ToText(const std::string& text) {
    return QString::fromUtf8(text.data(), text.size());
}

} // namespace

void TCanvas::Begin(QPainter* painter, const QRegion& area) {
    Painter = painter;
    Area = area;
    Painter->setClipRegion(area);
}

void TCanvas::End() {
    Painter = nullptr;
    Area = QRegion();
}

bool TCanvas::RectVisible(const TRect& r) const {
    return !r.IsEmpty() && Area.intersects(ToQRect(r));
}

TRect TCanvas::ClipRect() const {
    return FromQRect(Area.boundingRect());
}

void TCanvas::FillPixels(const TRect& r, TColor color, TPenMode mode, bool dotted) {
    if (!Painter || r.IsEmpty()) {
        return;
    }
    QColor qcolor = ToQColor(color);
    Painter->save();
    if (mode == pmXor) {
        Painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    } else if (mode == pmNot) {
        Painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    }
    if (!dotted) {
        Painter->fillRect(ToQRect(r), qcolor);
    } else {
        // Every other pixel, counted from the rectangle's own corner.
        for (int y = r.Top; y < r.Bottom; ++y) {
            for (int x = r.Left; x < r.Right; ++x) {
                if (((x - r.Left) + (y - r.Top)) % 2 == 0) {
                    Painter->fillRect(QRect(x, y, 1, 1), qcolor);
                }
            }
        }
    }
    Painter->restore();
}

void TCanvas::FillRect(const TRect& r) {
    if (Brush.Style != bsClear) {
        FillPixels(r, Brush.Color, pmCopy, false);
    }
}

void TCanvas::Rectangle(const TRect& r) {
    if (r.IsEmpty()) {
        return;
    }
    FillRect(r);
    if (Pen.Style == psClear) {
        return;
    }
    const bool dotted = Pen.Style == psDot;
    FillPixels({r.Left, r.Top, r.Right, r.Top + 1}, Pen.Color, Pen.Mode, dotted);
    if (r.Height() > 1) {
        FillPixels({r.Left, r.Bottom - 1, r.Right, r.Bottom}, Pen.Color, Pen.Mode, dotted);
    }
    if (r.Height() > 2) {
        FillPixels({r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1}, Pen.Color, Pen.Mode, dotted);
        if (r.Width() > 1) {
            FillPixels({r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1}, Pen.Color, Pen.Mode,
                       dotted);
        }
    }
}

void TCanvas::MoveTo(int x, int y) {
    Position = {x, y};
}

void TCanvas::LineTo(int x, int y) {
    if (Pen.Style != psClear) {
        DrawLineSpan(Position.X, Position.Y, x, y);
    }
    Position = {x, y};
}

// Horizontal and vertical lines become one band of the pen's width around the
// line; others are stepped pixel by pixel. The end point is never drawn.
void TCanvas::DrawLineSpan(int x0, int y0, int x1, int y1) {
    const bool dotted = Pen.Style == psDot;
    const int before = (Pen.Width - 1) / 2;
    const int width = std::max(1, Pen.Width);
    if (y0 == y1) {
        const TRect band = x1 >= x0 ? TRect{x0, y0 - before, x1, y0 - before + width}
                                    : TRect{x1 + 1, y0 - before, x0 + 1, y0 - before + width};
        FillPixels(band, Pen.Color, Pen.Mode, dotted);
        return;
    }
    if (x0 == x1) {
        const TRect band = y1 >= y0 ? TRect{x0 - before, y0, x0 - before + width, y1}
                                    : TRect{x0 - before, y1 + 1, x0 - before + width, y0 + 1};
        FillPixels(band, Pen.Color, Pen.Mode, dotted);
        return;
    }
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int error = dx + dy, step = 0;
    while (x0 != x1 || y0 != y1) {
        if (!dotted || step % 2 == 0) {
            FillPixels({x0, y0, x0 + 1, y0 + 1}, Pen.Color, Pen.Mode, false);
        }
        ++step;
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    if (!Painter) {
        return;
    }
    const QString qtext = ToText(text);
    QFontMetrics metrics(Font);
    if (Brush.Style != bsClear) {
        FillPixels({x, y, x + metrics.horizontalAdvance(qtext), y + metrics.height()}, Brush.Color,
                   pmCopy, false);
    }
    Painter->save();
    Painter->setFont(Font);
    Painter->setPen(ToQColor(FontColor));
    Painter->drawText(QPoint(x, y + metrics.ascent()), qtext);
    Painter->restore();
}

void TCanvas::TextRect(const TRect& clip, int x, int y, const std::string& text) {
    if (!Painter || clip.IsEmpty()) {
        return;
    }
    FillRect(clip);
    Painter->save();
    Painter->setClipRect(ToQRect(clip), Qt::IntersectClip);
    const TBrushStyle style = Brush.Style;
    Brush.Style = bsClear;
    TextOut(x, y, text);
    Brush.Style = style;
    Painter->restore();
}

int TCanvas::TextWidth(const std::string& text) const {
    return QFontMetrics(Font).horizontalAdvance(ToText(text));
}

TTextMetrics TCanvas::TextMetrics() const {
    QFontMetrics metrics(Font);
    TTextMetrics result;
    result.Height = metrics.ascent() + metrics.descent();
    result.Ascent = metrics.ascent();
    result.InternalLeading = result.Height - QFontInfo(Font).pixelSize();
    result.ExternalLeading = metrics.leading();
    return result;
}

void TCanvas::DrawFocusRect(const TRect& r) {
    if (r.IsEmpty()) {
        return;
    }
    // Walk the frame once so that each pixel is inverted at most once.
    std::vector<TPoint> frame;
    for (int x = r.Left; x < r.Right; ++x) {
        frame.push_back({x, r.Top});
    }
    for (int y = r.Top + 1; y < r.Bottom; ++y) {
        frame.push_back({r.Right - 1, y});
    }
    if (r.Height() > 1) {
        for (int x = r.Right - 2; x >= r.Left; --x) {
            frame.push_back({x, r.Bottom - 1});
        }
    }
    if (r.Width() > 1) {
        for (int y = r.Bottom - 2; y > r.Top; --y) {
            frame.push_back({r.Left, y});
        }
    }
    for (const TPoint& p : frame) {
        if (((p.X - r.Left) + (p.Y - r.Top)) % 2 == 0) {
            FillPixels({p.X, p.Y, p.X + 1, p.Y + 1}, clWhite, pmXor, false);
        }
    }
}

void TCanvas::BrushCopy(const TRect& dest, const TBitmap& bitmap, const TRect& source,
                        TColor transparent) {
    if (!Painter || dest.IsEmpty() || bitmap.Empty()) {
        return;
    }
    const TRect part = IntersectRect(source, {0, 0, bitmap.Width(), bitmap.Height()});
    if (part.IsEmpty()) {
        return;
    }
    QImage image = bitmap.Image().copy(ToQRect(part));
    const QRgb key = ToQColor(transparent).rgb();
    const QRgb fill = ToQColor(Brush.Color).rgb();
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) {
                line[x] = fill;
            }
        }
    }
    Painter->drawImage(ToQRect(dest), image);
}
