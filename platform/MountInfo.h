#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of /proc/self/mountinfo:
//   36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue
// Paths and the source come with the kernel's octal escapes ("\040" for a blank)
// undone, so they hold the name's own bytes.
struct MountEntry {
    std::uint64_t id = 0; // the mount's own number, as statx gives it
    std::string device;   // "major:minor"
    std::string root;     // the subtree of the file system that is mounted
    std::string mountPoint;
    std::string fsType;
    std::string source;
};

// nullopt for a line that is not a mount table line.
std::optional<MountEntry> ParseMountInfoLine(std::string_view line);

// The entries of the whole text of /proc/self/mountinfo, in its order; lines
// that are not mount table lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// "\040" -> " ", "\011" -> tab, "\134" -> "\"; anything else is kept as it stands.
std::string UnescapeMountField(std::string_view field);
