// What the windows take from outside the program, in one place: where the
// settings file is, how an installed Half-Life is found, and where the help
// files are. The program's own unless a test has put others in (and put
// back what it found, by copying the whole).
#pragma once

#include "core/InstallPathSource.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <string>

struct ProgramServices {
    // Built anew at each use.
    std::function<std::string()> settingsFile;
    // The source lives for one look-up.
    std::function<std::unique_ptr<vistrel::InstallPathSource>()> installPathSource;
    // The folders a help file is looked for in, first match first: the
    // program's own folder, then the installed data folder.
    std::function<QStringList()> helpFolders;
};

ProgramServices& programServices();
