#pragma once

#include "platform/ui/Color.h"
#include "tree/DirectoryRead.h"
#include "tree/OutlineTree.h"
#include "tree/SizeMode.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

// The main window's outline view for as long as the outline control is not
// built: it holds and reads the tree the way the control does, with the same
// calls the window makes, but draws only its background.
class TBlankRootline : public QWidget, private TReadHost {
    Q_OBJECT

public:
    explicit TBlankRootline(QWidget* parent = nullptr);

    // 0 when the tree was read; -1 when the read was cancelled (the tree is
    // then empty) or the path was not found (the tree stays as it was).
    std::int16_t ReadDirectories(const std::string& programPath);
    void CancelRead() { Read.CancelRead(); }
    bool Reading() const { return Read.Reading(); }

    TSizeMode SizeMode() const override { return Mode; }
    void SetSizeMode(TSizeMode mode);

    // The width to which bars are scaled: the client width when last recorded.
    void RecordClientWidth() { BarAreaWidth_ = std::int16_t(width()); }
    std::int16_t BarAreaWidth() const { return BarAreaWidth_; }

    // The background of rows, and the colour of texts off the bars.
    TColor Color() const { return Background; }
    void SetColor(TColor color);
    TColor FontColor() const { return Text; }
    void SetFontColor(TColor color);
    TColor BarColor() const { return Bar; }
    void SetBarColor(TColor color);
    TColor BarTextColor() const { return BarText; }
    void SetBarTextColor(TColor color);

    const TOutlineTree& Tree() const { return Outline; }

    // The path of the top row, after a read.
    std::function<void(QWidget& sender, const std::string& path)> OnPathChange;
    // How far a running read has come, once per directory.
    std::function<void(const TReadProgress& progress)> OnReadProgress;

private:
    void ApplyBackground();
    void PumpMessages(const TReadProgress& progress) override;
    void PathChanged(const std::string& path) override;

    TOutlineTree Outline;
    TDirectoryRead Read{Outline, this};
    TSizeMode Mode = smFileSize;
    std::int16_t BarAreaWidth_ = 0;
    TColor Background = clWindow;
    TColor Text = clWindowText;
    TColor Bar = clBlack;
    TColor BarText = clBlack;
};
