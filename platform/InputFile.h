#pragma once

#include "platform/Stream.h"

#include <cstdint>
#include <memory>
#include <string>

// A regular file read from start to end as a stream of bytes, unpacked on
// the way when it is gzip or zstd data (told by its first bytes, not by its
// name). Opening never waits: a FIFO, a device (a link to /dev/zero) or a
// folder is refused with EInOutError. Damaged compressed data raises
// EStreamError; a failed read EInOutError.
class TInputFile : public TStream {
public:
    enum class TPacking { Plain, Gzip, Zstd };

    explicit TInputFile(const std::string& linuxPath);
    ~TInputFile() override;
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    std::size_t Read(char* buffer, std::size_t count) override;
    // Raises EStreamError: the file is only read.
    void Write(const char* data, std::size_t count) override;

    TPacking Packing() const { return packing_; }
    // The file's length and how much of it has been read, for progress.
    std::int64_t FileSize() const { return fileSize_; }
    std::int64_t FilePosition() const { return filePosition_; }

private:
    class TUnpacker;

    std::size_t ReadRaw(char* buffer, std::size_t count);

    std::string path_;
    int fd_ = -1;
    TPacking packing_ = TPacking::Plain;
    std::int64_t fileSize_ = 0;
    std::int64_t filePosition_ = 0;
    // The bytes read to tell the packing, handed out first.
    std::string start_;
    std::size_t startTaken_ = 0;
    std::unique_ptr<TUnpacker> unpacker_;
};
