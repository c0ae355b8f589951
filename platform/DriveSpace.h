#pragma once

#include <cstdint>

// The drive queries of the drive bar and the allocation unit, on the drives of
// DriveTable::Current(). The drive type numbers drives from 0 (0 = a), the space
// queries from 1 (1 = a), as their callers count them.

// kRemovableDrive, kFixedDrive, kNetworkDrive, or kNoDrive.
int DriveType(int drive);

// Bytes free for an ordinary user, the whole size, and the file system's
// fragment size; -1 when the drive does not exist, fails the query or does not
// answer within a few seconds.
std::int64_t FreeSpace(int drive);
std::int64_t TotalSize(int drive);
std::int64_t FragmentSize(int drive);
