#include "toolkit/SystemUserNameService.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>

#include <vector>
#endif

namespace vistrel::ui {

QString SystemUserNameService::userName()
{
#ifdef Q_OS_UNIX
    // The reentrant call: the static result of getpwuid could be overwritten
    // by a library that looks up users behind our back.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || found->pw_name == nullptr)
        return {};
    return QFile::decodeName(found->pw_name);
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

} // namespace vistrel::ui
