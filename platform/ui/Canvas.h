#pragma once

#include "platform/ui/Bitmap.h"
#include "platform/ui/Color.h"
#include "platform/ui/Rect.h"

#include <QFont>
#include <QRegion>
#include <string>

class QPainter;

enum TPenStyle { psSolid, psDot, psClear };
enum TPenMode { pmCopy, pmXor, pmNot };
enum TBrushStyle { bsSolid, bsClear };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

// Measures of a font: Height is the cell height (ascent + descent); the
// character height is Height - InternalLeading, the font's pixel size.
struct TTextMetrics {
    int Height = 0;
    int Ascent = 0;
    int InternalLeading = 0;
    int ExternalLeading = 0;
};

// The drawing surface of a control. Rectangles leave out their right and
// bottom edges, lines leave out their end point, and the focus rectangle is a
// dotted frame drawn by inverting, so drawing it twice removes it.
//
// Measuring works at any time; drawing only between Begin and End, which the
// control's paint handling calls around its Paint.
class TCanvas {
public:
    TPen Pen;
    TBrush Brush;
    QFont Font;
    TColor FontColor = clWindowText;

    void Begin(QPainter* painter, const QRegion& area);
    void End();
    bool Drawing() const { return Painter != nullptr; }

    // Whether any pixel of r lies in the area being repainted.
    bool RectVisible(const TRect& r) const;
    TRect ClipRect() const;

    void FillRect(const TRect& r);
    void Rectangle(const TRect& r);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    TPoint PenPos() const { return Position; }

    void TextOut(int x, int y, const std::string& text);
    void TextRect(const TRect& clip, int x, int y, const std::string& text);
    int TextWidth(const std::string& text) const;
    TTextMetrics TextMetrics() const;

    void DrawFocusRect(const TRect& r);

    // Copies the source part of the picture into dest (stretched to fit);
    // pixels of the transparent colour show the brush colour instead.
    void BrushCopy(const TRect& dest, const TBitmap& bitmap, const TRect& source,
                   TColor transparent);

private:
    void FillPixels(const TRect& r, TColor color, TPenMode mode, bool dotted);
    void DrawLineSpan(int x0, int y0, int x1, int y1);

    QPainter* Painter = nullptr;
    QRegion Area;
    TPoint Position;
};
