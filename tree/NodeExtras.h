#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TOutlineNode;

// What few nodes carry beyond their record: a text other than their name (a
// painted row's label), a caller's data, and own sizes that a total at the
// largest size no longer tells. Kept apart so that the million records of a
// read stay small. A node marks what it has here and takes it out when it
// goes, which may be on the disposal's thread: every call takes a lock.
namespace NodeExtras {

// Valid until the node's text is set again or the node goes.
std::string_view Text(const TOutlineNode* node);
void SetText(const TOutlineNode* node, std::string_view text);

void* UserData(const TOutlineNode* node);
void SetUserData(const TOutlineNode* node, void* data);

std::int64_t OwnSize(const TOutlineNode* node, int mode);
void SetOwnSize(const TOutlineNode* node, int mode, std::int64_t size);

// Takes out everything of the node.
void Forget(const TOutlineNode* node);

} // namespace NodeExtras
