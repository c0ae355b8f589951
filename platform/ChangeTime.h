#pragma once

#include <cstdint>
#include <string>

// Times as the file system stamps them, in nanoseconds since 1970.

// Now, on the coarse clock the file system takes its stamps from: a change
// made after this call has a change time at or after it.
std::int64_t FileClockNow();
// When a folder's entries last changed (a file made, removed or renamed in
// it); -1 when it cannot be stated. A link is not followed.
std::int64_t FolderChangeTime(const std::string& linuxPath);
