#pragma once

#include <stdexcept>
#include <string>

// A failed step of a text file, with its I/O result code and the platform's text
// ("Invalid numeric input", "No space left on device").
class EInOutError : public std::runtime_error {
public:
    EInOutError(int errorCode, const std::string& message)
        : std::runtime_error(message), ErrorCode(errorCode) {}

    int ErrorCode;
};
