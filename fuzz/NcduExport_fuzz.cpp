// Any bytes as an ncdu export: it is either refused at a byte and line that
// the text has, or it gives folders in a sound pre-order whose totals hold
// their subfolders', which build a sound tree.

#include "formats/NcduExport.h"
#include "fuzz/Require.h"
#include "support/TreeShape.h"
#include "tree/SizeMode.h"

#include <algorithm>
#include <cstdint>
#include <string>

// The reader's answer decides the path: a refusal has only its position checked, while a taken
// export has its flat folder list checked before a tree is built from it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TMemoryStream stream(text);
    std::optional<TNcduExport> exported;
    try {
        // Only ENcduExportError counts as a refusal; another exception type leaves this function
        // uncaught.
        exported = ReadNcduExport(stream, [](const TReadProgress&) { return true; });
    } catch (const ENcduExportError& error) {
        const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
        // An offset equal to size is allowed: the end of the text.
        Require(error.Offset >= 0 && error.Offset <= static_cast<std::int64_t>(size),
                "a refusal names a byte of the text");
        Require(error.Line >= 1 && error.Line <= lines, "a refusal names a line of the text");
        return 0;
    }
    // Must come first, since folders[0] is read next.
    Require(exported && !exported->Folders.empty(), "a taken export has its top folder");
    const auto& folders = exported->Folders;
    Require(folders[0].End == folders.size(), "the top holds every folder");
    for (std::uint32_t i = 0; i < folders.size(); ++i) {
        // End is one past the subtree's last index, so a leaf at 3 has End 4.
        Require(folders[i].End > i && folders[i].End <= folders[0].End, "subtrees nest");
        // Stepping to End skips deeper folders: with Ends 4, 3, 3, 4, folder 0 visits 1 and 3.
        for (std::uint32_t child = i + 1; child < folders[i].End; child = folders[child].End) {
            Require(folders[child].End <= folders[i].End, "a subfolder ends inside its folder");
            // Each subfolder is compared alone, not their sum.
            for (const TSizeMode mode : {smAllocatedSize, smFileSize})
                Require(folders[child].Total[mode] <= folders[i].Total[mode],
                        "totals hold their subfolders'");
        }
    }
    TOutlineTree tree;
    TOutlineNode* top = tree.NodeAt(tree.AddChildAt(0, "top"));
    AddExportFolders(tree, *top, *exported, [](TOutlineNode& node) {
        Require(node.Unreadable, "only unreadable folders are reported so");
    });
    Require(BrokenInvariant(tree).empty(), "the tree of an export is sound");
    return 0;
}
