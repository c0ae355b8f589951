#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

// A failed read or write of a stream, or data in it that does not have the
// form its reader expects.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A sequence of bytes read and written from a position that moves on.
class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to count bytes; fewer only where the data ends.
    virtual std::size_t Read(char* buffer, std::size_t count) = 0;
    // Writes every byte or raises EStreamError.
    virtual void Write(const char* data, std::size_t count) = 0;

    // Reads exactly count bytes; EStreamError "Stream read error" when the
    // data ends before.
    void ReadBuffer(char* buffer, std::size_t count);
};

// A stream over bytes held in memory; writing at the end makes it grow.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : bytes_(std::move(bytes)) {}

    std::size_t Read(char* buffer, std::size_t count) override;
    void Write(const char* data, std::size_t count) override;

    const std::string& Bytes() const { return bytes_; }
    std::size_t Position() const { return position_; }
    void Rewind() { position_ = 0; }

private:
    std::string bytes_;
    std::size_t position_ = 0;
};
