// libjpeg's default error handler prints the message and calls exit(), which
// would end the whole program over one bad picture. This one keeps the text
// and longjmps back to the setjmp of the caller, which then throws from plain
// C++ code. Frames between the setjmp and the library must hold no object
// with a destructor, since the jump skips them.
#pragma once

// jpeglib.h uses FILE and size_t without including their headers.
#include <cstddef>
#include <cstdio>

#include <csetjmp>
#include <string>

#include <jpeglib.h>

namespace vistrel {

struct JpegErrorManager {
    enum class Warnings { Ignore, Fail };

    explicit JpegErrorManager(Warnings warnings);
    JpegErrorManager(const JpegErrorManager&) = delete;
    JpegErrorManager& operator=(const JpegErrorManager&) = delete;

    // The library's message of the last failure, or a stand-in when it gave none.
    std::string text() const;

    // Must stay the first member: libjpeg hands its address back to the
    // callbacks, which cast it to the whole object.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

} // namespace vistrel
