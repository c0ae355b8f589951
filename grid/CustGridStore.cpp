// The grid's stored properties: its own column widths and row heights.
#include "grid/CustGrid.h"

#include <algorithm>
#include <cstdint>

namespace {

void WriteList(TWriter& writer, const std::vector<int>& values) {
    writer.WriteListBegin();
    for (const int value : values) {
        writer.WriteInteger(value);
    }
    writer.WriteListEnd();
}

// Widths and heights are 16-bit: a value outside would turn into another
// one, so it fails the read instead.
std::vector<int> ReadList(TReader& reader) {
    std::vector<int> values;
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        const std::int32_t value = reader.ReadInteger();
        if (!TExtents::Fits(value)) {
            throw EStreamError("Invalid property value");
        }
        values.push_back(value);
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
