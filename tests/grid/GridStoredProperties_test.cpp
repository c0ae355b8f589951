/*
 * Writes a ColWidths list into a stream by hand and checks that a width beyond signed 16 bits
 * makes ReadComponent throw.
 */
#include "tests/grid/DemoGrid.h"

#include <gtest/gtest.h>

namespace {

TEST(GridStoredProperties, AWidthOutsideSixteenBitsFailsTheRead) {
    for (const std::int32_t width : {40000, -40000}) {
        TMemoryStream stream;
        TWriter writer(stream);
        writer.WriteName("ColWidths");
        writer.WriteListBegin();
        // The valid 30 comes first, so the failed read must not keep it either.
        writer.WriteInteger(30);
        writer.WriteInteger(width);
        writer.WriteListEnd();
        writer.WriteName("");
        stream.Rewind();
        TDemoGrid grid;
        EXPECT_THROW(ReadComponent(stream, grid), EStreamError) << width;
        EXPECT_FALSE(grid.HasColWidths()) << width;
    }
}

} // namespace
