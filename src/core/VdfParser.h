// The Steam client's KeyValues text ("libraryfolders.vdf"): quoted or bare
// keys, each followed by a quoted or bare value or by a block in braces,
// with "//" comments. The files come from outside the program, so the parser
// bounds what it accepts instead of trusting the input: it never recurses,
// and a text nested deeper than maxDepth, or one that is not well formed, is
// rejected as a whole rather than read in part.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

struct VdfNode {
    std::string key;
    // The text of a key with a plain value; empty for a block.
    std::string value;
    bool isBlock = false;
    // The entries of a block, in file order.
    std::vector<VdfNode> children;

    // The first child with this key, compared without regard to ASCII case
    // as Steam does; nullptr when there is none.
    const VdfNode* child(std::string_view childKey) const;
};

class VdfParser {
public:
    static constexpr std::size_t defaultMaxDepth = 32;

    explicit VdfParser(std::size_t maxDepth = defaultMaxDepth)
        : maxDepth_(maxDepth)
    {
    }

    // The top-level entries wrapped in one unnamed block; nothing when the
    // text is malformed or nested too deeply.
    std::optional<VdfNode> parse(std::string_view text) const;

private:
    std::size_t maxDepth_;
};

} // namespace vistrel
