#include "core/SettingsText.h"

#include "core/AsciiCase.h"
#include "core/Errors.h"
#include "core/FileDescriptor.h"
#include "core/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kFileName = "Vistrel.ini";

// Every LF, every CR not followed by LF and every CR LF becomes CR LF, so the
// text only ever holds one kind of line break and the line rules stay simple.
std::string withCrLf(std::string_view in)
{
    std::string out;
    out.reserve(in.size() + in.size() / 16);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '\r') {
            if (i + 1 < in.size() && in[i + 1] == '\n')
                ++i;
            out += kLineBreak;
        } else if (c == '\n') {
            out += kLineBreak;
        } else {
            out += c;
        }
    }
    return out;
}

// Offset of the first character of a line, or npos when the line does not exist.
std::size_t lineStart(const std::string& text, int index)
{
    if (index < 0)
        return std::string::npos;
    std::size_t pos = 0;
    for (int i = 0; i < index; ++i) {
        pos = text.find(kLineBreak, pos);
        if (pos == std::string::npos)
            return pos;
        pos += kLineBreak.size();
    }
    return pos;
}

std::size_t lineEnd(const std::string& text, std::size_t start)
{
    const std::size_t end = text.find(kLineBreak, start);
    return end == std::string::npos ? text.size() : end;
}

std::string cannotCreate(const std::string& path)
{
    return "Datei " + path + " kann nicht erstellt werden";
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A link to the settings file (kept with the user's other configuration, for
// instance) stays a link: the new content replaces the file it points to.
std::string resolvedTarget(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string result(real);
    std::free(real);
    return result;
}

// Old behaviour, kept where the file cannot be replaced as a whole (its
// folder is read-only, or it is not a regular file): empty it and write.
void writeInPlace(const std::string& target, const std::string& shownPath, std::string_view bytes)
{
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.isOpen())
        throw FileCreateError(cannotCreate(shownPath));
    if (!writeAll(fd.get(), bytes) || !fd.close())
        throw StreamWriteError("Stream-Write-Fehler");
}

FileDescriptor createTemporaryBeside(const std::string& target, std::string& tempPath)
{
    std::random_device entropy;
    std::mt19937 gen(entropy());
    const std::string prefix = joinPath(directoryOf(target), "." + fileNameOf(target) + ".");
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempPath = prefix + std::to_string(::getpid()) + "-" + std::to_string(gen() % 1000000u) + ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return FileDescriptor(fd);
    }
    return FileDescriptor(-1);
}

} // namespace

SettingsText::SettingsText() : text_(kLineBreak) {}

void SettingsText::setText(std::string text)
{
    text_ = withCrLf(text);
}

int SettingsText::lineCount() const
{
    int count = 1;
    for (std::size_t pos = text_.find(kLineBreak); pos != std::string::npos;
         pos = text_.find(kLineBreak, pos + kLineBreak.size()))
        ++count;
    return count;
}

std::string SettingsText::line(int index) const
{
    const std::size_t start = lineStart(text_, index);
    if (start == std::string::npos)
        return {};
    return text_.substr(start, lineEnd(text_, start) - start);
}

void SettingsText::setLine(int index, const std::string& value)
{
    // Linux allows line breaks in folder names. Stored as they are, they would
    // split the line and move every following setting down by one.
    if (value.find_first_of("\r\n") != std::string::npos)
        throw Error("The folder name " + value + " holds a line break and cannot be stored in the settings");
    const std::size_t start = lineStart(text_, index);
    if (start == std::string::npos)
        return;
    text_.replace(start, lineEnd(text_, start) - start, value);
}

std::optional<std::string> SettingsText::value(std::string_view name) const
{
    const std::string prefix = std::string(name) + "=";
    for (int i = 2;; ++i) {
        const std::size_t start = lineStart(text_, i);
        if (start == std::string::npos)
            return std::nullopt;
        const std::string text = text_.substr(start, lineEnd(text_, start) - start);
        if (text.starts_with(prefix))
            return text.substr(prefix.size());
    }
}

