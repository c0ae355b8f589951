/*
 * Checks how the four view colours are read from and written to a small text file, and which
 * folder that file is taken from. The load and save tests put a ViewDouble behind TViewColorsOf,
 * so colours pass between file and view without a window. The place tests either ask
 * ColorFilePaths directly or set the folders with SetColorFileFolders and save without naming a
 * path. Those folders outlast the call, so each test that sets them sets them again once it has
 * saved.
 */
#include "formats/ColorFile.h"
#include "platform/EInOutError.h"
#include "support/FileBytes.h"
#include "support/ScratchDirectory.h"
#include "support/ViewDouble.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Colors = std::array<TColor, 4>;

// The exact bytes that saving an untouched ViewDouble must give, so it serves both as load input
// and as the expected output. The bar's 12632256 is 0xC0C0C0, the value the hexadecimal load case
// spells as $C0C0C0.
const std::string kInitialFile = "-6 : Window color\r\n"
                                 "12632256 : Bar color\r\n"
                                 "-9 : Text color\r\n"
                                 "0 : Bar text color\r\n";

// The colours are checked in failing cases too, since values read before the error are expected to
// stay set.
struct LoadCase {
    const char* what;
    std::string contents;
    Colors colors;     // window, bar, text, bar text after loading
    const char* error; // the message of the error, or nullptr
};

// GoogleTest finds this overload by the argument's type and prints the case's description instead
// of the raw bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.what;
}

// The view starts in colours no case produces, so that a colour left alone shows.
constexpr Colors kBefore{1, 2, 3, 4};

// A number must be followed by a blank or a line end, which is why "12632256:" is refused while
// "12632256 : Bar color" is read; the text after it is ignored. Blank lines before a number are
// skipped, and values missing at the end become 0. A decimal value must fit 32 signed bits, but
// $FFFFFFFF is taken as the bit pattern of -1. After an error the colours not yet reached keep the
// 2, 3 and 4 of kBefore.
const LoadCase kLoadCases[] = {
    {"the initial colours", kInitialFile, {clWindow, clSilver, clWindowText, clBlack}, nullptr},
    {"an empty file", "", {0, 0, 0, 0}, nullptr},
    {"lines ended by LF alone", "255\n65280\n16711680\n0\n", {255, 0, 0, 0}, nullptr},
    {"no blank before the colon",
     "-6 : Window color\r\n12632256: Bar color\r\n-9 : Text color\r\n0 : Bar text color\r\n",
     {clWindow, 2, 3, 4},
     "Invalid numeric input"},
    {"a hexadecimal value",
     "-6\r\n$C0C0C0 : Bar color\r\n$c0c0c0\r\n$0\r\n",
     {clWindow, clSilver, clSilver, 0},
     nullptr},
    {"a blank first line",
     "\r\n" + kInitialFile,
     {clWindow, clSilver, clWindowText, clBlack},
     nullptr},
    {"any 32-bit value",
     "2147483647\r\n-2147483648\r\n$FFFFFFFF\r\n+1234567\r\n",
     {2147483647, -2147483647 - 1, -1, 1234567},
     nullptr},
    {"a value beyond 32 bits",
     "255\r\n2147483648 : Bar color\r\n",
     {255, 2, 3, 4},
     "Invalid numeric input"},
    {"too few values", "255 : Window color\r\n65280 : Bar color\r\n", {255, 65280, 0, 0}, nullptr},
    {"an end-of-file mark",
     "255\r\n\x1a"
     "65280\r\n-9\r\n0\r\n",
     {255, 0, 0, 0},
     nullptr},
    {"a damaged first line", "Window\r\n" + kInitialFile, {1, 2, 3, 4}, "Invalid numeric input"},
};

class LoadColorFileCases : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadColorFileCases, SetsTheColoursReadBeforeAnyError) {
    const LoadCase& c = GetParam();
    ScratchDirectory folder;
    const std::string path = folder.WriteFile("Rootline.ini", c.contents);
    ViewDouble view;
    view.colors = kBefore;
    TViewColorsOf<ViewDouble> colors(view);

    // Stays empty when nothing is thrown, which is what a case with a null error expects.
    std::string error;
    try {
        LoadColorFile(colors, path);
    } catch (const EInOutError& e) {
        error = e.what();
    }
    EXPECT_EQ(view.colors, c.colors);
    EXPECT_EQ(error, c.error ? c.error : "");
}

