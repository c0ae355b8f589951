#pragma once

#include <stdexcept>
#include <string>

// A folder that was asked for cannot be read: it does not exist, is no
// folder, or has a path that the program's path form cannot name; or the
// desktop has no program to open it in.
class EFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
