// The export writes each JPEG file in place (created or truncated under its
// final name). The caller deletes screenshots right after a batch, so a file
// is only reported, and the batch only returns, once the file and its folder
// entry are on disk. Each file's writeback starts as soon as it is written
// and the files are synced in groups, so the disk works while the next
// screenshot is encoded instead of the batch waiting on it file by file, and
// one sync of the folder covers a group. A file whose bytes could not all be
// written is cut back to zero length, so a failed screenshot never leaves a
// JPEG that looks finished.
//
// A screenshot goes from its file into the encoder a band of rows at a time
// and is never held whole: reading it first would cost a pass over all its
// pixels and fresh memory for every batch. Its JPEG file is only created once
// the whole picture is encoded, so a screenshot that turns out unreadable on
// the way leaves no JPEG, and never empties the file of an earlier export.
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
// one written to after its export would be deleted with its picture
// unfinished or still to come, so the batch unmarks those too, and the
// deletion that follows only ever deletes marked screenshots.
#include "core/Export.h"

#include "core/BmpReader.h"
#include "core/EncodePipeline.h"
#include "core/Errors.h"
#include "core/FileDateTime.h"
#include "core/FileList.h"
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

std::int32_t ExportCounter = 0;

std::string exportStatusText(std::int32_t count)
{
    return "  " + std::to_string(count) + " Screenshots have been exported";
}

namespace {

std::string reason()
{
    return std::strerror(errno);
}

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ~Descriptor() { reset(); }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes and reports the result: on some file systems a deferred write
    // error only shows here.
    bool close()
    {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0 || errno == EINTR;
    }

private:
    int fd_ = -1;
};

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
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    return fd.isOpen() && ::fstat(fd.get(), &st) == 0 && FileStamp::of(st) == shot;
}

// Files written but not yet synced; a group is synced when it is full and at
// the end of the batch. The bound keeps the open descriptors few.
constexpr std::size_t kSyncGroup = 32;

// A screenshot read and encoded, ready for its JPEG file; or why it is skipped.
struct Encoded {
    int index = -1; // in the list
    std::string source;
    std::string jpegBase; // the JPEG file's path without ".jpg"
    FileStamp shot;
    const std::vector<std::uint8_t>* bytes = nullptr;
    std::optional<SkippedScreenshot> skip;
};

SkipReason skipReasonOf(InvalidBitmapError::Cause cause)
{
    switch (cause) {
    case InvalidBitmapError::Cause::CutShort:
        return SkipReason::CutShort;
    case InvalidBitmapError::Cause::NotBitmap:
        return SkipReason::NotBitmap;
    case InvalidBitmapError::Cause::Gone:
        return SkipReason::Gone;
    case InvalidBitmapError::Cause::Unreadable:
        return SkipReason::Unreadable;
    case InvalidBitmapError::Cause::Damaged:
        break;
    }
    return SkipReason::Damaged;
}

// The working set of one batch. Reader and encoder keep their buffers from
// one screenshot to the next, so once the largest screenshot has been seen
// nothing big is allocated again.
class Batch {
public:
    // `sources` are the screenshots in the order they will be exported.
    Batch(std::string outputDirectory, StatusSink& status, ProgressSink& progress, std::vector<std::string> sources)
        : outputDirectory_(std::move(outputDirectory))
        , status_(status)
        , progress_(progress)
        , ahead_(std::move(sources), exportWorkers())
    {
        pending_.reserve(kSyncGroup);
    }

    // The screenshot's side of one export: reads the file and encodes it.
    // Everything that can go wrong with the screenshot itself comes back as
    // a skip; only the encoder's own failures are thrown. Touches no output.
    // `turn` counts the screenshots of this batch from 0, in export order.
    Encoded encode(const FileList& list, int index, std::size_t turn, const DateLocale& locale,
                   const TimeSource& time)
    {
        EncodePipeline::Encoded ahead = ahead_.take(turn, [this] { progress_.stillBusy(); });
        Encoded e;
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
            } else {
                // A screenshot cut shorter while its rows are read fails here.
                e.bytes = &encoder_.encode(*rows);
            }
            reader_.close();
        } catch (const InvalidBitmapError& err) {
            return skip(skipReasonOf(err.cause()), err.systemReason());
        } catch (const DateConversionError&) {
            return skip(SkipReason::BadDate);
        }
        return e;
    }

    // The output side: creates the JPEG file and writes it. Throws
    // FileCreateError or StreamWriteError.
    void store(Encoded& e)
    {
        std::string jpegPath = std::move(e.jpegBase);
        Descriptor jpeg(createJpeg(jpegPath));
        if (!writeAll(jpeg.get(), e.bytes->data(), e.bytes->size()))
            failWrite(jpeg, jpegPath);
        // Exported files sort by when they were taken, not by when they were converted.
        const timespec times[2] = {{0, UTIME_OMIT},
                                   {static_cast<time_t>(e.shot.modifiedSeconds), static_cast<long>(e.shot.modifiedNanoseconds)}};
        (void)::futimens(jpeg.get(), times);
#ifdef SYNC_FILE_RANGE_WRITE
        // Start the disk now, so that the group's sync finds little left to do.
        (void)::sync_file_range(jpeg.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
        pending_.push_back({std::move(jpeg), e.source, std::move(jpegPath)});
        exported_.push_back({e.index, e.shot});
        progress_.stillBusy();
        if (pending_.size() == kSyncGroup)
            syncPending();
    }

    // Makes every written file durable, then counts and reports it. After a
    // failure it may be called again for what is left: a file already synced
    // and closed is not synced again (that would fail on its closed
    // descriptor and throw away a finished JPEG), and the file that failed has
    // left the group.
    void syncPending()
    {
        for (; synced_ < pending_.size(); ++synced_) {
            Pending& p = pending_[synced_];
            if (!syncFile(p.jpeg.get()) || !p.jpeg.close()) {
                const int error = errno;
                Pending failed = std::move(p);
                pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(synced_));
                errno = error;
                failWrite(failed.jpeg, failed.jpegPath);
            }
            progress_.stillBusy();
        }
        if (!pending_.empty())
            syncDirectory();
        for (Pending& p : pending_) {
            // Wraps like the 32-bit count it is instead of overflowing.
            ExportCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(ExportCounter) + 1u);
            status_.setStatusText(exportStatusText(ExportCounter));
            written_.push_back(p.jpegPath);
            status_.fileExported(p.source, p.jpegPath);
        }
        pending_.clear();
        synced_ = 0;
    }

    std::vector<std::string> takeWritten() { return std::move(written_); }

    // Once every JPEG is on disk: unmarks each screenshot that is no longer
    // the file that was exported (written to, grown, cut, replaced or gone
    // since), so that it is not deleted.
    void unmarkUnsafe(FileList& list) const
    {
        for (const Exported& e : exported_) {
            if (FileStamp::ofPath(list.filePath(e.index)) != e.shot)
                list.mark(e.index, false);
        }
    }

