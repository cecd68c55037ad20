/*
 * Tests the texts shown in the preview and used for export file names: BMP detection, the map
 * name, size and date texts, and the JPEG name parts.
 */
#include "core/DateLocale.h"
#include "core/DateTime.h"
#include "core/PreviewText.h"

#include <gtest/gtest.h>

#include <string>

using namespace vistrel;

TEST(PreviewText, BmpExtension)
{
    struct Case {
        const char* path;
        bool expected;
    };
    // The match ignores case and looks only at the last extension. A bare ".bmp" name and a dot in
    // a folder do not count.
    const Case cases[] = {
        {"/hl/shot.bmp", true},
        {"/hl/SHOT.BMP", true},
        {"/hl/shot.Bmp", true},
        {"/hl/x.bmpx", false}, // the list does not show it either
        {"/hl/a.b.bmp", true},
        {"/hl/.bmp", false}, // hidden
        {"/hl/cstrike/shot.bmp", true},
        {"/hl/x.bm", false},
        {"/hl/x.jpg", false},
        {"/hl/x.bmp.jpg", false},
        {"/hl/x", false},
        {"/hl/x.", false},
        {"/hl.bmp/x", false}, // a dot in the directory is no extension
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(hasBmpExtension(c.path), c.expected);
    }
}

TEST(PreviewText, MapTextIsTheFileNameUpToItsFirstDot)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    // Digits stay part of the map text; the text ends at the first dot of the file name, and dots
    // in folders are ignored.
    const Case cases[] = {
        {"/hl/de_dust2.0003.bmp", "de_dust2"},
        {"/hl/a.b.bmp", "a"},
        {"/hl/crossfire0003.bmp", "crossfire0003"},
        {"/half.life/shot", "shot"},
        {"/hl/cstrike/de_dust20000.bmp", "de_dust20000"},
        {"/hl/my.mod/shot.bmp", "shot"},
        {"/hl/.bmp", ""},
        {"shot.bmp", "shot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(mapText(c.path), c.expected);
    }
}

TEST(PreviewText, SizeAndDateTexts)
{
    EXPECT_EQ(sizeText(640, 480), "640 x 480");
    EXPECT_EQ(sizeText(0, 0), "0 x 0");

    DateLocale loc = DateLocale::english();
    const DateTime dt = DateTime::encode(2001, 3, 7, 9, 5, 2);
    // The day has no leading zero and is followed by a dot, then the locale's long month name; the
    // time is zero-padded.
    EXPECT_EQ(previewDateText(dt, loc), "7. March 2001 09:05:02");
    // Index 2 holds the third month, so month names are indexed from zero; the UTF-8 bytes come
    // out unchanged.
    loc.longMonthNames[2] = "M\xC3\xA4rz";
    EXPECT_EQ(previewDateText(dt, loc), "7. M\xC3\xA4rz 2001 09:05:02");
}

TEST(PreviewText, JpegNamePartsGiveTheExportsFileName)
{
    const DateLocale loc = DateLocale::english();
    const DateTime dt = DateTime::encode(2001, 3, 7, 9, 5, 2);
    // The file-name prefix ends at its first dot, and the date part uses dashes and an underscore
    // in place of spaces and colons.
    EXPECT_EQ(jpegPrefix("crossfire0003.bmp") + "(" + jpegDateText(dt, loc) + ").jpg",
              "crossfire0003(7-March-2001_09-05-02).jpg");
    EXPECT_EQ(jpegPrefix("shot.1.bmp"), "shot");
    EXPECT_EQ(jpegPrefix("noext"), "noext");
    // An entry of a game folder: the folder is no part of the name, even
    // when it has a "." of its own.
    EXPECT_EQ(jpegPrefix("cstrike/de_dust20000.bmp"), "de_dust20000");
    EXPECT_EQ(jpegPrefix("my.mod/shot.bmp"), "shot");
}
