// The export writes each JPEG file under a temporary name of its own and
// renames it to its name once the file is on disk: a name only ever holds a
// whole picture, a kill or a full disk leaves at most a temporary file that
// the next export removes, and a link someone placed at the name is
// replaced instead of followed out of the folder. A name that already holds
// another picture (the game reuses its names once screenshots are deleted,
// and two game folders may hold the same one) is kept, and the new picture
// takes the next free " (2)" name.
//
// The caller deletes screenshots right after a batch, so a file is only
// reported, and the batch only returns, once the file and its folder entry
// are on disk and the file is still there under its name. Each file's
// writeback starts as soon as it is written and the files are synced in
// groups, so the disk works while the next screenshot is encoded instead of
// the batch waiting on it file by file, and one sync of the folder covers a
// group.
//
// A screenshot goes from its file into the encoder a band of rows at a time
// and is never held whole: reading it first would cost a pass over all its
// pixels and fresh memory for every batch. Its JPEG file is only created once
// the whole picture is encoded, so a screenshot that turns out unreadable on
// the way leaves no JPEG.
//
// Screenshots are encoded ahead on every core (EncodePipeline), but only
// this thread creates, writes, syncs and reports files, in the order and
// with the failures of a batch done one screenshot at a time. A picture
// encoded ahead is used only if its file is still exactly the one the
// worker read when its turn comes; otherwise, and wherever a worker failed,
// the screenshot is read and encoded here in its turn as it would be
// without workers, so a file that changes or breaks meanwhile is skipped, or
// exported, at the same step.
//
// One bad screenshot must not cost the others their export: a fault of the
// screenshot itself skips it and the batch goes on, while a fault of the
// output side stops the batch, since every later file would meet it too.
// Which is which is decided in one place, the loop of ConvertSelected.
//
// On Linux the game writes a screenshot into a file that others can read and
// delete meanwhile: a screenshot caught empty or cut short is skipped, and
// one written to after its export is never deleted: the deletion checks each
// screenshot against the version exported after moving it out of the game's
// way (removeIfUnchanged).
#include "core/Export.h"

#include "core/BmpReader.h"
#include "core/EncodePipeline.h"
#include "core/Errors.h"
#include "core/FileDateTime.h"
#include "core/FileDescriptor.h"
#include "core/FileList.h"
#include "core/FileMoves.h"
#include "core/FileStamp.h"
#include "core/JpegEncoder.h"
#include "core/PreviewText.h"
#include "core/RowSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {


std::string exportStatusText(std::int32_t count)
{
    return "  " + std::to_string(count) + " Screenshots have been exported";
}

