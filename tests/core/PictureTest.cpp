/*
 * Checks that resizing a Picture to a smaller or empty size reuses its buffer and reports the new
 * dimensions.
 */
#include "core/Picture.h"

#include <gtest/gtest.h>

using vistrel::Picture;

TEST(Picture, ReuseKeepsTheLargerBufferAndReportsTheNewSize)
{
    Picture p;
    p.resize(4, 3);
    // Three bytes per pixel: width 4 gives 12 bytes per row.
    EXPECT_EQ(p.stride(), 12u);
    p.row(2)[11] = 7;
    const auto* before = p.pixels().data();
    p.resize(2, 2);
    EXPECT_EQ(p.width(), 2);
    EXPECT_EQ(p.height(), 2);
    EXPECT_EQ(p.pixels().data(), before);
    // A zero width with a nonzero height is still empty.
    p.resize(0, 5);
    EXPECT_TRUE(p.isEmpty());
}
