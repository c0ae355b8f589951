// Any bytes as a directory name: the escaped form holds no byte that would
// break a line of rootline-scan's output, and unescapes to the name's bytes.
// Any bytes as escaped text: unescaping either refuses them or gives a name
// that escapes back to the very same text when it was written canonically.

#include "formats/EscapedName.h"
#include "fuzz/Require.h"

#include <cstdint>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string escaped = EscapedName(bytes);
    for (const char c : escaped) {
        const auto code = static_cast<unsigned char>(c);
        Require(code >= 32 && code != 127, "a control byte left in an escaped name");
    }
    Require(escaped.empty() || escaped[0] != ' ', "a space left at the start of an escaped name");
    const std::optional<std::string> back = UnescapedName(escaped);
    Require(back && *back == bytes, "an escaped name unescapes to its bytes");

    if (const std::optional<std::string> name = UnescapedName(bytes)) {
        Require(UnescapedName(EscapedName(*name)) == name, "a read name survives a rewrite");
    }
    return 0;
}
