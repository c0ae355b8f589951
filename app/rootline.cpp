// The window program: the application object, the program's windows, and the
// message loop until the main window is closed.

#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "platform/HelpViewer.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Rootline"));
    THelpViewer::Instance().SetHelpFile(QString::fromLatin1(kHelpFileName));

    // The dialogs belong to the main window, so closing it is closing the
    // last window, which ends the message loop.
    TProgramWindows windows = CreateProgramWindows();
    windows.DiskspanMain->show();
    application.exec();
    return 0;
}
