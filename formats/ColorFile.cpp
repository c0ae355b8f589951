/*
 * Finds, reads and writes the small text file that keeps the view's four colours, one line each in
 * the order of kViewColors. ColorFilePaths picks the places from the program's and the user's
 * folders, which SetColorFileFolders can replace; the short forms of LoadColorFile and
 * SaveColorFile ask it anew on each call. Loading and saving depend on the same line order, since
 * the labels are not read back.
 */
#include "formats/ColorFile.h"

#include "platform/DirectorySearch.h"
#include "platform/EInOutError.h"
#include "platform/TextFile.h"
#include "platform/UserFolders.h"

#include <utility>

namespace {

constexpr const char* kColorFileName = "Rootline.ini";

struct TFolders {
    std::string Program;
    std::string Config;
};

TFolders& FolderOverride() {
    static TFolders folders;
    return folders;
}

// Each folder falls back by itself, so overriding one leaves the other at its usual place.
TFolders Folders() {
    const TFolders& override = FolderOverride();
    return {override.Program.empty() ? ExecutableFolder() : override.Program,
            override.Config.empty() ? UserConfigFolder() : override.Config};
}

// Only for the reader of the file; loading ignores them.
const char* LabelOf(TViewColor which) {
    switch (which) {
    case vcWindow:
        return " : Window color";
    case vcBar:
        return " : Bar color";
    case vcText:
        return " : Text color";
    case vcBarText:
        return " : Bar text color";
    }
    return "";
}

void WriteColorFile(const TViewColors& view, const std::string& path) {
    TTextFile file(path);
    file.Create();
    file.CheckIOResult();
    for (TViewColor which : kViewColors) {
        file.WriteInteger(view.Get(which));
        file.WriteText(LabelOf(which));
        file.WriteLineEnd();
        file.CheckIOResult();
    }
    file.Close();
    file.CheckIOResult();
}

// The user did not choose where the file goes, so its failures name it.
template <class Step> void NamingTheFile(const std::string& path, Step step) {
    try {
        step();
    } catch (const EInOutError& error) {
        // Keeps the error code, so that callers can still tell failures apart; only the text gains
        // the path.
        throw EInOutError(error.ErrorCode, path + ": " + error.what());
    }
}

} // namespace

TColorFilePaths ColorFilePaths(const std::string& programFolder, const std::string& configFolder) {
    // Without a known program folder a bare name would land in the current one.
    const std::string besideProgram = programFolder.empty() ? "" : programFolder + kColorFileName;
    const std::string inConfig = configFolder + kColorFileName;
    TColorFilePaths paths;
    paths.Write = FolderWritable(programFolder) ? besideProgram : inConfig;
    // The place not chosen for writing. It is empty when the program folder is unknown, hence the
    // test before looking for a file there.
    const std::string& other = paths.Write == besideProgram ? inConfig : besideProgram;
    if (FileExists(paths.Write)) {
        paths.Read = paths.Write;
    } else if (!other.empty() && FileExists(other)) {
        paths.Read = other;
    }
    return paths;
}

TColorFilePaths ColorFilePaths() {
    const TFolders folders = Folders();
    return ColorFilePaths(folders.Program, folders.Config);
}

void SetColorFileFolders(std::string programFolder, std::string configFolder) {
    FolderOverride() = {std::move(programFolder), std::move(configFolder)};
}

void LoadColorFile(TViewColors& view, const std::string& path) {
    if (path.empty() || !FileExists(path)) {
        return;
    }
    TTextFile file(path);
    file.OpenForReading();
    file.CheckIOResult();
    for (TViewColor which : kViewColors) {
        TColor color = file.ReadInteger();
        // Passes over the label after the number, so the next ReadInteger starts on the next
        // colour's line.
        file.SkipLine();
        file.CheckIOResult();
        view.Set(which, color);
    }
    file.Close();
    file.CheckIOResult();
}

void LoadColorFile(TViewColors& view) {
    LoadColorFile(view, ColorFilePaths().Read);
}

void SaveColorFile(const TViewColors& view, const std::string& path) {
    NamingTheFile(path, [&] { WriteColorFile(view, path); });
}

void SaveColorFile(const TViewColors& view) {
    // Fetched once, so that the path and the prefix test below use the same configuration folder.
    const TFolders folders = Folders();
    const std::string path = ColorFilePaths(folders.Program, folders.Config).Write;
    NamingTheFile(path, [&] {
        // rfind from position 0 matches only at the start, so this asks whether the path begins
        // with the configuration folder. Making the folder inside the step lets its EInOutError
        // name the file too.
        if (path.rfind(folders.Config, 0) == 0) {
            MakeFolder(folders.Config);
        }
        WriteColorFile(view, path);
    });
}
