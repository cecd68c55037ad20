/*
 * Tests the scanning of command-line arguments for the info requests (--version, --help, -h) and
 * for --tray.
 */
#include "core/ProgramInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vistrel::InfoRequest;

// Prepends a program name as argv[0], so the scanner sees arguments shaped like main's.
InfoRequest requestIn(std::vector<const char*> args)
{
    args.insert(args.begin(), "program");
    return vistrel::findInfoRequest(static_cast<int>(args.size()), args.data());
}

TEST(ProgramInfo, FindsTheFirstRequestBeforeTheEndOfTheOptions)
{
    const struct {
        std::vector<const char*> args;
        InfoRequest expected;
    } cases[] = {
        {{}, InfoRequest::None},
        {{"--version"}, InfoRequest::Version},
        {{"--help"}, InfoRequest::Help},
        {{"-h"}, InfoRequest::Help},
        {{"--delete", "shots", "out", "--version"}, InfoRequest::Version},
        {{"--help", "--version"}, InfoRequest::Help},
        {{"--version", "-h"}, InfoRequest::Version},
        // After "--" these are folder names.
        {{"--", "--version"}, InfoRequest::None},
        {{"--", "-h", "--help"}, InfoRequest::None},
        // Only the whole word counts.
        {{"--versions", "-help", "--help=x", "-v", "-H"}, InfoRequest::None},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const char* a : c.args)
            shown += std::string("[") + a + "] ";
        EXPECT_EQ(requestIn(c.args), c.expected) << shown;
    }
}

TEST(ProgramInfo, TrayRequestIsAnOptionNotAName)
{
    const auto trayIn = [](std::vector<const char*> args) {
        args.insert(args.begin(), "program");
        return vistrel::findTrayRequest(static_cast<int>(args.size()), args.data());
    };
    // --tray is found among other options, but not after "--" and not as part of a longer or
    // single-dash word.
    EXPECT_TRUE(trayIn({"--tray"}));
    EXPECT_TRUE(trayIn({"-platform", "xcb", "--tray"}));
    EXPECT_FALSE(trayIn({}));
    EXPECT_FALSE(trayIn({"--", "--tray"}));
    EXPECT_FALSE(trayIn({"--trays", "-tray"}));
}

} // namespace
