// Failures raised by the core. Each kind is a class of its own so that the
// window that runs a command can tell which message box a failure leads to;
// what() is the text the application's error box shows.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace vistrel {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A directory that does not exist or cannot be listed.
class InOutError : public Error {
public:
    using Error::Error;
};

// A file date that a date-time value cannot hold (outside 1980..2107), or a
// file whose date cannot be read.
class DateConversionError : public Error {
public:
    using Error::Error;
};

// A BMP file that cannot be read or is not one we accept. The cause sorts
// the fault for a report to the user, who needs to know whether the game may
// still be writing the file or whether it will never be a picture.
class InvalidBitmapError : public Error {
public:
    enum class Cause {
        Damaged,   // a bitmap, but not one we can read
        CutShort,  // shorter than its headers declare
        NotBitmap, // does not even start like a bitmap
        Gone,      // no file of that name any more
        Unreadable // cannot be opened or read; systemReason says why
    };

    explicit InvalidBitmapError(const std::string& what, Cause cause = Cause::Damaged, std::string systemReason = {})
        : Error(what)
        , cause_(cause)
        , systemReason_(std::move(systemReason))
    {
    }

    Cause cause() const { return cause_; }
    const std::string& systemReason() const { return systemReason_; }

private:
    Cause cause_;
    std::string systemReason_;
};

// A file that cannot be created ("Datei %s kann nicht erstellt werden").
class FileCreateError : public Error {
public:
    using Error::Error;
};

// A file that was created but could not be written completely.
class StreamWriteError : public Error {
public:
    using Error::Error;
};

// The JPEG library reported a failure.
class EncoderError : public Error {
public:
    using Error::Error;
};

} // namespace vistrel
