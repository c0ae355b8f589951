#pragma once

#include <ctime>
#include <string>
#include <string_view>

// The text of a freedesktop trash entry's .trashinfo file, and the names an
// entry may take in the trash. Paths and names are the file system's bytes.

// The path with every byte but letters, digits, "-_.!~*'()" and "/" written
// as %XX, as in a URL: "a%41b" -> "a%2541b", a newline -> "%0A".
std::string PercentEncodedPath(std::string_view path);

// "[Trash Info]", the encoded Path= line and DeletionDate= in local time
// (2027-01-03T08:15:00), each ending in a newline.
std::string TrashInfoText(std::string_view originalPath, std::time_t deletedAt);

// The longest entry name: its info file adds ".trashinfo" and a name holds
// at most 255 bytes.
constexpr std::size_t kLongestTrashEntryName = 255 - std::string_view(".trashinfo").size();

// `name` followed by `suffix` (".2"), the name cut so that both fit in
// kLongestTrashEntryName; a name of valid UTF-8 is cut between characters.
std::string TrashEntryName(std::string_view name, std::string_view suffix);

// Whether the bytes are valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);
