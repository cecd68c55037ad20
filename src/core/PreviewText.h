// The texts beside the preview picture, and the parts of a JPEG file name that
// come from a screenshot, so that the preview and the export agree.
#pragma once

#include "core/DateLocale.h"
#include "core/DateTime.h"

#include <string>

namespace vistrel {

// Whether the preview should load the file: whether its file name is one the
// screenshot list shows. So "shot.BMP" passes, "shot.bmpx" and ".bmp" do not.
bool hasBmpExtension(const std::string& path);

// The file name up to its first ".": "de_dust2.0003.bmp" gives "de_dust2", and
// so does ".../cstrike/de_dust2.0003.bmp".
std::string mapText(const std::string& path);

// "640 x 480".
std::string sizeText(int width, int height);

// "7. March 2001 09:05:02".
std::string previewDateText(DateTime dt, const DateLocale& loc);

// "7-March-2001_09-05-02", the date part of a JPEG file name.
std::string jpegDateText(DateTime dt, const DateLocale& loc);

// The name part of a JPEG file name: the file name of a list entry, without
// its game folder, up to its first ".".
std::string jpegPrefix(const std::string& entry);

} // namespace vistrel
