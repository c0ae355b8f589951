#pragma once

#include <stdexcept>
#include <string>

// A read that ran out of memory before its tree was whole.
class EOutOfMemory : public std::runtime_error {
public:
    explicit EOutOfMemory(const std::string& path)
        : std::runtime_error("Not enough memory to read the whole tree of " + path + ".") {}
};
