// Any bytes given to LoadLines: it either loads them or raises one of its own
// errors, and in both cases leaves a sound tree, which SaveLines writes so
// that it loads back as the same tree.

#include "fuzz/Require.h"
#include "platform/Stream.h"
#include "support/TreeShape.h"
#include "tree/view/Lines.h"

#include <cstdint>
#include <string>

namespace {

void Load(TOutlineTree& tree, const std::string& bytes) {
    TMemoryStream stream(bytes);
    try {
        LoadLines(tree, stream);
    } catch (const EOutlineError& error) {
        Require(error.ErrorNumber() == EOutlineError::FileLoadError ||
                    error.ErrorNumber() == EOutlineError::LineTooLong ||
                    error.ErrorNumber() == EOutlineError::MaximumDepthExceeded,
                "an error of LoadLines' own");
    }
    const std::string broken = BrokenInvariant(tree);
    Require(broken.empty(), broken.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TOutlineTree tree;
    Load(tree, std::string(reinterpret_cast<const char*>(data), size));
    for (const std::string& line : TreeShape(tree)) {
        Require(line.find_first_of("\r\x1A") == std::string::npos, "a line end inside a text");
    }

    TMemoryStream saved;
    SaveLines(tree, saved);
    TOutlineTree again;
    TMemoryStream reread(saved.Bytes());
    LoadLines(again, reread);
    Require(TreeShape(again) == TreeShape(tree), "the saved tree loads back the same");
    return 0;
}
