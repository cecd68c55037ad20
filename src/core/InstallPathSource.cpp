/*
 * Reading a value of another type as text throws; a missing value reads as empty text.
 */
#include "core/InstallPathSource.h"

#include "core/Errors.h"

namespace vistrel {

const std::string& InstallPathValue::asText() const
{
    if (kind_ == Kind::NotText)
        throw Error("Ungültiger Datentyp für 'InstallPath'");
    return path_;
}

} // namespace vistrel
