#include "platform/DriveSpace.h"

#include "platform/Drives.h"
#include "platform/FileSystemQuery.h"

#include <optional>

namespace {

const DriveInfo* DriveByNumber(int number) {
    if (number < 1 || number > 26) {
        return nullptr;
    }
    return DriveTable::Current().FindLetter(static_cast<char>('a' + number - 1));
}

std::optional<struct statvfs> Query(int number) {
    const DriveInfo* drive = DriveByNumber(number);
    if (drive == nullptr) {
        return std::nullopt;
    }
    return QueryFileSystem(drive->mountPoint, kDriveAnswerTimeout);
}

} // namespace

int DriveType(int drive) {
    const DriveInfo* info = DriveByNumber(drive + 1);
    return info == nullptr ? kNoDrive : info->type;
}

std::int64_t FreeSpace(int drive) {
    std::optional<struct statvfs> info = Query(drive);
    if (!info) {
        return -1;
    }
    return static_cast<std::int64_t>(info->f_bavail) * static_cast<std::int64_t>(info->f_frsize);
}

std::int64_t TotalSize(int drive) {
    std::optional<struct statvfs> info = Query(drive);
    if (!info) {
        return -1;
    }
    return static_cast<std::int64_t>(info->f_blocks) * static_cast<std::int64_t>(info->f_frsize);
}

std::int64_t FragmentSize(int drive) {
    std::optional<struct statvfs> info = Query(drive);
    if (!info || info->f_frsize == 0) {
        return -1;
    }
    return static_cast<std::int64_t>(info->f_frsize);
}
