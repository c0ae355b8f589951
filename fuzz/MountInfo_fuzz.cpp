// Any text as a mount table. Each line that parses is written again the way
// the kernel writes it (octal escapes for blanks, control bytes and the
// backslash) and parses back to the same entry; the drive table built from the
// text gives c to "/" and distinct letters from c to z in mount point order.

#include "fuzz/Require.h"
#include "platform/Drives.h"
#include "platform/MountInfo.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::string KernelEscaped(const std::string& field) {
    std::string out;
    for (const char c : field) {
        const auto code = static_cast<unsigned char>(c);
        if (code <= ' ' || code == '\\' || code == 127) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", code);
            out += octal;
        } else {
            out += c;
        }
    }
    return out;
}

std::string Rewritten(const MountEntry& entry) {
    std::string line = "36 35 " + entry.device + " " + KernelEscaped(entry.root) + " " +
                       KernelEscaped(entry.mountPoint) + " rw,noatime shared:1 - " +
                       KernelEscaped(entry.fsType);
    // The super options follow the source only; without one they would be read as it.
    if (!entry.source.empty()) {
        line += " " + KernelEscaped(entry.source) + " rw";
    }
    return line;
}

bool Same(const MountEntry& a, const MountEntry& b) {
    return a.device == b.device && a.root == b.root && a.mountPoint == b.mountPoint &&
           a.fsType == b.fsType && a.source == b.source;
}

void CheckLine(std::string_view line) {
    const std::optional<MountEntry> entry = ParseMountInfoLine(line);
    if (!entry) {
        return;
    }
    Require(!entry->root.empty() && entry->root[0] == '/', "a root that is an absolute path");
    Require(!entry->mountPoint.empty() && entry->mountPoint[0] == '/',
            "a mount point that is an absolute path");
    const std::optional<MountEntry> again = ParseMountInfoLine(Rewritten(*entry));
    Require(again && Same(*again, *entry), "a rewritten entry parses back the same");
}

void CheckTable(std::string_view text) {
    MountChecks checks;
    checks.isRemovable = [](std::string_view device) { return device.size() % 2 == 0; };
    const DriveTable table = DriveTable::FromMountInfo(text, checks);
    const auto& drives = table.Drives();
    Require(drives.size() <= 24, "at most 24 drives");
    for (std::size_t i = 0; i < drives.size(); ++i) {
        Require(drives[i].letter >= 'c' && drives[i].letter <= 'z', "letters from c to z");
        Require(table.FindLetter(drives[i].letter) == &drives[i], "each letter finds its drive");
        Require(!drives[i].mountPoint.empty() && drives[i].mountPoint[0] == '/',
                "a drive on an absolute path");
        if (i > 0) {
            Require(drives[i].letter > drives[i - 1].letter, "letters in order");
        }
        if (i > 1) {
            Require(drives[i - 1].mountPoint < drives[i].mountPoint, "mount points in byte order");
        }
    }
    if (!drives.empty() && drives[0].letter == 'c') {
        Require(drives[0].mountPoint == "/", "c is the root");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        CheckLine(text.substr(start, end - start));
        start = end + 1;
    }
    CheckTable(text);
    return 0;
}
