/*
 * Fills a stamp from a stat record, one the caller holds or one taken of a path, keeping the
 * nanoseconds of the last write so that two writes within one second can still differ.
 */
#include "core/FileStamp.h"

#include <sys/stat.h>

namespace vistrel {

FileStamp FileStamp::of(const struct stat& st)
{
    FileStamp s;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    s.size = static_cast<std::int64_t>(st.st_size);
    s.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    s.modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return s;
}

std::optional<FileStamp> FileStamp::ofPath(const std::string& path)
{
    struct stat st {};
    // A missing file, a dangling link or a folder that cannot be searched all end here as nullopt.
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return of(st);
}

} // namespace vistrel
