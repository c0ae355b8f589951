#include "tests/window/MainFixture.h"

namespace {

TEST(MainStoredLayout, TheViewKeepsTheGlyphsItsConstructorSet) {
    ShownProgram program(DriveTable({FixedDrive('c', "/")}));
    TRootline& view = *program.Main().Rootline1;
    EXPECT_FALSE(view.Loading());
    EXPECT_EQ(view.UserGlyphs(), 28);
    for (int slot : {glOpen, glClosed, glLeaf}) {
        EXPECT_EQ(view.GetGlyph(slot).Width(), 17) << slot;
    }
    // Its end of loading measured the stored font: Arial of 13 pixels.
    EXPECT_EQ(view.FontHeight(), 13);
    EXPECT_EQ(view.DefaultRowHeight(), 20);
}

} // namespace
