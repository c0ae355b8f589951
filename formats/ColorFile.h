#pragma once

#include "platform/ui/Color.h"

#include <string>

// The four colours of the size outline view that the user chooses, in the
// order of the colour file's lines.
enum TViewColor { vcWindow, vcBar, vcText, vcBarText };
constexpr TViewColor kViewColors[] = {vcWindow, vcBar, vcText, vcBarText};

// The view's four colours, reached through the view's own setters, which
// repaint only when a colour changes.
class TViewColors {
public:
    virtual ~TViewColors() = default;
    virtual TColor Get(TViewColor which) const = 0;
    virtual void Set(TViewColor which, TColor color) = 0;
};

// TViewColors of a view with the platform's background and font colours and
// its own bar colours (the outline view).
template <class View> class TViewColorsOf final : public TViewColors {
public:
    explicit TViewColorsOf(View& view) : View_(view) {}

    TColor Get(TViewColor which) const override {
        switch (which) {
        case vcWindow:
            return View_.Color();
        case vcBar:
            return View_.BarColor();
        case vcText:
            return View_.FontColor();
        case vcBarText:
            return View_.BarTextColor();
        }
        return clBlack;
    }

    void Set(TViewColor which, TColor color) override {
        switch (which) {
        case vcWindow:
            View_.SetColor(color);
            break;
        case vcBar:
            View_.SetBarColor(color);
            break;
        case vcText:
            View_.SetFontColor(color);
            break;
        case vcBarText:
            View_.SetBarTextColor(color);
            break;
        }
    }

private:
    View& View_;
};

// Where the colour file is read and written (Linux paths). Read is empty when
// there is no file to read.
struct TColorFilePaths {
    std::string Read;
    std::string Write;
};

// The file "Rootline.ini" lives beside the executable when that folder is
// writable, else in the user's configuration folder. A file is read from the
// folder it would be written to, else from the other one, so that a file
// shipped beside a system-wide executable still serves until the user saves
// colours of their own.
TColorFilePaths ColorFilePaths(const std::string& programFolder, const std::string& configFolder);
TColorFilePaths ColorFilePaths();

// Points the program's colour file at other folders (each ending in "/"), as
// tests need; empty folders go back to the executable's and the user's.
void SetColorFileFolders(std::string programFolder, std::string configFolder);

// Sets the view's colours from the file, one line at a time; a file that does
// not exist leaves them as they are. A line without a number reads as 0. An
// unreadable file or a line that does not begin with a number throws
// EInOutError ("Invalid numeric input"), keeping the colours set before it.
void LoadColorFile(TViewColors& view, const std::string& path);
void LoadColorFile(TViewColors& view);

// Writes the view's four colours, one line each with its label, replacing the
// file only once it is complete. Throws EInOutError with the file's path and
// the reason ("/opt/rootline/Rootline.ini: Read-only file system") when the
// file cannot be written; the old file then stays as it was. The second form
// creates the configuration folder when the file goes there.
void SaveColorFile(const TViewColors& view, const std::string& path);
void SaveColorFile(const TViewColors& view);
