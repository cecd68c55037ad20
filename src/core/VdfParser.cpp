/*
 * Tokenizer reads the text once and hands parse one token at a time: a brace, quoted or bare text,
 * the end, or a bad token. parse reads each key together with the token after it, which is either
 * a value or an opening brace. It appends the entry to the innermost open block, and a stack of
 * block pointers takes the place of recursion. Any token out of place ends the parse with nothing.
 */
#include "core/VdfParser.h"

#include "core/AsciiCase.h"

#include <utility>

namespace vistrel {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

class Tokenizer {
public:
    enum class Kind { Text, Open, Close, End, Bad };
    struct Token {
        Kind kind;
        std::string text;
        // A bare "[$WIN32]" after an entry: a platform condition, which
        // libraryfolders.vdf never needs.
        bool condition = false;
    };

    explicit Tokenizer(std::string_view text)
        : text_(text)
    {
        // A fixed three-byte prefix is skipped before the first token, so it never joins the first
        // key.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF")
            pos_ = 3;
    }

    Token next()
    {
        skipSpaceAndComments();
        if (pos_ >= text_.size())
            return {Kind::End, {}};
        const char c = text_[pos_];
        if (c == '{') {
            ++pos_;
            return {Kind::Open, {}};
        }
        if (c == '}') {
            ++pos_;
            return {Kind::Close, {}};
        }
        if (c == '"')
            return quoted();
        return bare();
    }

private:
    void skipSpaceAndComments()
    {
        while (pos_ < text_.size()) {
            if (isSpace(text_[pos_])) {
                ++pos_;
            } else if (text_.compare(pos_, 2, "//") == 0) {
                const auto end = text_.find('\n', pos_);
                pos_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else {
                break;
            }
        }
    }

    Token quoted()
    {
        std::string out;
        ++pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"')
                return {Kind::Text, std::move(out)};
            // Only four escapes are translated; any other keeps its backslash, so "\q" stays two
            // characters.
            if (c == '\\' && pos_ < text_.size()) {
                const char e = text_[pos_++];
                switch (e) {
                case '\\': out += '\\'; break;
                case '"': out += '"'; break;
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                default:
                    out += '\\';
                    out += e;
                    break;
                }
                continue;
            }
            out += c;
        }
        // An unclosed quote is a bad token, so the whole text is rejected.
        return {Kind::Bad, {}};
    }

    Token bare()
    {
        const std::size_t start = pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (isSpace(c) || c == '"' || c == '{' || c == '}')
                break;
            ++pos_;
        }
        Token token{Kind::Text, std::string(text_.substr(start, pos_ - start))};
        // Any bare token framed by "[" and "]", "[]" included, is flagged; parse drops it only
        // right after an entry.
        token.condition = token.text.size() >= 2 && token.text.front() == '[' && token.text.back() == ']';
        return token;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

const VdfNode* VdfNode::child(std::string_view childKey) const
{
    for (const VdfNode& c : children) {
        if (equalsIgnoringAsciiCase(c.key, childKey))
            return &c;
    }
    return nullptr;
}

std::optional<VdfNode> VdfParser::parse(std::string_view text) const
{
    using Kind = Tokenizer::Kind;
    Tokenizer tokens(text);
    VdfNode root;
    root.isBlock = true;
    // The open blocks, outermost first. Only the innermost one grows, so
    // the addresses of the others stay valid.
    std::vector<VdfNode*> open{&root};
    bool afterEntry = false;

    for (;;) {
        Tokenizer::Token token = tokens.next();
        switch (token.kind) {
        case Kind::Bad:
        case Kind::Open:
            return std::nullopt;
        case Kind::End:
            if (open.size() != 1)
                return std::nullopt;
            return root;
        case Kind::Close:
            if (open.size() == 1)
                return std::nullopt;
            open.pop_back();
            afterEntry = true;
            continue;
        case Kind::Text:
            break;
        }
        // Clearing the flag drops one condition per entry; a second bracketed token is read as a
        // key.
        if (afterEntry && token.condition) {
            afterEntry = false;
            continue;
        }

        // The flag is not checked here, so a bracketed value is kept as text. A close brace, the
        // end or a bad token leaves a key without value.
        Tokenizer::Token second = tokens.next();
        VdfNode node;
        node.key = std::move(token.text);
        if (second.kind == Kind::Text) {
            node.value = std::move(second.text);
            open.back()->children.push_back(std::move(node));
            afterEntry = true;
        } else if (second.kind == Kind::Open) {
            // open counts the root, so with a depth of 32 up to 32 named blocks nest; a depth of 0
            // rejects every block.
            if (open.size() > maxDepth_)
                return std::nullopt;
            node.isBlock = true;
            open.back()->children.push_back(std::move(node));
            open.push_back(&open.back()->children.back());
            afterEntry = false;
        } else {
            return std::nullopt;
        }
    }
}

} // namespace vistrel
