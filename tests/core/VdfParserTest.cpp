/*
 * Checks the parser on six kinds of input: a library list laid out with tabs, comments and
 * escapes; bare words with bracketed platform conditions; malformed text that must yield no tree
 * at all; blank or comment-only text that yields an empty root; and a nesting bound set through
 * the constructor. Each case builds a fresh parser, calls parse once and reads the result through
 * child lookups and the children list. A false result means the whole text was refused.
 */
#include "core/VdfParser.h"

#include <gtest/gtest.h>

#include <string>

using vistrel::VdfNode;
using vistrel::VdfParser;

namespace {

// Wraps one leaf pair in depth blocks keyed "k", then appends all the closing braces at once;
// nested(2) gives "k" {"k" {"leaf" "v"}}, so the leaf's pair sits inside exactly depth blocks.
std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "\"k\" {";
    text += "\"leaf\" \"v\"";
    text.append(static_cast<std::size_t>(depth), '}');
    return text;
}

} // namespace

TEST(VdfParser, ReadsTheLibraryListAsSteamWritesIt)
{
    // Bytes come before the first quote, and the text mixes several forms: tab separators, an
    // empty value, a trailing line comment after a value, and a second folder written on one line
    // whose value holds an escaped backslash and escaped quotes.
    const std::string text = "\xEF\xBB\xBF"
                              "\"libraryfolders\"\n"
                              "{\n"
                              "\t\"0\"\n"
                              "\t{\n"
                              "\t\t\"path\"\t\t\"/home/me/.local/share/Steam\"\n"
                              "\t\t\"label\"\t\t\"\"\n"
                              "\t\t\"apps\"\n"
                              "\t\t{\n"
                              "\t\t\t\"70\"\t\t\"612345\" // Half-Life\n"
                              "\t\t}\n"
                              "\t}\n"
                              "\t\"1\" { \"path\" \"D:\\\\Steam \\\"Games\\\"\" }\n"
                              "}\n";
    const auto root = VdfParser().parse(text);
    ASSERT_TRUE(root);
    // The key is written in lower case but looked up with capitals, so the lookup is expected to
    // ignore case.
    const VdfNode* folders = root->child("LibraryFolders");
    ASSERT_NE(folders, nullptr);
    ASSERT_EQ(folders->children.size(), 2u);
    const VdfNode& first = folders->children[0];
    EXPECT_EQ(first.key, "0");
    EXPECT_TRUE(first.isBlock);
    // The children keep their file order, so index 0 is the folder keyed "0".
    EXPECT_EQ(first.child("path")->value, "/home/me/.local/share/Steam");
    EXPECT_EQ(first.child("label")->value, "");
    EXPECT_EQ(first.child("apps")->child("70")->value, "612345");
    // The escapes unfold in the value: the doubled backslash becomes one, and each backslash-quote
    // becomes a plain quote.
    EXPECT_EQ(folders->children[1].child("path")->value, "D:\\Steam \"Games\"");
}

TEST(VdfParser, TakesBareWordsAndSkipsPlatformConditions)
{
    // The bracketed condition after the first pair is dropped, so only two children remain.
    const auto root = VdfParser().parse("root { key value [$LINUX] other \"x\" }");
    ASSERT_TRUE(root);
    const VdfNode* block = root->child("root");
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->children.size(), 2u);
    EXPECT_EQ(block->child("key")->value, "value");
    EXPECT_EQ(block->child("other")->value, "x");
}

TEST(VdfParser, RejectsMalformedTextAsAWhole)
{
    const char* cases[] = {
        "\"a\" { \"b\" \"c\"",     // block never closed
        "\"a\" { } }",             // one brace too many
        "\"a\" \"unterminated",    // quote never closed
        "\"a\"",                   // key without value
        "{ \"a\" \"b\" }",         // block without key
        "\"a\" { \"b\" }",         // key without value inside a block
        "\"a\" \"b\" \"c\" {",     // block opened after a complete entry
        "\"a\" \"b\\\"",           // escaped quote leaves the text open
    };
    // Each case must make parse return a false result rather than a partial tree; streaming the
    // text into the failure message names the case that broke.
    for (const char* text : cases)
        EXPECT_FALSE(VdfParser().parse(text)) << text;
}

TEST(VdfParser, EmptyTextAndCommentsOnlyAreAnEmptyList)
{
    for (const char* text : {"", "  \n\t", "// nothing here\n// at all"}) {
        const auto root = VdfParser().parse(text);
        ASSERT_TRUE(root) << text;
        EXPECT_TRUE(root->children.empty());
    }
}

TEST(VdfParser, BoundsTheNesting)
{
    // With a limit of 4, four blocks around the leaf pass and a fifth is refused.
    EXPECT_TRUE(VdfParser(4).parse(nested(4)));
    EXPECT_FALSE(VdfParser(4).parse(nested(5)));
    // Far deeper than any stack would hold if each level were a call.
    EXPECT_FALSE(VdfParser().parse(nested(200000)));
    // Only openings after bare keys, none of them closed: the result is false whether the bound or
    // the missing closers stop the parse.
    std::string opened;
    for (int i = 0; i < 200000; ++i)
        opened += "k{";
    EXPECT_FALSE(VdfParser().parse(opened));
}
