#include "toolkit/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vistrel::ui {

bool moveToTrash(const QString& path)
{
    // Where the user's data folder (~/.local/share) does not exist yet, Qt
    // 6.4 builds "files" and "info" in the working directory instead and
    // calls that a success: the folder is made first, and a file that still
    // lands anywhere but under an absolute trash path goes back.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    if (QFileInfo(inTrash).isAbsolute())
        return true;
    const QFileInfo where(inTrash);
    if (QFile::rename(where.absoluteFilePath(), path))
        QFile::remove(where.absolutePath() + QStringLiteral("/../info/") + where.fileName()
                      + QStringLiteral(".trashinfo"));
    return false;
}

} // namespace vistrel::ui
