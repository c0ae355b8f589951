/*
 * Turns names into text that fits on one line and back again, byte by byte, with both directions
 * sharing MustBeEscaped so that they agree on which bytes may not stand bare.
 */
#include "formats/EscapedName.h"

#include "platform/NumericInput.h"

#include <algorithm>

namespace {

bool MustBeEscaped(unsigned char code) {
    return code < 32 || code == 127 || code == '\\';
}

} // namespace

std::string EscapedName(std::string_view name) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(name.size());
    // A name of nothing but spaces gives npos, which min turns into its length, so all of them are
    // escaped. "  a b" becomes "\x20\x20a b".
    const std::size_t leadingSpaces = std::min(name.find_first_not_of(' '), name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const auto code = static_cast<unsigned char>(c);
        if (MustBeEscaped(code) || i < leadingSpaces) {
            out += "\\x";
            out += hex[code >> 4];
            out += hex[code & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> UnescapedName(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool onlySpacesSoFar = true; // a space here would have been escaped
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<unsigned char>(text[i]);
        if (code != '\\') {
            if (MustBeEscaped(code) || (code == ' ' && onlySpacesSoFar)) {
                return std::nullopt;
            }
            out += text[i];
            onlySpacesSoFar = false;
            continue;
        }
        // An escape takes four bytes, so the digits are read only when they are there.
        if (text.size() - i < 4) {
            return std::nullopt;
        }
        const int high = HexDigitValue(text[i + 2]);
        const int low = HexDigitValue(text[i + 3]);
        if (text[i + 1] != 'x' || high < 0 || low < 0) {
            return std::nullopt;
        }
        out += static_cast<char>(high * 16 + low);
        // An escaped space keeps the flag set, so a bare space right after it is still refused.
        onlySpacesSoFar = onlySpacesSoFar && out.back() == ' ';
        i += 3;
    }
    return out;
}
