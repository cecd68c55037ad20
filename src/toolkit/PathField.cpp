#include "toolkit/PathField.h"

#include "toolkit/ShownText.h"

#include <QFile>

namespace vistrel::ui {

PathField::PathField(QWidget* parent)
    : QLineEdit(parent)
{
}

void PathField::setPath(const std::string& path)
{
    path_ = path;
    shown_ = shownText(path);
    setText(shown_);
}

std::string PathField::path() const
{
    const QString shown = text();
    // Two byte strings can show as the same text; the bytes set last win.
    if (shown == shown_)
        return path_;
    return QFile::encodeName(shown).toStdString();
}

} // namespace vistrel::ui
