// The drives a user browses, taken from the kernel's mount table: the root
// first, then a separate /home, then removable and extra disks where the
// desktop mounts them (/media, /run/media/<user>, /mnt). System mounts
// (/proc, /sys, /run, /boot, ...) are no drives.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

struct Drive {
    std::string mountPoint;
    // The file system's label; empty when it has none.
    std::string label;

    bool operator==(const Drive&) const = default;
};

// The drives of a table in /proc/self/mounts form. `labelOf` is asked for
// the label of each drive's device (the first column). "/" is always first,
// also when the table lacks it; a mount point mounted over again appears once.
std::vector<Drive> drivesFromMountTable(std::string_view table,
                                        const std::function<std::string(const std::string& device)>& labelOf);

// The drive a path lies on: the longest mount point of `drives` that is the
// path or one of its parents; "/" when none is.
std::string driveOf(const std::vector<Drive>& drives, std::string_view path);

// /proc/self/mounts, or "" when it cannot be read.
std::string readMountTable();

// The label of a block device from /dev/disk/by-label; "" when it has none.
std::string deviceLabel(const std::string& device);

} // namespace vistrel