INSTANTIATE_TEST_SUITE_P(Contents, LoadColorFileCases, testing::ValuesIn(kLoadCases));

// With no file to read, loading neither throws nor touches the view: the colours stay as
// ViewDouble starts them, and the repaint count stays 0.
TEST(LoadColorFile, MissingFileKeepsTheColours) {
    ScratchDirectory folder;
    ViewDouble view;
    TViewColorsOf<ViewDouble> colors(view);
    LoadColorFile(colors, folder / "Rootline.ini");
    LoadColorFile(colors, "");
    LoadColorFile(colors, folder.MakeDirectory("folder.ini")); // a folder is no file
    EXPECT_EQ(view.colors, (Colors{clWindow, clSilver, clWindowText, clBlack}));
    EXPECT_EQ(view.repaints, 0);
}

TEST(SaveColorFile, WritesFourLabelledLinesThatReadBack) {
    ScratchDirectory folder;
    const std::string path = folder / "Rootline.ini";
    ViewDouble view;
    TViewColorsOf<ViewDouble> colors(view);
    SaveColorFile(colors, path);
    EXPECT_EQ(ReadBytes(path), kInitialFile);

    // The two ends of the 32-bit range must survive the trip. The smallest is written as a
    // subtraction because 2147483648 does not fit an int. 0x7B2D4E has three different bytes, so
    // swapped channels would show.
    view.colors = {2147483647, -2147483647 - 1, clRed, 0x7B2D4E};
    SaveColorFile(colors, path);
    // A second view starts with its own colours, so a match can come only from the file.
    ViewDouble reader;
    TViewColorsOf<ViewDouble> readerColors(reader);
    LoadColorFile(readerColors, path);
    EXPECT_EQ(reader.colors, view.colors);
}

