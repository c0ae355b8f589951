/*
 * Checks what the view writes as its stored properties and what it does with properties it reads,
 * with memory streams throughout. One helper writes a whole view; the other builds a minimal
 * property list by hand, so that a test can choose the bytes of the glyph block. The tests then
 * take the stream apart with a reader or load it into a fresh view.
 */
#include "platform/Filer.h"
#include "tree/view/Rootline.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string Stored(TRootline& view) {
    TMemoryStream stream;
    WriteComponent(stream, view);
    return stream.Bytes();
}

// Stored properties holding only "Data" with the given bytes.
std::string DataOnly(const std::string& data) {
    TMemoryStream stream;
    TWriter writer(stream);
    writer.WriteName("Data");
    writer.WriteBinary(data);
    // The empty name ends the property list; the first test reads the same end mark after the last
    // property.
    writer.WriteName("");
    return stream.Bytes();
}

TEST(RootlineStored, TheGlyphSetFollowsTheGridsProperties) {
    TRootline view;
    // A changed row height puts RowHeights into the stream, so the order of the two properties can
    // be checked.
    view.SetRowHeights(0, 30);
    TMemoryStream stream(Stored(view));
    TReader reader(stream);
    EXPECT_EQ(reader.ReadName(), "RowHeights");
    reader.SkipValue();
    EXPECT_EQ(reader.ReadName(), "Data");
    // The constructor's folders: open, closed and leaf.
    EXPECT_EQ(reader.ReadBinary(), "\x1C");
    EXPECT_EQ(reader.ReadName(), "");
}

TEST(RootlineStored, Data28KeepsTheGlyphsTheConstructorSet) {
    TRootline view;
    TMemoryStream stream(DataOnly("\x1C"));
    ReadComponent(stream, view);
    EXPECT_FALSE(view.Loading());
    // 28 is 0x1C, the bits of the open, closed and leaf slots.
    EXPECT_EQ(view.UserGlyphs(), 28);
    for (int slot : {glOpen, glClosed, glLeaf}) {
        EXPECT_EQ(view.GetGlyph(slot).Width(), 17) << slot;
    }
    // The end of loading ran: the font is measured.
    EXPECT_GT(view.FontHeight(), 0);
}

TEST(RootlineStored, AnEmptyDataBlockFailsTheRead) {
    TRootline view;
    TMemoryStream stream(DataOnly(""));
    EXPECT_THROW(ReadComponent(stream, view), EStreamError);
    // The loading state has to end even when the read throws.
    EXPECT_FALSE(view.Loading());
}

TEST(RootlineStored, ALoadOfLinesEndsLikeALoadOfTheView) {
    TRootline view;
    // No component is read here, so the test ends the loading itself.
    view.FinishLoading();
    TMemoryStream lines(std::string("A\r\n\tB\r\nC\r\n"));
    view.Lines().LoadLines(lines);
    // B is indented below A and A is collapsed, which leaves rows for A and C only.
    EXPECT_EQ(view.RowCount(), 2);
    EXPECT_EQ(view.Row(), 0);
    EXPECT_EQ(view.SelectedNode(), view.Tree().NodeAt(1));
    EXPECT_EQ(view.SelectedNode()->Text(), "A");
}

} // namespace
