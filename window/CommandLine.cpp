/*
 * Holds the help text and turns the arguments into one request, without printing or exiting
 * itself. The arguments are walked once from left to right. Help, version or the first wrong
 * argument ends the walk at once, so what follows it is not looked at, while an order or path
 * taken before stays in the request.
 */
#include "window/CommandLine.h"

const char* const kRootlineUsage =
    "Usage: rootline [OPTION]... [PATH]\n"
    "\n"
    "Shows where the space on a drive goes: click a drive button and Rootline reads\n"
    "the drive's whole directory tree and shows it as an outline of directories,\n"
    "each with its size and a bar as long as that size. With PATH, the folder PATH\n"
    "is read as soon as the window is up; a PATH that is a file is opened as a\n"
    "saved read: one that Rootline saved, or an ncdu export (ncdu -o, gdu -o,\n"
    "rootline-scan --ncdu), plain or compressed with gzip or zstd.\n"
    "\n"
    "      --order=size  show every folder's subfolders largest first (in the\n"
    "                    size shown, ties by name), as Options / Order by size;\n"
    "      --order=name  in name order; without either, the order the program\n"
    "                    was left in\n"
    "  -h, --help        show this text and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Qt's own command-line options are not taken; its environment variables\n"
    "(QT_QPA_PLATFORM, QT_SCALE_FACTOR, ...) are.\n"
    "\n"
    "The colours are kept in Rootline.ini beside the program when that folder is\n"
    "writable, else in ~/.config/rootline/ ($XDG_CONFIG_HOME/rootline/); the\n"
    "order in Options.ini there.\n"
    "\n"
    "Exit status: 0 when the window was closed, 1 when fewer files may be open at\n"
    "once than the window needs (ulimit -n), 2 when the arguments are wrong.\n";

TCommandLineRequest ParseCommandLine(int argc, const char* const* argv) {
    TCommandLineRequest request;
    auto refuse = [&request](std::string why) {
        request.Action = TCommandLineRequest::Refuse;
        request.Error = std::move(why);
        return request;
    };
    // Set by the first "--". From then on an argument is taken as PATH even if it looks like an
    // option, as in "-- -h".
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            request.Action = TCommandLineRequest::ShowHelp;
            return request;
        }
        if (!optionsEnded && argument == "--version") {
            request.Action = TCommandLineRequest::ShowVersion;
            return request;
        }
        if (!optionsEnded && (argument == "--order" || argument.rfind("--order=", 0) == 0)) {
            std::string value;
            if (argument == "--order") {
                // Steps onto the value, so that the loop does not take it for a PATH; when
                // "--order" comes last, i reaches argc and nothing is read.
                if (++i == argc)
                    return refuse("--order needs size or name");
                value = argv[i];
            } else {
                // 8 is the length of "--order=". An empty value after it is refused below like any
                // other wrong one.
                value = argument.substr(8);
            }
            if (value != "size" && value != "name")
                return refuse("--order " + value + ": not size or name");
            // Given twice, the later order wins.
            request.CommandLine.OrderBySize = value == "size";
        } else if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            // A lone "-" and an empty argument do not come here; they count as PATH.
            return refuse("unknown option " + argument + " (try --help)");
        } else if (request.CommandLine.StartFolder) {
            return refuse("only one PATH, please");
        } else {
            request.CommandLine.StartFolder = argument;
        }
    }
    return request;
}
