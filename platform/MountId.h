#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The mount that an open directory lies on, by the number the kernel gives
// each mount. A directory whose number differs from its parent's is a mount
// point, also when it is a bind mount of the same file system, which its
// device does not tell. `statxMask` and `statxMountId` are what statx gave for
// the directory; a kernel whose statx lacks the number (before 5.8) is
// answered from /proc/self/mountinfo. 0 when neither tells.
std::uint64_t MountIdOf(int directoryFd, unsigned statxMask, std::uint64_t statxMountId);

// The mount that holds the absolute `path` by the mount table `mountInfo` (the
// text of /proc/self/mountinfo): of the mounts on the longest mount point
// that contains the path, the last one, which hides those mounted before it.
// 0 when no mount holds it.
std::uint64_t MountIdInTable(std::string_view mountInfo, const std::string& path);
