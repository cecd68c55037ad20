// The drive box of the directory dialogs: the mounted file systems a user
// browses (see core/MountTable.h), each shown by mount point and label.
// "Drive C" of the dialogs is "/".
//
// The list is read when the box is made and again each time it is opened, so
// that a stick plugged in meanwhile shows up.
#pragma once

#include "core/MountTable.h"

#include <QComboBox>

#include <functional>
#include <string>
#include <vector>

namespace vistrel::ui {

class DriveBox : public QComboBox {
    Q_OBJECT
public:
    // Where every drive box takes its drives from; tests give their own.
    static std::function<std::vector<Drive>()> driveSource;

    // Starts on the drive of the process's working directory.
    explicit DriveBox(QWidget* parent = nullptr);

    // The chosen drive's mount point.
    std::string drive() const;
    // Chooses a drive by its mount point; emits changed() when that is
    // another drive than before. A mount point not in the list is ignored.
    void setDrive(const std::string& mountPoint);
    // Shows the drive a directory lies on, without emitting changed(): the
    // box follows a tree that was browsed onto another file system.
    void showDriveOf(const std::string& directory);
    // The drive a directory lies on.
    std::string driveOf(const std::string& directory) const;

    const std::vector<Drive>& drives() const { return drives_; }
    // Reads the drives again and stays on the chosen one while it is still
    // mounted, else goes to "/" (emitting changed()).
    void refresh();

    void showPopup() override;

signals:
    void changed();

private:
    int indexOf(const std::string& mountPoint) const;

    std::vector<Drive> drives_;
    int shown_ = -1;
};

} // namespace vistrel::ui
