#include "forms/ProgramState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

ProgramState::ProgramState(QObject* parent)
    : QObject(parent)
{
}

void ProgramState::loadOrCreate(const std::string& path)
{
    vistrel::loadOrCreateSettings(text_, path);
    emit outputFolderChanged();
    emit halfLifeFolderChanged();
}

void ProgramState::save(const std::string& path) const
{
    text_.save(path);
}

std::string ProgramState::exportFolder() const
{
    const std::string chosen = outputFolder();
    return chosen.empty() ? defaultOutputFolder() : chosen;
}

void ProgramState::setOutputFolder(const std::string& path)
{
    text_.setLine(0, path);
    emit outputFolderChanged();
}

void ProgramState::setHalfLifeFolder(const std::string& path)
{
    text_.setLine(1, path);
    emit halfLifeFolderChanged();
}

void ProgramState::addExported(std::int32_t count)
{
    exportedCount_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(exportedCount_)
                                               + static_cast<std::uint32_t>(count));
    emit exportedCountChanged();
}

void ProgramState::resetExportedCount()
{
    exportedCount_ = 0;
    emit exportedCountChanged();
}

// The user's pictures folder (XDG_PICTURES_DIR), where a player looks for
// pictures and where no export mixes its files into the home folder's own;
// the home folder only where there is no pictures folder.
std::string defaultOutputFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString folder = !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
    return QFile::encodeName(folder).toStdString();
}
