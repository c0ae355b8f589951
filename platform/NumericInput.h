#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The integer of a text file's number field: an optional "+" or "-", then decimal
// digits within the signed 32-bit range, or "$" and hexadecimal digits of either
// case whose value fits in 32 bits (taken as a 32-bit pattern, so "$FFFFFFFF" is
// -1). nullopt for anything else.
std::optional<std::int32_t> ParseIntegerField(std::string_view text);

// The value of a hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char c);
