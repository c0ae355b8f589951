/*
 * Gives list-style access to the outline tree by turning a line number into a node index one
 * higher, so no text is cached and nothing needs syncing. Stored properties reuse the stream
 * format: ReadNodes and WriteNodes pass through a memory stream and the same LoadLines and
 * SaveLines that serve whole streams.
 */
#include "tree/view/OutlineStrings.h"

#include "tree/view/Lines.h"

#include <vector>

TOutlineStrings::TOutlineStrings(TOutlineTree& tree, TOutlineStringsOwner* owner)
    : tree_(tree), owner_(owner) {}

std::string TOutlineStrings::LineAt(std::int32_t line) {
    return NodeLine(*tree_.NodeAt(line + 1));
}

std::int32_t TOutlineStrings::LineCount() {
    return tree_.NodeCount();
}

void* TOutlineStrings::LineData(std::int32_t line) {
    return tree_.NodeAt(line + 1)->UserData();
}

void TOutlineStrings::SetLineData(std::int32_t line, void* data) {
    tree_.NodeAt(line + 1)->SetUserData(data);
}

std::int32_t TOutlineStrings::AddLine(const std::string& text) {
    // The :: reaches the free function; the bare name would find this member and recurse.
    return ::AddLine(tree_, text);
}

void TOutlineStrings::InsertLine(std::int32_t line, const std::string& text) {
    tree_.InsertAt(line + 1, text);
}

void TOutlineStrings::DeleteLine(std::int32_t line) {
    tree_.DeleteAt(line + 1);
}

void TOutlineStrings::ClearLines() {
    tree_.ClearTree();
}

void TOutlineStrings::LoadLines(TStream& stream) {
    ::LoadLines(tree_, stream);
    if (owner_ && !owner_->LoadingFromLayout()) {
        owner_->FinishLoading();
    }
}

void TOutlineStrings::SaveLines(TStream& stream) {
    ::SaveLines(tree_, stream);
}

void TOutlineStrings::DefineProperties(TFiler& filer) {
    filer.DefineProperty(
        "Nodes", [this](TReader& reader) { ReadNodes(reader); },
        [this](TWriter& writer) { WriteNodes(writer); }, LineCount() > 0);
}

void TOutlineStrings::ReadNodes(TReader& reader) {
    TMemoryStream text;
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        // List strings carry no line end, and without one the loader would run neighbouring nodes
        // together.
        const std::string line = reader.ReadString() + "\r\n";
        text.Write(line.data(), line.size());
    }
    reader.ReadListEnd();
    // Writing left the position at the end, where the load would find no lines.
    text.Rewind();
    LoadLines(text);
}

// The lines are split at CR LF only, where SaveLines ends them, so that an
// LF inside a text stays in its line.
void TOutlineStrings::WriteNodes(TWriter& writer) {
    TMemoryStream text;
    SaveLines(text);
    const std::string& bytes = text.Bytes();
    writer.WriteListBegin();
    std::size_t start = 0;
    // For "a\r\n\tb\r\n", end is 1 and then 5, giving "a" and "\tb"; start reaches 7 and the
    // search stops.
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        writer.WriteString(bytes.substr(start, end - start));
    }
    writer.WriteListEnd();
}
