/*
 * Tests the parsing of mount-table text into the drives a user browses, and the lookup of the
 * drive a path lies on. labelFromTable stands in for the label lookup by device.
 */
#include "core/MountTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vistrel::Drive;
using vistrel::driveOf;
using vistrel::drivesFromMountTable;

namespace {

// Gives labels for two devices; any other device gets an empty label.
std::string labelFromTable(const std::string& device)
{
    if (device == "/dev/sda1")
        return "System";
    if (device == "/dev/sdb1")
        return "MY STICK";
    return "";
}

} // namespace

// The expectation drops sysfs, proc, devtmpfs and tmpfs, /boot/efi, /run/media/me itself,
// /mnt/a/b, the second /mnt/data and the line without fields. It decodes \040 to a space. It puts
// / and /home first and the rest in table order.
TEST(MountTable, ListsTheDrivesAUserBrowses)
{
    const std::string table = "sysfs /sys sysfs rw,nosuid 0 0\n"
                              "proc /proc proc rw 0 0\n"
                              "udev /dev devtmpfs rw 0 0\n"
                              "tmpfs /run tmpfs rw 0 0\n"
                              "/dev/sdc1 /mnt/data ext4 rw 0 0\n"
                              "/dev/sda1 / ext4 rw,relatime 0 0\n"
                              "/dev/sda2 /boot/efi vfat rw 0 0\n"
                              "/dev/sdb1 /media/me/MY\\040STICK vfat rw 0 0\n"
                              "/dev/sdd1 /run/media/me/Backup ext4 rw 0 0\n"
                              "/dev/sde1 /run/media/me ext4 rw 0 0\n"
                              "/dev/sdf1 /mnt/a/b ext4 rw 0 0\n"
                              "/dev/sda3 /home ext4 rw 0 0\n"
                              "/dev/sdg1 /mnt/data ext4 rw 0 0\n"
                              "/dev/sdh1 /media/cdrom0 iso9660 ro 0 0\n"
                              "broken-line-without-fields\n";
    const std::vector<Drive> expected = {
        {"/", "System"},
        {"/home", ""},
        {"/mnt/data", ""},
        {"/media/me/MY STICK", "MY STICK"},
        {"/run/media/me/Backup", ""},
        {"/media/cdrom0", ""},
    };
    EXPECT_EQ(drivesFromMountTable(table, labelFromTable), expected);
}

TEST(MountTable, TheRootIsThereEvenWithoutATable)
{
    // Even an empty table yields the root, with an empty label.
    EXPECT_EQ(drivesFromMountTable("", labelFromTable), (std::vector<Drive>{{"/", ""}}));
}

// Matching goes by whole path components: /homework lies on /, not /home, and /media/me, above the
// USB mount, lies on /.
TEST(MountTable, APathLiesOnTheDeepestMountPointAboveIt)
{
    const std::vector<Drive> drives = {{"/", ""}, {"/home", ""}, {"/media/me/USB", ""}};
    const struct {
        const char* path;
        const char* drive;
    } cases[] = {
        {"/", "/"},
        {"/usr/share", "/"},
        {"/home", "/home"},
        {"/home/me/shots", "/home"},
        {"/homework", "/"},
        {"/media/me/USB/DCIM", "/media/me/USB"},
        {"/media/me", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(driveOf(drives, c.path), c.drive) << c.path;
}
