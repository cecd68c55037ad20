// Where the game says it is installed. On Windows that is the game's registry
// value; elsewhere another source stands in for it. A source is made for one
// look-up and dropped after it, and it only reads: nothing is ever written.
#pragma once

#include <string>
#include <utility>

namespace vistrel {

// What a source found: no value at all, a path, or a value that exists but
// is not a text (a registry value of another type).
class InstallPathValue {
public:
    enum class Kind { None, Text, NotText };

    InstallPathValue() = default;
    static InstallPathValue text(std::string path) { return InstallPathValue(Kind::Text, std::move(path)); }
    static InstallPathValue notText() { return InstallPathValue(Kind::NotText, {}); }

    Kind kind() const { return kind_; }
    // Whether the value exists, whatever its type.
    bool exists() const { return kind_ != Kind::None; }
    // The value read as a text, empty when there is none. Throws Error for a
    // value of another type, as reading a registry value with the wrong type
    // does.
    const std::string& asText() const;

private:
    InstallPathValue(Kind kind, std::string path)
        : kind_(kind)
        , path_(std::move(path))
    {
    }

    Kind kind_ = Kind::None;
    std::string path_;
};

class InstallPathSource {
public:
    virtual ~InstallPathSource() = default;
    // Never throws for a missing or unreadable source: that is no value.
    virtual InstallPathValue read() = 0;
};

} // namespace vistrel
