#include "core/PreviewText.h"

#include "core/DateFormat.h"

namespace vistrel {

namespace {

std::string fileName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string upToFirstDot(const std::string& name)
{
    return name.substr(0, name.find('.'));
}

} // namespace

bool hasBmpExtension(const std::string& path)
{
    const std::string name = fileName(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    // Only ASCII letters can make ".BMP", so ASCII upper-casing decides
    // exactly what a locale's rules would.
    std::string ext = name.substr(dot, 4);
    for (char& c : ext) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return ext == ".BMP";
}

std::string mapText(const std::string& path)
{
    return upToFirstDot(fileName(path));
}

std::string sizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

std::string previewDateText(DateTime dt, const DateLocale& loc)
{
    return formatDateTime("d. mmmm yyyy hh:mm:ss", dt, loc);
}

std::string jpegDateText(DateTime dt, const DateLocale& loc)
{
    return formatDateTime("d-mmmm-yyyy_hh-mm-ss", dt, loc);
}

std::string jpegPrefix(const std::string& entry)
{
    // Not the game folder of "cstrike/de_dust20000.bmp": a folder name may
    // hold a "." of its own.
    return upToFirstDot(fileName(entry));
}

} // namespace vistrel
