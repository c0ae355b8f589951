#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/statvfs.h>

// statvfs that gives up after `timeout`: a network file system whose server is
// gone can block the call for minutes, and the window must not hang on it. The
// call runs on a worker thread; one that does not come back in time is left to
// finish on its own, and further queries of the same path fail at once until it
// has.
using StatFunction = std::function<int(const char* path, struct statvfs* result)>;

std::optional<struct statvfs> QueryFileSystem(const std::string& path,
                                              std::chrono::milliseconds timeout,
                                              StatFunction stat = ::statvfs);

// How long a drive may take to answer.
constexpr std::chrono::milliseconds kDriveAnswerTimeout{3000};
