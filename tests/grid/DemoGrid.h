/*
 * Gives the grid tests a grid they can watch: a subclass that records cell drawing and hook calls,
 * and two helpers that bring it into a known layout. The helpers set counts and sizes, show the
 * window, give it the focus and let pending events run. They clear both records last, so a test
 * reads only what its own actions cause. The hooks share one log, so entries stand in the order of
 * the calls.
 */
#pragma once

#include "grid/Grid.h"

#include <QTest>
#include <string>
#include <vector>

// A grid that draws its cell coordinates and writes down what reaches its hooks.
class TDemoGrid : public TCustGrid {
public:
    struct TDrawCall {
        std::int32_t Col, Row;
        TRect Rect;
        TGridDrawState State;
    };
    std::vector<TDrawCall> Drawn;
    std::vector<std::string> Log;
    // The answer SelectCell gives for every cell, whatever its coordinates.
    bool AllowSelect = true;

    void DrawCell(std::int32_t col, std::int32_t row, const TRect& rect,
                  TGridDrawState state) override {
        Drawn.push_back({col, row, rect, state});
        TCanvas& canvas = Canvas();
        // Without default drawing the background is filled here, because the text below is drawn
        // with a clear brush and would leave old pixels around it.
        if (!DefaultDrawing) {
            canvas.Brush.Color = clWindow;
            canvas.FillRect(rect);
        }
        canvas.Brush.Style = bsClear;
        canvas.TextRect(rect, rect.Left + 3, rect.Top + 2,
                        std::to_string(col) + "," + std::to_string(row));
        // The brush belongs to the grid's canvas and outlives this call, so its solid style is put
        // back.
        canvas.Brush.Style = bsSolid;
    }
    bool SelectCell(std::int32_t, std::int32_t) override { return AllowSelect; }
    void HandleClick() override {
        Log.push_back("click " + std::to_string(Col()) + "," + std::to_string(Row()));
        TCustGrid::HandleClick();
    }
    void HandleDoubleClick() override {
        Log.push_back("double click");
        TCustGrid::HandleDoubleClick();
    }
    // As a derived view does: the grid's handling first, then its own.
    void HandleKeyDown(std::uint16_t& key, TShiftState shift) override {
        // The key goes by reference and is logged after the base call, so the entry shows what the
        // grid left of it and the row it moved to.
        TCustGrid::HandleKeyDown(key, shift);
        Log.push_back("key " + std::to_string(key) + " on row " + std::to_string(Row()));
    }
    void HandleKeyPress(char32_t& key) override {
        TCustGrid::HandleKeyPress(key);
        Log.push_back("char " + std::to_string(key));
    }
    // Only logs: neither this hook nor the two below call the base version.
    void ColumnMoved(std::int32_t from, std::int32_t to) override {
        Log.push_back("column moved " + std::to_string(from) + " to " + std::to_string(to));
    }
    void RowMoved(std::int32_t from, std::int32_t to) override {
        Log.push_back("row moved " + std::to_string(from) + " to " + std::to_string(to));
    }
    void SizeChanged(std::int32_t oldCols, std::int32_t oldRows) override {
        Log.push_back("size changed from " + std::to_string(oldCols) + "x" +
                      std::to_string(oldRows));
    }

    // Gives one entry for each recorded cell, in drawing order, so a row drawn in several columns
    // appears several times.
    std::vector<std::int32_t> DrawnRows() const {
        std::vector<std::int32_t> rows;
        for (const TDrawCall& call : Drawn) {
            rows.push_back(call.Row);
        }
        return rows;
    }
};

// Makes the grid the one-column, frameless grid of the outline view, with
// rows of 20 pixels in a client area of the given size, shown and painted.
inline void ShowAsOutline(TDemoGrid& grid, std::int32_t rows, int width, int height,
                          TScrollStyle bars = ssNone) {
    grid.SetBorderStyle(bsNone);
    grid.SetScrollBars(bars);
    grid.SetRowCount(rows);
    grid.SetColCount(1);
    grid.SetFixedCols(0);
    grid.SetFixedRows(0);
    grid.DefaultDrawing = false;
    grid.SetGridOptions(0);
    grid.SetDefaultRowHeight(20);
    grid.show();
    // The bar's width is added to the window so the client area keeps the requested width. Only
    // ssVertical gets this allowance.
    const int barWidth = bars == ssVertical ? TCustomControl::SystemScrollBarSize(sbVertical) : 0;
    grid.resize(width + barWidth, height);
    // Has to follow the resize, since it reads the client width that the resize produces.
    grid.SetDefaultColWidth(grid.ClientWidth());
    (void)QTest::qWaitForWindowExposed(&grid);
    grid.SetFocus();
    QCoreApplication::processEvents();
    grid.Drawn.clear();
    grid.Log.clear();
}

// Makes a 5-column, 100-row grid with a fixed row and column, grid lines and
// the grid's own drawing, shown and painted.
inline void ShowAsTable(TDemoGrid& grid, int width, int height) {
    grid.SetBorderStyle(bsNone);
    grid.SetScrollBars(ssNone);
    // Column count, fixed cells and options keep their defaults. With the line gap a row takes 21
    // pixels, so row 1 starts at y 21 and row 2 at y 42.
    grid.SetRowCount(100);
    grid.SetDefaultRowHeight(20);
    grid.SetDefaultColWidth(50);
    grid.show();
    grid.resize(width, height);
    (void)QTest::qWaitForWindowExposed(&grid);
    grid.SetFocus();
    QCoreApplication::processEvents();
    grid.Drawn.clear();
    grid.Log.clear();
}

// Overlapping rectangles merge, so two regions compare by the area they cover. An empty list gives
// an empty region.
inline QRegion RegionOf(std::initializer_list<TRect> rects) {
    QRegion region;
    for (const TRect& r : rects) {
        region += ToQRect(r);
    }
    return region;
}