namespace {

std::string reason()
{
    return std::strerror(errno);
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool syncFile(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Whether the screenshot opens now as the very file the worker read: same
// file, size and last write. A file that has since been replaced, written,
// cut, removed or made unreadable is read again, as it would have been now.
bool stillOpensAs(const std::string& path, const FileStamp& shot)
{
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    return fd.isOpen() && ::fstat(fd.get(), &st) == 0 && FileStamp::of(st) == shot;
}

// Files written but not yet synced; a group is synced when it is full and at
// the end of the batch. The bound keeps the open descriptors few.
constexpr std::size_t kSyncGroup = 32;

// A screenshot read and encoded, ready for its JPEG file; or why it is skipped.
struct ReadyShot {
    int index = -1; // in the list
    std::string source;
    std::string jpegBase; // the JPEG file's path without ".jpg"
    FileStamp shot;
    ContentDigest content;
    const std::vector<std::uint8_t>* bytes = nullptr;
    std::optional<SkippedScreenshot> skip;
    bool gone = false; // no file under its name any more
};

SkipReason skipReasonOf(InvalidBitmapError::Cause cause)
{
    switch (cause) {
    case InvalidBitmapError::Cause::CutShort:
        return SkipReason::CutShort;
    case InvalidBitmapError::Cause::NotBitmap:
        return SkipReason::NotBitmap;
    case InvalidBitmapError::Cause::Unreadable:
        return SkipReason::Unreadable;
    case InvalidBitmapError::Cause::Gone: // no skip: encode() tells it apart first
    case InvalidBitmapError::Cause::Damaged:
        break;
    }
    return SkipReason::Damaged;
}

// The JPEG file is still under its name as it was written: a file synced
// into a folder that was removed or replaced meanwhile is on disk for nobody.
void checkInPlace(const ExportedScreenshot& e)
{
    struct stat st {};
    if (::lstat(e.jpegPath.c_str(), &st) != 0)
        throw StreamWriteError("Cannot find " + e.jpegPath + " any more: " + reason());
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_dev) != e.jpeg.device ||
        static_cast<std::uint64_t>(st.st_ino) != e.jpeg.inode || st.st_size != e.jpeg.size)
        throw StreamWriteError("Cannot find " + e.jpegPath + " any more: another file took its place");
}

// The working set of one batch. Reader and encoder keep their buffers from
// one screenshot to the next, so once the largest screenshot has been seen
// nothing big is allocated again.
class Batch {
public:
    // `sources` are the screenshots in the order they will be exported.
    Batch(std::string outputDirectory, StatusSink& status, ProgressSink& progress, std::vector<std::string> sources,
          std::int32_t countedBefore)
        : outputDirectory_(std::move(outputDirectory))
        , status_(status)
        , counted_(countedBefore)
        , progress_(progress)
        , pipeline_(std::move(sources), exportWorkers())
    {
        pending_.reserve(kSyncGroup);
        removeStaleTemporaryFiles(outputDirectory_);
    }

    // The screenshot's side of one export: reads the file and encodes it.
    // Everything that can go wrong with the screenshot itself comes back as
    // a skip; only the encoder's own failures are thrown. Touches no output.
    // `turn` counts the screenshots of this batch from 0, in export order.
    ReadyShot encode(const FileList& list, int index, std::size_t turn, const DateLocale& locale,
                   const TimeSource& time)
    {
        EncodePipeline::Encoded ahead = pipeline_.take(turn, [this] { progress_.stillBusy(); });
        ReadyShot e;
        e.index = index;
        e.source = list.filePath(index);
        const auto skip = [&](SkipReason reason, std::string systemReason = {}) {
            reader_.close();
            e.skip = SkippedScreenshot{list.entry(index), e.source, reason, std::move(systemReason),
                                       FileStamp::ofPath(e.source)};
            return std::move(e);
        };
        try {
            const bool useAhead = ahead.done && stillOpensAs(e.source, ahead.shot);
            RowSource* rows = nullptr;
            if (useAhead) {
                e.shot = ahead.shot;
            } else {
                rows = &reader_.open(e.source);
                e.shot = reader_.opened();
            }
            if (e.shot.size == 0)
                return skip(SkipReason::Empty);
            // The name's date is the one of the file that is read, even
            // while the game is still writing to it.
            const DateTime date = dosDateTimeFromUtc(e.shot.modifiedSeconds, time.utcOffsetAt(time.nowUtc()));
            e.jpegBase = outputDirectory_ + "/" + jpegPrefix(list.entry(index)) + "(" + jpegDateText(date, locale) + ")";
            if (useAhead) {
                aheadJpeg_ = std::move(ahead.jpeg);
                e.bytes = &aheadJpeg_;
                e.content = std::move(ahead.content);
            } else {
                // A screenshot cut shorter while its rows are read fails here;
                // one written to meanwhile may have given rows of two pictures.
                e.bytes = &encoder_.encode(*rows);
                if (!reader_.unchangedSinceOpened())
                    return skip(SkipReason::Changing);
                e.content = reader_.content();
            }
            reader_.close();
        } catch (const InvalidBitmapError& err) {
            if (err.cause() == InvalidBitmapError::Cause::Gone) {
                reader_.close();
                e.gone = true;
                return e;
            }
            return skip(skipReasonOf(err.cause()), err.systemReason());
        } catch (const DateConversionError&) {
            return skip(SkipReason::BadDate);
        }
        return e;
    }

