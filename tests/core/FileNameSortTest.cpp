#include "core/FileNameSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The order spelled out plainly: ASCII letters folded to lower case, bytes
// compared unsigned, a shorter name first; equal names ordered by raw bytes.
bool referenceLess(const std::string& a, const std::string& b)
{
    auto fold = [](std::string s) {
        for (char& c : s) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + 32);
        }
        return s;
    };
    const std::string fa = fold(a);
    const std::string fb = fold(b);
    const auto ua = std::basic_string_view<unsigned char>(reinterpret_cast<const unsigned char*>(fa.data()), fa.size());
    const auto ub = std::basic_string_view<unsigned char>(reinterpret_cast<const unsigned char*>(fb.data()), fb.size());
    if (ua != ub)
        return ua < ub;
    return std::basic_string_view<unsigned char>(reinterpret_cast<const unsigned char*>(a.data()), a.size()) <
           std::basic_string_view<unsigned char>(reinterpret_cast<const unsigned char*>(b.data()), b.size());
}

std::vector<std::string> sortedByFileList(const std::vector<std::string>& names)
{
    std::string buffer;
    std::vector<vistrel::NameSpan> spans;
    for (const auto& name : names) {
        spans.push_back({static_cast<std::uint32_t>(buffer.size()), static_cast<std::uint32_t>(name.size())});
        buffer += name;
    }
    vistrel::sortFileNames(spans, buffer.data());
    std::vector<std::string> result;
    for (const auto& span : spans)
        result.push_back(buffer.substr(span.offset, span.length));
    return result;
}

} // namespace

TEST(FileNameSort, AgreesWithThePlainOrderOnManyNames)
{
    // Long shared stems put thousands of names into one group, so every level
    // of the sort is reached; the alphabet holds the bytes just around the
    // letters ('@', '[', '`', '{') and bytes above 0x7F whose low seven bits
    // look like letters, which must not be folded.
    const std::string alphabet = "aAzZbB09@[`{_-.~\xC1\xDA\xE1";
    const std::vector<std::string> stems = {"", "de_dust2", "DE_DUST2", "de_dust2_0000", "crossfire0000000"};
    std::mt19937 random(7);
    std::vector<std::string> names;
    for (int i = 0; i < 20'000; ++i) {
        std::string name = stems[random() % stems.size()];
        const int length = static_cast<int>(random() % 20);
        for (int k = 0; k < length; ++k)
            name += alphabet[random() % alphabet.size()];
        if (!name.empty())
            names.push_back(name);
    }
    // Names equal but for case, and names that are prefixes of others.
    for (const char* extra : {"SHOT.BMP", "shot.bmp", "Shot.Bmp", "shot", "shot.bmp.bmp", "de_dust2", "De_Dust2"})
        names.push_back(extra);

    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end(), referenceLess);
    EXPECT_EQ(sortedByFileList(names), expected);
}

TEST(FileNameSort, CompareFileNames)
{
    EXPECT_LT(vistrel::compareFileNames("a.bmp", "B.bmp"), 0);
    EXPECT_LT(vistrel::compareFileNames("SHOT.BMP", "shot.bmp"), 0);
    EXPECT_EQ(vistrel::compareFileNames("shot.bmp", "shot.bmp"), 0);
    EXPECT_LT(vistrel::compareFileNames("de_dust", "dea"), 0); // '_' sorts before letters
    EXPECT_LT(vistrel::compareFileNames("shot", "shot.bmp"), 0);
    EXPECT_LT(vistrel::compareFileNames("z.bmp", "\xC3\xA4.bmp"), 0);
}
