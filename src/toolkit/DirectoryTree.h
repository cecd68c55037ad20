// The directory tree of the directory dialogs: its directory with the folders
// above it, each one step further indented, and the folders inside it below.
// Double-click or Enter on an entry moves into that folder. Browsing can
// cross into another mounted file system, which on Linux is only a folder.
//
// Paths are the file system's bytes; the tree shows them decoded.
#pragma once

#include <QListWidget>

#include <string>
#include <vector>

namespace vistrel::ui {

class DirectoryTree : public QListWidget {
    Q_OBJECT
public:
    // Starts in the process's working directory.
    explicit DirectoryTree(QWidget* parent = nullptr);

    // Absolute, with "." and ".." resolved and no trailing "/" except for "/".
    const std::string& directory() const { return directory_; }

    // Moves to a directory and emits changed(). An empty path and the
    // directory the tree already shows change nothing. A relative path is
    // taken against the working directory. Throws InOutError when the
    // directory cannot be entered; the tree then stays where it is.
    void setDirectory(const std::string& path);

    // Reads the subdirectories again, staying in the same directory. Throws
    // InOutError when it can no longer be listed.
    void reread();

    int itemHeight() const { return itemHeight_; }
    void setItemHeight(int height);

    // The folder an entry stands for.
    std::string entryPath(int row) const;
    // How deep the entry's folder lies: 0 for "/".
    int entryLevel(int row) const;
    // The entry of the directory itself; those above it are its parents.
    int directoryRow() const { return directoryRow_; }
    // Moves into the folder of an entry, as a double-click does.
    void openEntry(int row);

signals:
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void fill(const std::vector<std::string>& names);

    std::string directory_;
    int directoryRow_ = 0;
    int itemHeight_ = 16;
};

} // namespace vistrel::ui