TEST(SaveColorFile, FailureKeepsTheOldFileWhole) {
    ScratchDirectory folder;
    ViewDouble view;
    TViewColorsOf<ViewDouble> colors(view);
    // A folder of the file's name cannot be replaced by a file.
    folder.MakeDirectory("Rootline.ini/keep");
    // The folder is not empty, so it cannot simply be swapped for a file. The save has to throw
    // and leave its content in place.
    EXPECT_THROW(SaveColorFile(colors, folder / "Rootline.ini"), EInOutError);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Rootline.ini/keep"));
    EXPECT_THROW(SaveColorFile(colors, folder / "missing/Rootline.ini"), EInOutError);
    // Only the Rootline.ini folder may remain: a failed save leaves no temporary file behind and
    // does not create the missing folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

// --- where the file lives --------------------------------------------------

struct PlaceCase {
    const char* what;
    bool besideProgram; // a file beside the executable
    bool inConfig;      // a file in the configuration folder
    const char* read;   // "program", "config" or ""
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
    *out << c.what;
}

// Builds the path without creating the folder, which some tests rely on. The trailing slash is
// needed because file names are appended directly.
std::string Folder(const ScratchDirectory& scratch, const std::string& name) {
    return scratch / name + "/";
}

class ColorFilePlaces : public testing::TestWithParam<PlaceCase> {};

TEST_P(ColorFilePlaces, WritableProgramFolderComesFirst) {
    const PlaceCase& c = GetParam();
    ScratchDirectory scratch;
    const std::string program = scratch.MakeDirectory("bin") + "/";
    const std::string config = Folder(scratch, "config");
    if (c.besideProgram) {
        scratch.WriteFile("bin/Rootline.ini", "0\r\n");
    }
    if (c.inConfig) {
        scratch.WriteFile("config/Rootline.ini", "0\r\n");
    }
    const TColorFilePaths paths = ColorFilePaths(program, config);
    // The place to write does not depend on which files exist: the program's folder can be written
    // here, so it is chosen in all four cases. Only the place to read varies, with the program's
    // folder winning when both hold a file.
    EXPECT_EQ(paths.Write, program + "Rootline.ini");
    // The wrapping in std::string makes == compare the text and not the pointers.
    const std::string expected = std::string(c.read) == "program"  ? program + "Rootline.ini"
                                 : std::string(c.read) == "config" ? config + "Rootline.ini"
                                                                   : "";
    EXPECT_EQ(paths.Read, expected);
}

const PlaceCase kPlaceCases[] = {
    {"no file", false, false, ""},
    {"beside the program", true, false, "program"},
    {"in the configuration folder", false, true, "config"},
    {"in both", true, true, "program"},
};

INSTANTIATE_TEST_SUITE_P(Files, ColorFilePlaces, testing::ValuesIn(kPlaceCases));

TEST(ColorFilePlaces, UnknownProgramFolderIsNeverTheCurrentOne) {
    ScratchDirectory scratch;
    const std::string config = Folder(scratch, "config");
    const std::string saved = std::filesystem::current_path();
    std::filesystem::current_path(scratch.Path());
    // A decoy in the working directory: a path that came out relative would find this file and be
    // reported as the one to read.
    scratch.WriteFile("Rootline.ini", "0\r\n");
    const TColorFilePaths paths = ColorFilePaths("", config);
    // The working directory belongs to the whole process, so it is put back before the checks.
    std::filesystem::current_path(saved);
    EXPECT_EQ(paths.Write, config + "Rootline.ini");
    EXPECT_EQ(paths.Read, "");
}

TEST(ColorFilePlaces, ProgramFolderThatCannotBeWrittenSendsTheFileToTheConfigFolder) {
    ScratchDirectory scratch;
    // This folder is never created, so no file can be written in it.
    const std::string program = Folder(scratch, "gone");
    const std::string config = Folder(scratch, "config");
    SetColorFileFolders(program, config);
    ViewDouble view;
    view.colors[1] = clRed;
    TViewColorsOf<ViewDouble> colors(view);
    SaveColorFile(colors); // creates the configuration folder
    SetColorFileFolders("", "");
    EXPECT_EQ(ColorFilePaths(program, config).Read, config + "Rootline.ini");
    // The 22 characters are the first line with its CR LF, 19 in all, and then the three digits of
    // clRed, 255, as the bar colour.
    EXPECT_EQ(ReadBytes(config + "Rootline.ini").substr(0, 22), "-6 : Window color\r\n255");
}

TEST(ColorFilePlaces, ShippedFileServesUntilTheUserSavesAsUser) {
    // Permission bits do not hold root back, so the folder made read-only below would still be
    // writable.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into every folder";
    }
    ScratchDirectory scratch;
    const std::string program = scratch.MakeDirectory("bin") + "/";
    const std::string config = Folder(scratch, "config");
    scratch.WriteFile("bin/Rootline.ini", kInitialFile);
    // Without write permission no file can be added to the folder, but the one in it can still be
    // read. The mode is put back at the end, because files cannot be removed from such a folder
    // either.
    ASSERT_EQ(::chmod(program.c_str(), 0555), 0);

    EXPECT_EQ(ColorFilePaths(program, config).Read, program + "Rootline.ini");
    SetColorFileFolders(program, config);
    ViewDouble view;
    view.colors[1] = clRed;
    TViewColorsOf<ViewDouble> colors(view);
    SaveColorFile(colors);
    SetColorFileFolders("", "");
    const TColorFilePaths paths = ColorFilePaths(program, config);
    EXPECT_EQ(paths.Write, config + "Rootline.ini");
    // Both folders now hold a file and the configuration folder wins, unlike the case "in both"
    // above: the program's folder comes first only while it can be written.
    EXPECT_EQ(paths.Read, config + "Rootline.ini");
    EXPECT_EQ(ReadBytes(program + "Rootline.ini"), kInitialFile);
    ::chmod(program.c_str(), 0755);
}

// Run by tests/platform/mounts_test.sh, where "readonly" is a read-only tmpfs:
// neither the program's folder nor a configuration folder in it can be written.
TEST(ColorFileMounts, SaveOnAReadOnlyDriveNamesTheFileAndTheReason) {
    const char* fixture = std::getenv("ROOTLINE_MOUNT_FIXTURE");
    if (fixture == nullptr) {
        GTEST_SKIP() << "needs the mount namespace of mounts_test.sh";
    }
    const std::string program = std::string(fixture) + "/readonly/";
    const std::string config = program + "home/.config/rootline/";
    SetColorFileFolders(program, config);
    ViewDouble view;
    TViewColorsOf<ViewDouble> colors(view);
    std::string message;
    try {
        SaveColorFile(colors);
    } catch (const EInOutError& e) {
        message = e.what();
    }
    SetColorFileFolders("", "");
    // The error names the file in the configuration folder, the fallback, and not the one beside
    // the program. The reason is the system's own text for a read-only file system.
    EXPECT_EQ(message, config + "Rootline.ini: Read-only file system");
    EXPECT_TRUE(std::filesystem::is_empty(program));
}

} // namespace
