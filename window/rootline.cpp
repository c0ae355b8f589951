// The window program: the command line, the application object, the
// program's windows, and the message loop until the main window is closed.

#include "RootlineVersion.h"
#include "platform/HelpViewer.h"
#include "platform/MountTableWatch.h"
#include "platform/OpenFileLimit.h"
#include "platform/ui/Application.h"
#include "window/CommandLine.h"
#include "window/MainWindow.h"
#include "window/ProgramWindows.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Answered before the application object exists, which needs a display.
    const TCommandLineRequest request = ParseCommandLine(argc, argv);
    switch (request.Action) {
    case TCommandLineRequest::ShowHelp:
        std::fputs(kRootlineUsage, stdout);
        return 0;
    case TCommandLineRequest::ShowVersion:
        std::printf("rootline %s\n", kRootlineVersion);
        return 0;
    case TCommandLineRequest::Refuse:
        std::fprintf(stderr, "rootline: %s\n", request.Error.c_str());
        return 2;
    case TCommandLineRequest::Run:
        break;
    }

    // Short of descriptors, Qt and GLib would end the program in the middle
    // of something, or the window would hang waiting for the X server.
    if (OpenFileLimit() < kWindowLeastDescriptors) {
        std::fprintf(stderr,
                     "rootline: the window needs %zu files open at once, and only %zu are "
                     "allowed (ulimit -n)\n",
                     kWindowLeastDescriptors, OpenFileLimit());
        return 1;
    }

    // Qt sees only the program's name: the arguments are all ours, and a
    // PATH that looks like one of Qt's options stays a PATH.
    int qtArgc = 1;
    TApplication application(qtArgc, argv);
    application.setApplicationName(QStringLiteral("Rootline"));
    THelpViewer::Instance().SetHelpFile(QString::fromLatin1(kHelpFileName));

    // The dialogs belong to the main window, so closing it is closing the
    // last window, which ends the message loop.
    TProgramWindows windows = CreateProgramWindows(request.CommandLine);
    // Drives mounted and unmounted while the program runs come and go in the
    // drive bar.
    const TMountTableWatch mounts(
        [main = windows.DiskspanMain.get()] { main->MountTableChanged(); });
    windows.DiskspanMain->show();
    application.exec();
    return 0;
}
