// What the windows take from outside the program, in one place: where the
// settings file is, how an installed Half-Life is found, where the help
// files are, and how much of the screen the desktop leaves to windows. The
// program's own unless a test has put others in (and put back what it found,
// by copying the whole).
#pragma once

#include "core/InstallPathSource.h"

#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class QScreen;

struct ProgramServices {
    // Built anew at each use.
    std::function<std::string()> settingsFile;
    // The source lives for one look-up.
    std::function<std::unique_ptr<vistrel::InstallPathSource>()> installPathSource;
    // The folders a help file is looked for in, first match first: the
    // program's own folder, then the installed data folder.
    std::function<QStringList()> helpFolders;
    // The part of a screen that windows may cover: the screen less the
    // desktop's panels.
    std::function<QRect(const QScreen&)> workArea;
};

ProgramServices& programServices();
