/*
 * Builds, on the first call, the one ProgramServices record the windows read, filled with the
 * program's own sources. Callers get it by reference, so a member a test replaces stays replaced
 * for every later call until the test puts the old one back.
 */
#include "forms/ProgramServices.h"

#include "core/SettingsText.h"
#include "core/SteamLibrarySource.h"

#include <QCoreApplication>
#include <QDir>
#include <QScreen>

ProgramServices& programServices()
{
    static ProgramServices services{
        [] { return vistrel::settingsFilePath(vistrel::executablePath()); },
        [] { return std::make_unique<vistrel::SteamLibrarySource>(); },
        [] {
            // Read at each call of the help-folders function, so the list starts from the running
            // program's folder.
            const QString programFolder = QCoreApplication::applicationDirPath();
            QStringList folders{programFolder};
#ifdef VISTREL_DATADIR_FROM_BIN
            // <prefix>/bin/Vistrel reads <prefix>/share/vistrel.
            folders.append(
                QDir::cleanPath(programFolder + QLatin1Char('/') + QStringLiteral(VISTREL_DATADIR_FROM_BIN)));
#endif
            return folders;
        },
        [](const QScreen& screen) { return screen.availableGeometry(); },
    };
    return services;
}
