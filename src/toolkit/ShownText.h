// The core hands paths, file names and the texts made from them over as the
// file system's bytes; this is how every window shows them. Bytes that are
// not valid in the user's encoding are shown as best they can be, and the
// windows keep the bytes wherever they act on a path.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

namespace vistrel::ui {

inline QString shownText(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

} // namespace vistrel::ui
