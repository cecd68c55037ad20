// The file operations that let an export and the deletion after it never
// lose a picture, whatever else touches the two folders meanwhile: the game
// writing, a player's file manager, another export, a kill at any moment.
//
// A JPEG file is written under a temporary name of our own and renamed to
// its name once it is on disk, so a name only ever holds a whole picture and
// a link placed at the name is replaced, never followed. A screenshot is
// deleted by first moving it aside under a name of our own in its folder and
// comparing what was moved with what was exported; the game can then no
// longer slip a new version in between the comparison and the deletion.
// Whatever a killed process leaves under these names is tidied up by the
// next one: temporary JPEG files are removed, screenshots moved aside are
// given back.
#pragma once

#include "core/ContentDigest.h"
#include "core/FileStamp.h"

#include <string>
#include <vector>

#include <sys/types.h>

namespace vistrel {

// A fresh name in `directory` for a temporary file of this process:
// ".vistrel-<pid>-<12 letters or digits>.tmp".
std::string temporaryFilePath(const std::string& directory);

// Whether the first `size` bytes of two open files are the same, read
// through the two buffers (kept by a caller that compares often).
bool sameBytes(int a, int b, off_t size, std::vector<char>& bufferA, std::vector<char>& bufferB);

// Removes the temporary files (the name above, a regular file) left in
// `directory` by processes no longer running, or by this one, which must
// have none in use when it calls this. Nothing else is touched; a folder
// that cannot be read is left alone.
void removeStaleTemporaryFiles(const std::string& directory);

// Renames `from` to `to` unless something already has the name `to`.
// Returns 0, or the errno of the failure (EEXIST when the name is taken).
int renameNoReplace(const std::string& from, const std::string& to);

// Gives `from` the name `to`, or when that is taken the first free one of
// "<to's stem> (2)<extension>", " (3)" ...; never replaces a file. Returns
// the name it got, or "" when no rename worked.
std::string renameToFreeName(const std::string& from, const std::string& to);

enum class Removal {
    Deleted,   // it was exactly the expected file, and is gone
    Gone,      // nothing of that name was there
    Kept,      // write-protected, or it could not be moved aside
    GivenBack, // it had changed, or was open for writing: it is back, under its name or a free one
};

// Deletes the file at `path` only if it is exactly the one `expected`
// describes (same file, size and last write) and still holds the bytes
// `content` was taken of, checked after it has been moved aside, so no other
// version of it is ever deleted. Where the file system grants a read lease
// (local ones do; FUSE and network file systems do not), the file is leased
// from before the check to the deletion: one that some process holds open
// for writing is given back, not deleted. A file whose owner write bit is
// clear is kept: the player marked it to stay.
Removal removeIfUnchanged(const std::string& path, const FileStamp& expected, const ContentDigest& content);

// Gives back, under their own names or free ones, the files that
// removeIfUnchanged left aside in `directory`: those of a process killed
// meanwhile, and this process's own that could not be given back at once.
// One whose very screenshot is at its name again (same bytes and last
// write) is removed instead: the picture is there, and a second copy would
// be exported a second time.
void giveBackSetAside(const std::string& directory);

} // namespace vistrel
