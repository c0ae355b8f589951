#pragma once

#include <optional>
#include <string>

// What the window program was started with, handed to its main window.
struct TCommandLine {
    // The folder PATH to read once the window is up.
    std::optional<std::string> StartFolder;
    // --order=size or --order=name: the order of the subfolders for this
    // run, in place of the one kept from the last.
    std::optional<bool> OrderBySize;
};

// The --help text of the window program.
extern const char* const kRootlineUsage;

// What the arguments ask for. They are read before any window exists, so
// that --help, --version and a wrong argument are answered also where no
// display can be opened.
struct TCommandLineRequest {
    enum TAction { Run, ShowHelp, ShowVersion, Refuse };
    TAction Action = Run;
    TCommandLine CommandLine;
    // Why the arguments were refused: one line, without the program's name.
    std::string Error;
};

TCommandLineRequest ParseCommandLine(int argc, const char* const* argv);
