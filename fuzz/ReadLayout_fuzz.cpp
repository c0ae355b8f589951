// Any bytes given as a stored layout: reading either succeeds or raises
// EStreamError (or the tree's own error for lines that do not fit), never
// crashes or asks for memory the data cannot back, and leaves every
// component out of its loading state with a sound tree.

#include "fuzz/Require.h"
#include "platform/Filer.h"
#include "support/TreeShape.h"
#include "tree/view/OutlineStrings.h"

#include <cstdint>
#include <string>

namespace {

// A component with a property of every kind.
struct TSample : TStoredComponent {
    std::int32_t number = 0;
    std::string text;
    std::string block;
    void DefineProperties(TFiler& filer) override {
        filer.DefineProperty(
            "Number", [this](TReader& reader) { number = reader.ReadInteger(); }, nullptr, false);
        filer.DefineProperty(
            "Text", [this](TReader& reader) { text = reader.ReadString(); }, nullptr, false);
        filer.DefineBinaryProperty(
            "Data",
            [this](TStream& stream) {
                block.resize(1);
                stream.ReadBuffer(block.data(), 1);
            },
            nullptr, false);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TOutlineTree tree;
    TOutlineStrings strings(tree);
    TSample sample;
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    try {
        ReadLayout(stream, [&](const std::string& name) -> TStoredComponent* {
            if (name == "Lines") {
                return &strings;
            }
            return name == "Sample" ? &sample : nullptr;
        });
    } catch (const EStreamError&) {
    } catch (const EOutlineError&) {
    }
    Require(!strings.Loading() && !sample.Loading(), "a component left loading");
    const std::string broken = BrokenInvariant(tree);
    Require(broken.empty(), broken.c_str());
    return 0;
}
