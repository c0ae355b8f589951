#pragma once

#include "app/ScanLines.h"

#include <string>
#include <vector>

// The directories of the saved read in a file, read in blocks as the lines
// are taken, so that a file refused early is never read whole. `fileName` is
// a Linux path. Raises ESavedReadError naming the file at the first line that
// cannot be taken, and EInOutError when it cannot be opened or read (a FIFO or
// a device is refused unopened).
std::vector<TSavedDirectory> ReadSavedReadFile(const std::string& fileName);
