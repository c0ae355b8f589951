// The grid's stored properties: its own column widths and row heights.
#include "grid/CustGrid.h"

#include <algorithm>

namespace {

void WriteList(TWriter& writer, const std::vector<int>& values) {
    writer.WriteListBegin();
    for (const int value : values) {
        writer.WriteInteger(value);
    }
    writer.WriteListEnd();
}

std::vector<int> ReadList(TReader& reader) {
    std::vector<int> values;
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        values.push_back(reader.ReadInteger());
    }
    reader.ReadListEnd();
    return values;
}

} // namespace

void TCustGrid::DefineProperties(TFiler& filer) {
    if (!SaveCellExtents) {
        return;
    }
    filer.DefineProperty(
        "ColWidths", [this](TReader& reader) { ReadColWidths(ReadList(reader)); },
        [this](TWriter& writer) { WriteList(writer, ColWidthsList()); }, ColWidths_.Exists());
    filer.DefineProperty(
        "RowHeights", [this](TReader& reader) { ReadRowHeights(ReadList(reader)); },
        [this](TWriter& writer) { WriteList(writer, RowHeightsList()); }, RowHeights_.Exists());
}
