// The export writes each JPEG file in place (created or truncated under its
// final name) and makes it durable before it is reported or the next file is
// started: the caller deletes screenshots right after a successful batch, so
// "returned" must mean "on disk". A file whose bytes could not all be written
// is cut back to zero length, the same state an encoder failure leaves, so a
// failed screenshot never leaves a JPEG that looks finished.
#include "core/Export.h"

#include "core/BmpReader.h"
#include "core/Errors.h"
#include "core/FileDateTime.h"
#include "core/FileList.h"
#include "core/JpegEncoder.h"
#include "core/Picture.h"
#include "core/PreviewText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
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

// The working set of one batch. Reader, picture and encoder keep their
// buffers from one screenshot to the next, so once the largest screenshot has
// been seen nothing big is allocated again.
class Batch {
public:
    Batch(std::string outputDirectory, StatusSink& status)
        : outputDirectory_(std::move(outputDirectory))
        , status_(status)
    {
    }

    void exportOne(const FileList& list, int index, ProgressSink& progress, const DateLocale& locale,
                   const TimeSource& time)
    {
        source_ = list.filePath(index);
        const std::string date = jpegDateText(GetFileDateTime(source_, time), locale);
        const std::string prefix = jpegPrefix(list.entry(index));

        // Wraps like the 32-bit count it is instead of overflowing.
        ExportCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(ExportCounter) + 1u);
        status_.setStatusText(exportStatusText(ExportCounter));
        progress.addProgress(1);

        struct stat shot {};
        if (::stat(source_.c_str(), &shot) != 0)
            throw InvalidBitmapError("Cannot open " + source_ + ": " + reason());
        reader_.readFile(source_, picture_);

        base_.assign(outputDirectory_).append("/").append(prefix).append("(").append(date).append(")");
        Descriptor jpeg(createJpeg());

        const std::vector<std::uint8_t>& bytes = encoder_.encode(picture_);
        if (!writeAll(jpeg.get(), bytes.data(), bytes.size()))
            failWrite(jpeg, "Cannot write ");
        // Exported files sort by when they were taken, not by when they were converted.
        const timespec times[2] = {{0, UTIME_OMIT}, shot.st_mtim};
        (void)::futimens(jpeg.get(), times);
        if (!syncFile(jpeg.get()))
            failWrite(jpeg, "Cannot write ");
        if (!jpeg.close())
            failWrite(jpeg, "Cannot write ");
        syncDirectory();

        written_.push_back(jpegPath_);
        status_.fileExported(source_, jpegPath_);
    }

    std::vector<std::string> takeWritten() { return std::move(written_); }

private:
    // Creates the JPEG file, or opens and empties the one of an earlier export.
    // A name this batch has already written gets " (2)", " (3)" ... instead,
    // so two screenshots of the same second both keep their picture. The file
    // itself is compared, not its name, so this also holds on file systems
    // that fold case.
    int createJpeg()
    {
        for (int n = 1;; ++n) {
            jpegPath_.assign(base_);
            if (n > 1)
                jpegPath_.append(" (").append(std::to_string(n)).append(")");
            jpegPath_.append(".jpg");

            // No O_TRUNC yet: a write-protected file must be refused before
            // anything of it is lost. O_NONBLOCK keeps a FIFO from hanging us.
            Descriptor fd(::open(jpegPath_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
            if (!fd.isOpen())
                throw FileCreateError("Cannot create " + jpegPath_ + ": " + reason());
            struct stat st {};
            if (::fstat(fd.get(), &st) != 0)
                throw FileCreateError("Cannot create " + jpegPath_ + ": " + reason());
            const FileId id{st.st_dev, st.st_ino};
            if (std::find(ids_.begin(), ids_.end(), id) != ids_.end())
                continue;
            if (!S_ISREG(st.st_mode))
                throw FileCreateError("Cannot create " + jpegPath_ + ": not a regular file");
            // Root may write anyway; a user's read-only mark still protects the file.
            if ((st.st_mode & S_IWUSR) == 0)
                throw FileCreateError("Cannot create " + jpegPath_ + ": the file is write-protected");
            if (::ftruncate(fd.get(), 0) != 0)
                throw FileCreateError("Cannot create " + jpegPath_ + ": " + reason());
            const int flags = ::fcntl(fd.get(), F_GETFL);
            if (flags >= 0)
                (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
            ids_.push_back(id);
            return fd.release();
        }
    }

    [[noreturn]] void failWrite(Descriptor& jpeg, const char* what)
    {
        const std::string text = what + jpegPath_ + ": " + reason();
        // What did get written is cut away; when even that fails the name goes.
        if (!jpeg.isOpen() || ::ftruncate(jpeg.get(), 0) != 0)
            ::unlink(jpegPath_.c_str());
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

    std::string outputDirectory_;
    StatusSink& status_;
    BmpReader reader_;
    Picture picture_;
    JpegEncoder encoder_;
    Descriptor directory_;
    std::string source_;
    std::string base_;
    std::string jpegPath_;
    std::vector<FileId> ids_;
    std::vector<std::string> written_;
};

} // namespace

std::vector<std::string> ConvertSelected(FileList& list, const std::string& outputDirectory,
                                         ProgressSink& progress, StatusSink& status,
                                         const DateLocale& locale, const TimeSource& time)
{
    std::vector<std::string> written;
    try {
        Batch batch(outputDirectory, status);
        progress.setProgressMaximum(list.markedCount());
        for (int i = list.count() - 1; i >= 0; --i) {
            if (list.isMarked(i))
                batch.exportOne(list, i, progress, locale, time);
        }
        written = batch.takeWritten();
    } catch (...) {
        progress.setProgressMaximum(0);
        throw;
    }
    progress.setProgressMaximum(0);
    return written;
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