    // The output side: writes the JPEG file under a temporary name. It gets
    // its name once it is on disk (syncPending). Throws FileCreateError or
    // StreamWriteError.
    void store(ReadyShot& e)
    {
        std::string temporary = temporaryFilePath(outputDirectory_);
        FileDescriptor jpeg(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
        if (!jpeg.isOpen())
            throw FileCreateError("Cannot create " + e.jpegBase + ".jpg: " + reason());
        if (!writeAll(jpeg.get(), e.bytes->data(), e.bytes->size()))
            failWrite(temporary, e.jpegBase + ".jpg");
        // Exported files sort by when they were taken, not by when they were converted.
        const timespec times[2] = {{0, UTIME_OMIT},
                                   {static_cast<time_t>(e.shot.modifiedSeconds), static_cast<long>(e.shot.modifiedNanoseconds)}};
        (void)::futimens(jpeg.get(), times);
#ifdef SYNC_FILE_RANGE_WRITE
        // Start the disk now, so that the group's sync finds little left to do.
        (void)::sync_file_range(jpeg.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
        Pending p;
        p.jpeg = std::move(jpeg);
        p.temporary = std::move(temporary);
        p.jpegBase = std::move(e.jpegBase);
        p.exported.index = e.index;
        p.exported.source = e.source;
        p.exported.shot = e.shot;
        p.exported.content = std::move(e.content);
        pending_.push_back(std::move(p));
        progress_.stillBusy();
        if (pending_.size() == kSyncGroup)
            syncPending();
    }

    // Makes every written file durable and gives it its name, then counts and
    // reports it. When one fails, the files before it are finished and
    // reported as usual, and those after it are dropped as a batch done one
    // screenshot at a time would never have written them; then the failure
    // goes on to the caller.
    void syncPending()
    {
        std::size_t done = 0;
        try {
            for (; done < pending_.size(); ++done) {
                Pending& p = pending_[done];
                struct stat st {};
                if (!syncFile(p.jpeg.get()) || ::fstat(p.jpeg.get(), &st) != 0 || !p.jpeg.close())
                    throw StreamWriteError("Cannot write " + p.jpegBase + ".jpg: " + reason());
                p.exported.jpeg = FileStamp::of(st);
                place(p);
                progress_.stillBusy();
            }
        } catch (const Error&) {
            for (std::size_t i = done; i < pending_.size(); ++i)
                (void)::unlink(pending_[i].temporary.c_str());
            pending_.resize(done);
            try {
                finishPlaced();
            } catch (const Error&) {
            }
            throw;
        }
        finishPlaced();
    }

    // Every JPEG file reported is still there as written, else the batch
    // fails: what it was made from must not be deleted.
    void checkAllInPlace() const
    {
        for (const ExportedScreenshot& e : exported_)
            checkInPlace(e);
    }

    std::vector<std::string> takeWritten() { return std::move(written_); }
    std::vector<ExportedScreenshot> takeExported() { return std::move(exported_); }

    // Once every JPEG is on disk: unmarks each screenshot that is no longer
    // the file that was exported (written to, grown, cut, replaced or gone
    // since), so that it is not deleted.
    void unmarkUnsafe(FileList& list) const
    {
        for (const ExportedScreenshot& e : exported_) {
            if (FileStamp::ofPath(list.filePath(e.index)) != e.shot)
                list.mark(e.index, false);
        }
    }

private:
    // The named files of the group: their folder entries made durable, then
    // each counted and reported, once it is still there as written.
    void finishPlaced()
    {
        if (pending_.empty())
            return;
        std::vector<Pending> group = std::move(pending_);
        pending_.clear();
        syncDirectory();
        for (const Pending& p : group)
            checkInPlace(p.exported);
        for (Pending& p : group) {
            // Wraps like the 32-bit count it is instead of overflowing.
            counted_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(counted_) + 1u);
            status_.setStatusText(exportStatusText(counted_));
            written_.push_back(p.exported.jpegPath);
            status_.fileExported(p.exported.source, p.exported.jpegPath);
            exported_.push_back(std::move(p.exported));
        }
    }

    struct Pending {
        FileDescriptor jpeg; // open until synced
        std::string temporary;
        std::string jpegBase; // the name wanted, without ".jpg"
        ExportedScreenshot exported;
    };

    // Gives the synced file of `p` its name: the name wanted, or when that
    // holds another picture (or anything but a file or a link, or a link we
    // may not replace) the first free one of " (2)", " (3)" ... A name
    // holding the very same picture in a file of our own is taken as it is. Names are looked at on disk, not remembered, so this
    // holds against files written meanwhile, by this batch or anybody else,
    // and on file systems that fold case. Throws FileCreateError.
    void place(Pending& p)
    {
        constexpr int kMostNames = 10'000;
        for (int n = 1; n <= kMostNames; ++n) {
            std::string path = p.jpegBase;
            if (n > 1)
                path.append(" (").append(std::to_string(n)).append(")");
            path.append(".jpg");
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) {
                if (errno != ENOENT)
                    throw FileCreateError("Cannot create " + path + ": " + reason());
                const int error = renameNoReplace(p.temporary, path);
                if (error == EEXIST) {
                    --n; // taken meanwhile: look at it again
                    continue;
                }
                if (error != 0) {
                    errno = error;
                    throw FileCreateError("Cannot create " + path + ": " + reason());
                }
            } else if (S_ISLNK(st.st_mode)) {
                // A link is nobody's picture; rename replaces the link itself.
                // In a sticky folder another user's link cannot be replaced:
                // the name is taken like any other.
                if (::rename(p.temporary.c_str(), path.c_str()) != 0) {
                    if (errno == EPERM)
                        continue;
                    throw FileCreateError("Cannot create " + path + ": " + reason());
                }
            } else if (S_ISREG(st.st_mode) && holdsSamePicture(path, p)) {
                (void)::unlink(p.temporary.c_str());
            } else {
                continue;
            }
            p.exported.jpegPath = std::move(path);
            return;
        }
        throw FileCreateError("Cannot create " + p.jpegBase + ".jpg: every name up to (" +
                              std::to_string(kMostNames) + ") is taken");
    }

