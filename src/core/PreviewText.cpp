/*
 * Thin wrappers that join the path helpers, the screenshot name rule and the date formatter, so
 * the preview and the export name things by the same rules.
 */
#include "core/PreviewText.h"

#include "core/DateFormat.h"
#include "core/FileList.h"
#include "core/Paths.h"

namespace vistrel {

namespace {

std::string upToFirstDot(const std::string& name)
{
    // A name without a dot comes back whole, since find gives npos; ".bmp" gives "".
    return name.substr(0, name.find('.'));
}

} // namespace

bool hasBmpExtension(const std::string& path)
{
    return FileList::isScreenshotName(fileNameOf(path));
}

std::string mapText(const std::string& path)
{
    return upToFirstDot(fileNameOf(path));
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
    // Dashes and an underscore take the place of blanks and colons, so the text can stand in a
    // file name.
    return formatDateTime("d-mmmm-yyyy_hh-mm-ss", dt, loc);
}

std::string jpegPrefix(const std::string& entry)
{
    // Not the game folder of "cstrike/de_dust20000.bmp": a folder name may
    // hold a "." of its own.
    return upToFirstDot(fileNameOf(entry));
}

} // namespace vistrel
