// A one-line field that holds a path as the file system's bytes. Linux file
// names need not be valid text (a folder named on an old disk or share), so
// the field shows the bytes decoded, which may lose some, and gives back the
// bytes it was given, which the program uses and stores.
#pragma once

#include <QLineEdit>

#include <string>

namespace vistrel::ui {

class PathField : public QLineEdit {
    Q_OBJECT
public:
    explicit PathField(QWidget* parent = nullptr);

    // Shows the path decoded and keeps its bytes.
    void setPath(const std::string& path);
    // The bytes last set, while the field still shows them; once other text
    // has been put in (by setText or typing), that text encoded.
    std::string path() const;

private:
    std::string path_;
    QString shown_;
};

} // namespace vistrel::ui
