// Any bytes as a saved read: it is either refused at a line that the text
// has, or it gives directories in a sound order whose own sizes lie between
// 0 and their totals, which build a sound tree that is written back in lines
// that read back as the same directories. Taken in pieces, as a file is read,
// the text gives the same directories or the same refusal. Read straight
// into nodes, it gives a sound tree of a node per line, which compared with
// the same lines shows no change.

#include "formats/ChangeLines.h"
#include "formats/ScanLines.h"
#include "fuzz/Require.h"
#include "support/TreeShape.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool Same(const std::vector<TSavedDirectory>& a, const std::vector<TSavedDirectory>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.Depth == y.Depth && x.Name == y.Name && x.Total == y.Total && x.Own == y.Own;
    });
}

// The text in pieces of 1 to 8 bytes, their lengths drawn from the text itself.
std::vector<TSavedDirectory> ReadInPieces(const std::string& text) {
    TSavedDirectoryList list;
    TScanLineReader reader(list);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = 1 + static_cast<unsigned char>(text[at]) % 8;
        reader.Take(std::string_view(text).substr(at, length));
        at += length;
    }
    reader.Finish();
    return std::move(list.Directories);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<TSavedDirectory> directories;
    try {
        directories = ReadScanLines(text);
    } catch (const ESavedReadError& error) {
        const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
        Require(error.Line >= 1 && error.Line <= lines, "a refusal names a line of the text");
        try {
            ReadInPieces(text);
            Require(false, "a text refused whole is refused in pieces");
        } catch (const ESavedReadError& inPieces) {
            Require(inPieces.Line == error.Line && inPieces.Problem == error.Problem,
                    "the same refusal in pieces");
        }
        return 0;
    }
    Require(Same(ReadInPieces(text), directories), "the same directories in pieces");
    Require(!directories.empty() && directories[0].Depth == 0, "the first line is the top");
    for (std::size_t i = 1; i < directories.size(); ++i) {
        Require(directories[i].Depth >= 1 && directories[i].Depth <= directories[i - 1].Depth + 1,
                "each line at most one level below the one before");
    }
    for (const TSavedDirectory& directory : directories) {
        for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
            Require(directory.Own[mode] >= 0 && directory.Own[mode] <= directory.Total[mode],
                    "own sizes between 0 and the total");
        }
    }

    TOutlineTree tree;
    AddSavedDirectories(tree, *tree.NodeAt(tree.AddChildAt(0, directories[0].Name)), directories);
    Require(BrokenInvariant(tree).empty(), "the tree of a saved read is sound");
    std::string written;
    WriteScanLines(*tree.TopNode(), directories[0].Name, true, [&](std::string_view piece) {
        written += piece;
        return true;
    });
    Require(Same(ReadScanLines(written), directories), "a saved read is written back the same");

    TOutlineTree streamed;
    Require(ReadScanLinesInto(text, streamed) == directories[0].Name,
            "the lines read straight into nodes give the top's path");
    Require(BrokenInvariant(streamed).empty(), "the tree read straight into nodes is sound");
    Require(streamed.NodeCount() == static_cast<std::int32_t>(directories.size()),
            "every line a node");

    // Compared with itself, nothing changed.
    TChangeTree changes(streamed, static_cast<TSizeMode>(size % 2));
    TScanLineReader again(changes);
    again.Take(text);
    again.Finish();
    std::string changed;
    changes.WriteLines("top", 0, [&](std::string_view piece) {
        changed += piece;
        return true;
    });
    Require(changed.empty(), "a saved read compared with itself shows no change");
    return 0;
}
