// Which file a path named and how it looked at one moment. Two stamps of the
// same path differ once the file has been replaced, written to, grown or cut
// (to the resolution of the file system's clock for a write that keeps the
// size).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct stat;

namespace vistrel {

struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;

    static FileStamp of(const struct stat& st);
    // Of the file the path names now, following links; nullopt when there is none.
    static std::optional<FileStamp> ofPath(const std::string& path);
};

} // namespace vistrel