private:
    // Creates the JPEG file, or opens and empties the one of an earlier export.
    // A name this batch has already written gets " (2)", " (3)" ... instead,
    // so two screenshots of the same second both keep their picture. The file
    // itself is compared, not its name, so this also holds on file systems
    // that fold case. `path` comes without ".jpg" and leaves as the name taken.
    int createJpeg(std::string& path)
    {
        const std::string base = std::move(path);
        for (int n = 1;; ++n) {
            path = base;
            if (n > 1)
                path.append(" (").append(std::to_string(n)).append(")");
            path.append(".jpg");

            // No O_TRUNC yet: a write-protected file must be refused before
            // anything of it is lost. O_NONBLOCK keeps a FIFO from hanging us.
            Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
            if (!fd.isOpen())
                throw FileCreateError("Cannot create " + path + ": " + reason());
            struct stat st {};
            if (::fstat(fd.get(), &st) != 0)
                throw FileCreateError("Cannot create " + path + ": " + reason());
            const FileId id{st.st_dev, st.st_ino};
            if (std::find(ids_.begin(), ids_.end(), id) != ids_.end())
                continue;
            if (!S_ISREG(st.st_mode))
                throw FileCreateError("Cannot create " + path + ": not a regular file");
            // Root may write anyway; a user's read-only mark still protects the file.
            if ((st.st_mode & S_IWUSR) == 0)
                throw FileCreateError("Cannot create " + path + ": the file is write-protected");
            if (::ftruncate(fd.get(), 0) != 0)
                throw FileCreateError("Cannot create " + path + ": " + reason());
            const int flags = ::fcntl(fd.get(), F_GETFL);
            if (flags >= 0)
                (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
            ids_.push_back(id);
            return fd.release();
        }
    }

    [[noreturn]] static void failWrite(Descriptor& jpeg, const std::string& path)
    {
        const std::string text = "Cannot write " + path + ": " + reason();
        // What did get written is cut away; when even that fails the name goes.
        if (!jpeg.isOpen() || ::ftruncate(jpeg.get(), 0) != 0)
            (void)::unlink(path.c_str());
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

    struct FileId {
        dev_t device;
        ino_t inode;
        bool operator==(const FileId&) const = default;
    };
    struct Pending {
        Descriptor jpeg;
        std::string source;
        std::string jpegPath;
    };
    struct Exported {
        int index; // in the list
        FileStamp shot;
    };

    std::string outputDirectory_;
    StatusSink& status_;
    ProgressSink& progress_;
    EncodePipeline ahead_;
    std::vector<std::uint8_t> aheadJpeg_; // the picture of the turn, when encoded ahead
    BmpReader reader_;
    JpegEncoder encoder_;
    Descriptor directory_;
    std::vector<Pending> pending_;
    std::size_t synced_ = 0; // the first of pending_ that is not on disk yet
    std::vector<FileId> ids_;
    std::vector<std::string> written_;
    std::vector<Exported> exported_;
};

} // namespace

bool mayStillBeWritten(SkipReason reason)
{
    return reason == SkipReason::CutShort || reason == SkipReason::Empty;
}

ExportResult ConvertSelected(FileList& list, const std::string& outputDirectory, ProgressSink& progress,
                             StatusSink& status, const DateLocale& locale, const TimeSource& time)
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
        Batch batch(outputDirectory, status, progress, std::move(sources));
        progress.setProgressMaximum(list.markedCount());
        try {
            for (std::size_t turn = 0; turn < order.size(); ++turn) {
                const int i = order[turn];
                progress.addProgress(1);
                Encoded e = batch.encode(list, i, turn, locale, time);
                if (e.skip) {
                    list.mark(i, false);
                    result.skipped.push_back(std::move(*e.skip));
                    continue;
                }
                batch.store(e);
            }
            batch.syncPending();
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
                result.failure = e.what();
            }
        }
        result.written = batch.takeWritten();
    } catch (...) {
        progress.setProgressMaximum(0);
        throw;
    }
    progress.setProgressMaximum(0);
    return result;
}

void DeleteSelectedFiles(FileList& list)
{
    for (int i = list.count() - 1; i >= 0; --i) {
        if (!list.isMarked(i))
            continue;
        const std::string path = list.filePath(i);
        // unlink ignores the file's own permissions, and root ignores them
        // all; a screenshot the user made read-only is meant to stay.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IWUSR) == 0)
            continue;
        (void)::unlink(path.c_str());
    }
    list.reread();
}

} // namespace vistrel
