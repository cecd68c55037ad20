/*
 * Fills a combo box with the drives that driveSource returns, with "/" always first. shown_ holds
 * the index last reported, so changed() fires only when the box really lands on another drive. A
 * user's choice arrives through currentIndexChanged. refresh and showDriveOf change the index
 * under a QSignalBlocker and then settle shown_ themselves.
 */
#include "toolkit/DriveBox.h"

#include "toolkit/ShownText.h"

#include <QSignalBlocker>
#include <QStyle>

#include <filesystem>

namespace vistrel::ui {

// By default the drives come from the mount table, labelled through deviceLabel.
std::function<std::vector<Drive>()> DriveBox::driveSource = [] {
    return drivesFromMountTable(readMountTable(), deviceLabel);
};

DriveBox::DriveBox(QWidget* parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index changes made while signals were blocked have already set shown_, so only a real
        // move is reported.
        if (index == shown_)
            return;
        shown_ = index;
        emit changed();
    });
    refresh();
    // The error_code form keeps a failing current_path from throwing in the constructor.
    std::error_code ec;
    showDriveOf(std::filesystem::current_path(ec).string());
}

std::string DriveBox::drive() const
{
    const int index = currentIndex();
    // An index outside the list, such as -1 on an empty box, reads as "/".
    return index >= 0 && index < static_cast<int>(drives_.size()) ? drives_[static_cast<std::size_t>(index)].mountPoint
                                                                   : std::string("/");
}

int DriveBox::indexOf(const std::string& mountPoint) const
{
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        if (drives_[i].mountPoint == mountPoint)
            return static_cast<int>(i);
    }
    return -1;
}

void DriveBox::setDrive(const std::string& mountPoint)
{
    const int index = indexOf(mountPoint);
    if (index >= 0)
        setCurrentIndex(index);
}

void DriveBox::showDriveOf(const std::string& directory)
{
    const int index = indexOf(driveOf(directory));
    // A directory whose drive is not listed, or is already shown, leaves the box as it is.
    if (index < 0 || index == currentIndex())
        return;
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
    shown_ = index;
}

std::string DriveBox::driveOf(const std::string& directory) const
{
    return vistrel::driveOf(drives_, directory);
}

void DriveBox::refresh()
{
    // The chosen mount point is read before clear(), so the same drive can be found again in the
    // new list.
    const std::string chosen = drive();
    std::vector<Drive> fresh = driveSource();
    // When the source does not put "/" first, an unlabelled "/" is put in front, so index 0 is
    // always the root.
    if (fresh.empty() || fresh.front().mountPoint != "/")
        fresh.insert(fresh.begin(), Drive{"/", {}});
    {
        const QSignalBlocker quiet(this);
        clear();
        drives_ = std::move(fresh);
        const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
        for (const Drive& d : drives_) {
            QString text = shownText(d.mountPoint);
            if (!d.label.empty())
                text += QStringLiteral("  [%1]").arg(shownText(d.label));
            addItem(icon, text);
        }
        const int index = indexOf(chosen);
        setCurrentIndex(index >= 0 ? index : 0);
    }
    // A drive that went away leaves the box on "/", which is a change.
    if (currentIndex() != shown_) {
        // shown_ is still negative only on the refresh called from the constructor, so building
        // the box reports nothing.
        const bool first = shown_ < 0;
        shown_ = currentIndex();
        if (!first)
            emit changed();
    }
}

void DriveBox::showPopup()
{
    refresh();
    QComboBox::showPopup();
}

} // namespace vistrel::ui