void SettingsText::setValue(std::string_view name, const std::string& value)
{
    if (value.find_first_of("\r\n") != std::string::npos)
        throw Error("The setting " + std::string(name) + " holds a line break and cannot be stored");
    const std::string line = std::string(name) + "=" + value;
    const std::string prefix = std::string(name) + "=";
    for (int i = 2;; ++i) {
        const std::size_t start = lineStart(text_, i);
        if (start == std::string::npos)
            break;
        const std::size_t end = lineEnd(text_, start);
        if (text_.compare(start, prefix.size(), prefix) == 0 && end - start >= prefix.size()) {
            text_.replace(start, end - start, line);
            return;
        }
    }
    // A text that ends in a line break already has an empty last line past
    // the folders to take it.
    if (!(lineCount() > 2 && text_.ends_with(kLineBreak)))
        text_ += kLineBreak;
    text_ += line;
}

void SettingsText::load(const std::string& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.isOpen())
        throw Error("The file " + path + " cannot be opened");
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error("The file could not be read to its end");
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    loadBytes(bytes);
}

void SettingsText::loadBytes(std::string_view bytes)
{
    std::string text = withCrLf(bytes);
    // With fewer than two lines the Half-Life directory would have no line to
    // be stored in, and the program would ask for it at every activation.
    if (text.find(kLineBreak) == std::string::npos)
        text += kLineBreak;
    text_ = std::move(text);
}

void SettingsText::save(const std::string& path) const
{
    const std::string target = resolvedTarget(path);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        writeInPlace(target, path, text_);
        return;
    }
    // Replacing the file by a rename would go around its write protection.
    // The mode bits count as well: access() lets root write anything, and a
    // file the user made read-only is meant to stay as it is.
    if (exists && ((st.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0))
        throw FileCreateError(cannotCreate(path));

    std::string tempPath;
    FileDescriptor fd = createTemporaryBeside(target, tempPath);
    if (!fd.isOpen()) {
        // A read-only folder can still hold a writable settings file.
        if (exists) {
            writeInPlace(target, path, text_);
            return;
        }
        throw FileCreateError(cannotCreate(path));
    }
    if (exists)
        ::fchmod(fd.get(), st.st_mode & 07777);
    if (!writeAll(fd.get(), text_) || ::fsync(fd.get()) != 0 || !fd.close()) {
        ::unlink(tempPath.c_str());
        throw StreamWriteError("Stream-Write-Fehler");
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        throw FileCreateError(cannotCreate(path));
    }
    FileDescriptor dir(::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        ::fsync(dir.get());
}

void loadOrCreateSettings(SettingsText& settings, const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        settings.save(path);
        return;
    }
    try {
        settings.load(path);
    } catch (const Error&) {
        // A file that is there but cannot be read may hold settings worth
        // keeping; it is left for the user to put right.
    }
}

std::string executablePath()
{
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw Error("The program's own path cannot be found");
    return path.string();
}

std::string configHome()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg;
    std::string home;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] != '\0')
        home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
        home = pw->pw_dir;
    return home + "/.config";
}

std::string settingsFilePath(const std::string& executablePath)
{
    const std::size_t slash = executablePath.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : executablePath.substr(0, slash + 1);
    // An installed copy sits in a folder the user may not write to, or one
    // that only root may: root's settings must not land in /usr/bin, where
    // removing the package would leave them behind.
    struct stat help {};
    const bool installed = ::stat((dir + "../share/vistrel/ReadMe.txt").c_str(), &help) == 0;
    if (!installed && ::access(dir.empty() ? "." : dir.c_str(), W_OK) == 0)
        return dir + std::string(kFileName);

    const std::string folder = configHome() + "/Vistrel";
    // A folder that cannot be made shows up as the save's own error, which
    // names the whole path.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder + "/" + std::string(kFileName);
}

std::string applicationTitle(const std::string& executablePath)
{
    std::string title = fileNameOf(executablePath);
    title = title.substr(0, title.find('.'));
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = asciiLower(title[i]);
    return title;
}

} // namespace vistrel