    // Whether the file at `path` holds exactly the bytes just written and
    // belongs to us: then it is made durable and becomes the JPEG file of
    // `p`. Another user's copy of the picture is not ours to rely on, since
    // that user may remove it once the screenshot is deleted.
    bool holdsSamePicture(const std::string& path, Pending& p)
    {
        const FileDescriptor existing(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        struct stat st {};
        if (!existing.isOpen() || ::fstat(existing.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || st.st_size != p.exported.jpeg.size)
            return false;
        const FileDescriptor written(::open(p.temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        if (!written.isOpen())
            return false;
        if (!sameBytes(existing.get(), written.get(), st.st_size, compareA_, compareB_))
            return false;
        if (!syncFile(existing.get()))
            return false;
        p.exported.jpeg = FileStamp::of(st);
        return true;
    }

    [[noreturn]] static void failWrite(const std::string& temporary, const std::string& path)
    {
        const std::string text = "Cannot write " + path + ": " + reason();
        (void)::unlink(temporary.c_str());
        throw StreamWriteError(text);
    }

    // A new file's name is only durable once its folder is.
    void syncDirectory()
    {
        if (!directory_.isOpen()) {
            const std::string path = outputDirectory_.empty() ? "/" : outputDirectory_;
            directory_.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!directory_.isOpen())
                throw StreamWriteError("Cannot open " + path + ": " + reason());
        }
        if (!syncFile(directory_.get()))
            throw StreamWriteError("Cannot write " + outputDirectory_ + ": " + reason());
    }

    std::string outputDirectory_;
    StatusSink& status_;
    // The running count the status text shows, from the caller's.
    std::int32_t counted_;
    ProgressSink& progress_;
    EncodePipeline pipeline_;
    std::vector<std::uint8_t> aheadJpeg_; // the picture of the turn, when encoded ahead
    BmpReader reader_;
    JpegEncoder encoder_;
    FileDescriptor directory_;
    std::vector<Pending> pending_;
    std::vector<char> compareA_;
    std::vector<char> compareB_;
    std::vector<std::string> written_;
    std::vector<ExportedScreenshot> exported_;
};

} // namespace

bool mayStillBeWritten(SkipReason reason)
{
    return reason == SkipReason::CutShort || reason == SkipReason::Empty || reason == SkipReason::Changing;
}

ExportResult ConvertSelected(FileList& list, const std::string& outputDirectory, ProgressSink& progress,
                             StatusSink& status, const DateLocale& locale, const TimeSource& time,
                             std::int32_t countedBefore)
{
    ExportResult result;
    try {
        std::vector<int> order;
        std::vector<std::string> sources;
        for (int i = list.count() - 1; i >= 0; --i) {
            if (list.isMarked(i)) {
                order.push_back(i);
                sources.push_back(list.filePath(i));
            }
        }
        Batch batch(outputDirectory, status, progress, std::move(sources), countedBefore);
        progress.setProgressMaximum(list.markedCount());
        try {
            for (std::size_t turn = 0; turn < order.size(); ++turn) {
                const int i = order[turn];
                progress.addProgress(1);
                ReadyShot e = batch.encode(list, i, turn, locale, time);
                if (e.gone) {
                    list.mark(i, false);
                    result.gone.push_back(std::move(e.source));
                    continue;
                }
                if (e.skip) {
                    list.mark(i, false);
                    result.skipped.push_back(std::move(*e.skip));
                    continue;
                }
                batch.store(e);
            }
            batch.syncPending();
            batch.checkAllInPlace();
            batch.unmarkUnsafe(list);
        } catch (...) {
            // The screenshots done before the failure keep their files, and
            // the caller hears of them; none of the batch is to be deleted.
            try {
                batch.syncPending();
            } catch (const Error&) {
            }
            list.markAll(false);
            try {
                throw;
            } catch (const Error& e) {
                result.stop(e.what());
            }
        }
        result.written = batch.takeWritten();
        result.exported = batch.takeExported();
    } catch (...) {
        progress.setProgressMaximum(0);
        throw;
    }
    progress.setProgressMaximum(0);
    return result;
}

void DeleteExportedScreenshots(FileList& list, const ExportResult& result)
{
    if (!result.stopped()) {
        try {
            for (const ExportedScreenshot& e : result.exported)
                checkInPlace(e);
        } catch (const Error&) {
            try {
                list.reread();
            } catch (const Error&) {
            }
            throw;
        }
        std::vector<std::string> folders;
        for (const ExportedScreenshot& e : result.exported) {
            if (e.index < 0 || e.index >= list.count() || !list.isMarked(e.index) ||
                list.filePath(e.index) != e.source)
                continue;
            (void)removeIfUnchanged(e.source, e.shot, e.content);
            std::string folder = e.source.substr(0, e.source.rfind('/'));
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(std::move(folder));
        }
        // A deletion killed half-way earlier, here or in another process, may
        // have left a screenshot aside.
        for (const std::string& folder : folders)
            giveBackSetAside(folder.empty() ? "/" : folder);
    }
    list.reread();
}

namespace {

// unlink ignores the file's own permissions, and root ignores them all; a
// screenshot the user made read-only is meant to stay.
// A file that cannot be looked at (gone, say) counts as one too.
bool writeProtected(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IWUSR) == 0;
}

} // namespace

bool unlinkFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

std::vector<std::string> DeleteSelectedFiles(FileList& list, const FileRemoval& remove)
{
    std::vector<std::string> kept;
    for (int i = list.count() - 1; i >= 0; --i) {
        if (!list.isMarked(i))
            continue;
        const std::string path = list.filePath(i);
        if (writeProtected(path))
            continue;
        struct stat st {};
        if (!remove(path) && ::lstat(path.c_str(), &st) == 0)
            kept.push_back(path);
    }
    list.reread();
    return kept;
}

void DeleteFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        if (!writeProtected(path))
            (void)unlinkFile(path);
    }
}

} // namespace vistrel
