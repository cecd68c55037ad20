// The program's entry: creates the windows hidden, in their fixed order, and
// runs the event loop. The splash is created first and so is the
// application's main window: the loop shows it, and closing it ends the
// program.
#include "core/ProgramInfo.h"
#include "core/Version.h"
#include "forms/FormCreation.h"
#include "toolkit/Application.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

// A harness can build this file under another entry name and run the same
// start-up from a main() of its own.
#ifndef VISTREL_ENTRY
#define VISTREL_ENTRY main
#endif

int VISTREL_ENTRY(int argc, char** argv)
{
    // Answered before Qt starts, so that they need no display. Any other
    // argument is left to Qt, which takes its own (-platform, -session, ...).
    switch (vistrel::findInfoRequest(argc, argv)) {
    case vistrel::InfoRequest::Help:
        std::fputs("usage: Vistrel [--tray | --help | --version]\n"
                   "  --tray     start in the notification area with the automatic export\n"
                   "             running at the interval used last\n"
                   "To export from a terminal, see vistrel-export --help.\n",
                   stdout);
        return 0;
    case vistrel::InfoRequest::Version:
        std::fputs(vistrel::versionText("Vistrel").c_str(), stdout);
        return 0;
    case vistrel::InfoRequest::None:
        break;
    }

    QApplication qtApp(argc, argv);
    Q_INIT_RESOURCE(vistrel);
    QCoreApplication::setApplicationVersion(QStringLiteral(VISTREL_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(VISTREL_DESKTOP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vistrel/MAINICON.png")));

    const bool tray = vistrel::findTrayRequest(argc, argv);
    vistrel::ui::Application app;
    createAllForms(app);
    if (tray)
        startInTray(app);
    return app.run();
}
