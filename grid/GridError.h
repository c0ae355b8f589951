/*
 * Carries a grid failure as an exception: the helper, which never returns, wraps a message in the
 * error class. Because that class derives from std::runtime_error, a handler for std::exception
 * catches it too and reads the text through what().
 */
#pragma once

#include <stdexcept>
#include <string>

// The grid's one error class; its messages are the texts below.
class EInvalidGridOperation : public std::runtime_error {
public:
    explicit EInvalidGridOperation(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr const char* SGridTooLarge = "Grid too large for operation";
inline constexpr const char* STooManyDeleted = "Too many rows or columns deleted";
inline constexpr const char* SIndexOutOfRange = "Grid index out of range";
inline constexpr const char* SFixedColTooBig = "Fixed column count must be less then column count";
inline constexpr const char* SFixedRowTooBig = "Fixed row count must be less then row count";
inline constexpr const char* SCellSizeOutOfRange = "Cell size out of range";

[[noreturn]] inline void ThrowGridError(const char* message) {
    throw EInvalidGridOperation(message);
}
