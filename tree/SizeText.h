#pragma once

#include <cstdint>
#include <string>

// Short texts for byte counts ("312 Kb", "4.7 Mb", "1.2 Gb"). Units are binary.
//
// StatusSizeText (the status bar) rounds a halfway quotient away from zero and
// shows some Gb counts ending in 5 rounded down, as a 40-bit binary real cut to
// 12 decimal digits does; OutlineSizeText (the outline rows) rounds halfway
// quotients to even and shows those counts rounded up.
std::string StatusSizeText(std::int64_t bytes);
std::string OutlineSizeText(std::int64_t bytes);

// A change of size with its sign, each in the rounding above: "+1.2 Gb",
// "−312 Kb" (a minus sign, as wide as the plus), "0" for none.
std::string SignedStatusSizeText(std::int64_t change);
std::string SignedOutlineSizeText(std::int64_t change);

// A row's label: the name's first 79 characters, a tab, then OutlineSizeText.
std::string NodeLabelText(const std::string& name, std::int64_t bytes);

// The first `count` characters of a UTF-8 text; a character is a lead byte
// with the continuation bytes after it, so a sequence is never split.
std::string FirstCharacters(const std::string& text, std::size_t count);
