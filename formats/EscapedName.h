#pragma once

#include <optional>
#include <string>
#include <string_view>

// rootline-scan writes one directory per line, so a name's bytes below 32,
// byte 127, the backslash that starts an escape and the spaces that begin the
// name (a reader of the lines would take them for indentation) are written as
// "\x" and two lower-case hex digits; every other byte stands as it is.
std::string EscapedName(std::string_view name);

// The bytes of an escaped name; nullopt when a backslash starts no "\x" and
// two hex digits, or a byte that EscapedName escapes stands bare.
std::optional<std::string> UnescapedName(std::string_view text);
