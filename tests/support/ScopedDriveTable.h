#pragma once

#include "platform/Drives.h"

#include <string>
#include <utility>
#include <vector>

// Makes `table` the program's drive table for one test and puts the previous
// one back afterwards.
class ScopedDriveTable {
public:
    explicit ScopedDriveTable(DriveTable table) : saved_(DriveTable::Current()) {
        DriveTable::SetCurrent(std::move(table));
    }
    // Drive c on "/" and the given letters on the given folders, all fixed.
    explicit ScopedDriveTable(const std::vector<std::pair<char, std::string>>& folders)
        : ScopedDriveTable(MakeTable(folders)) {}
    ~ScopedDriveTable() { DriveTable::SetCurrent(saved_); }
    ScopedDriveTable(const ScopedDriveTable&) = delete;
    ScopedDriveTable& operator=(const ScopedDriveTable&) = delete;

private:
    static DriveTable MakeTable(const std::vector<std::pair<char, std::string>>& folders) {
        std::vector<DriveInfo> drives{{'c', kFixedDrive, "/", "ext4", "/dev/root"}};
        for (const auto& [letter, folder] : folders) {
            drives.push_back({letter, kFixedDrive, folder, "ext4", "/dev/test"});
        }
        return DriveTable(std::move(drives));
    }

    DriveTable saved_;
};
