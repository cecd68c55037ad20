// The program's entry: creates the windows hidden, in their fixed order, and
// runs the event loop. The splash is created first and so is the
// application's main window: the loop shows it, and closing it ends the
// program.
#include "forms/FormCreation.h"
#include "toolkit/Application.h"

#include <QApplication>
#include <QIcon>

// A harness can build this file under another entry name and run the same
// start-up from a main() of its own.
#ifndef VISTREL_ENTRY
#define VISTREL_ENTRY main
#endif

int VISTREL_ENTRY(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    Q_INIT_RESOURCE(vistrel);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));
    QGuiApplication::setDesktopFileName(QStringLiteral(VISTREL_DESKTOP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vistrel/MAINICON.png")));

    vistrel::ui::Application app;
    createAllForms(app);
    return app.run();
}
