/*
 * Runs argument lists from a table through ParseCommandLine and compares the action, start folder,
 * error text and order that come back. Each table entry becomes its own test, and PrintTo shows a
 * failing one as a typed command line. The fields are checked on refusals too, so what was parsed
 * before the bad argument counts.
 */
#include "window/CommandLine.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

struct CommandLineCase {
    std::vector<const char*> arguments; // after the program's name
    TCommandLineRequest::TAction action;
    // A refusal can still carry a folder: {"/a", "/b"} keeps "/a" and refuses the second.
    std::optional<std::string> startFolder;
    std::string error;
    // True is size, false is name, unset means that no valid --order was given.
    std::optional<bool> orderBySize = std::nullopt;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandLineCase.
void PrintTo(const CommandLineCase& c, std::ostream* out) {
    *out << "rootline";
    for (const char* argument : c.arguments)
        *out << " '" << argument << "'";
}

// Arguments count from left to right: the first --help, --version or unknown option decides, and a
// later --order replaces an earlier one. After "--" even "--help" is a folder.
const CommandLineCase kCases[] = {
    {{}, TCommandLineRequest::Run, std::nullopt, ""},
    {{"/home/me"}, TCommandLineRequest::Run, "/home/me", ""},
    {{"relative folder"}, TCommandLineRequest::Run, "relative folder", ""},
    {{"-"}, TCommandLineRequest::Run, "-", ""},
    {{"--", "-platform"}, TCommandLineRequest::Run, "-platform", ""},
    {{"--", "--help"}, TCommandLineRequest::Run, "--help", ""},
    {{"--help"}, TCommandLineRequest::ShowHelp, std::nullopt, ""},
    {{"-h"}, TCommandLineRequest::ShowHelp, std::nullopt, ""},
    {{"/tmp", "--help", "--bogus"}, TCommandLineRequest::ShowHelp, "/tmp", ""},
    {{"--version"}, TCommandLineRequest::ShowVersion, std::nullopt, ""},
    {{"--version", "--help"}, TCommandLineRequest::ShowVersion, std::nullopt, ""},
    {{"--bogus"}, TCommandLineRequest::Refuse, std::nullopt, "unknown option --bogus (try --help)"},
    {{"-platform", "offscreen"},
     TCommandLineRequest::Refuse,
     std::nullopt,
     "unknown option -platform (try --help)"},
    {{"--bogus", "--help"},
     TCommandLineRequest::Refuse,
     std::nullopt,
     "unknown option --bogus (try --help)"},
    {{"/a", "/b"}, TCommandLineRequest::Refuse, "/a", "only one PATH, please"},
    {{"--order=size", "/a"}, TCommandLineRequest::Run, "/a", "", true},
    {{"/a", "--order", "name"}, TCommandLineRequest::Run, "/a", "", false},
    {{"--order=name", "--order=size"}, TCommandLineRequest::Run, std::nullopt, "", true},
    {{"--", "--order=size"}, TCommandLineRequest::Run, "--order=size", ""},
    {{"--order=Size"},
     TCommandLineRequest::Refuse,
     std::nullopt,
     "--order Size: not size or name"},
    {{"--order"}, TCommandLineRequest::Refuse, std::nullopt, "--order needs size or name"},
};

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, TellsWhatTheArgumentsAskFor) {
    const CommandLineCase& c = GetParam();
    // argv[0] is the program's name, so the empty case passes a count of 1.
    std::vector<const char*> argv{"rootline"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const TCommandLineRequest request =
        ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(request.Action, c.action);
    EXPECT_EQ(request.CommandLine.StartFolder, c.startFolder);
    EXPECT_EQ(request.Error, c.error);
    EXPECT_EQ(request.CommandLine.OrderBySize, c.orderBySize);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, testing::ValuesIn(kCases));

} // namespace
