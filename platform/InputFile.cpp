#include "platform/InputFile.h"

#include "platform/EInOutError.h"
#include "platform/TextFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>
#include <zstd.h>

namespace {

constexpr std::size_t kInputChunk = 1 << 18;

EInOutError ReadFailure(const std::string& path, int error) {
    return EInOutError(IoResultOf(error, kIoReadError), path + ": " + std::strerror(error));
}

} // namespace

// Unpacks gzip (one member or several after each other) or zstd (one frame
// or several) from the file's bytes.
class TInputFile::TUnpacker {
public:
    TUnpacker(TInputFile& file, TPacking packing) : file_(file), packing_(packing) {
        if (packing_ == TPacking::Gzip) {
            // 16: gzip headers only.
            if (inflateInit2(&gzip_, 16 + MAX_WBITS) != Z_OK)
                throw EStreamError("gzip: out of memory");
        } else {
            zstd_ = ZSTD_createDStream();
            if (zstd_ == nullptr)
                throw EStreamError("zstd: out of memory");
        }
        input_.resize(kInputChunk);
    }
    ~TUnpacker() {
        if (packing_ == TPacking::Gzip)
            inflateEnd(&gzip_);
        else
            ZSTD_freeDStream(zstd_);
    }
    TUnpacker(const TUnpacker&) = delete;
    TUnpacker& operator=(const TUnpacker&) = delete;

    std::size_t Read(char* buffer, std::size_t count) {
        std::size_t given = 0;
        while (given < count) {
            if (at_ == filled_ && !Refill())
                break;
            given += packing_ == TPacking::Gzip ? Inflate(buffer + given, count - given)
                                                : Decompress(buffer + given, count - given);
        }
        return given;
    }

private:
    bool Refill() {
        filled_ = file_.ReadRaw(input_.data(), input_.size());
        at_ = 0;
        if (filled_ == 0 && !ended_)
            throw EStreamError(std::string(packing_ == TPacking::Gzip ? "gzip" : "zstd") +
                               ": the compressed data ends early");
        return filled_ > 0;
    }

    std::size_t Inflate(char* buffer, std::size_t count) {
        if (ended_) {
            // Another member follows the last one.
            inflateReset(&gzip_);
            ended_ = false;
        }
        gzip_.next_in = reinterpret_cast<Bytef*>(input_.data() + at_);
        gzip_.avail_in = static_cast<uInt>(filled_ - at_);
        gzip_.next_out = reinterpret_cast<Bytef*>(buffer);
        gzip_.avail_out = static_cast<uInt>(count);
        const int result = inflate(&gzip_, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            throw EStreamError(std::string("gzip: ") +
                               (gzip_.msg != nullptr ? gzip_.msg : "damaged data"));
        ended_ = result == Z_STREAM_END;
        at_ = filled_ - gzip_.avail_in;
        return count - gzip_.avail_out;
    }

    std::size_t Decompress(char* buffer, std::size_t count) {
        ZSTD_inBuffer in{input_.data(), filled_, at_};
        ZSTD_outBuffer out{buffer, count, 0};
        const std::size_t result = ZSTD_decompressStream(zstd_, &out, &in);
        if (ZSTD_isError(result))
            throw EStreamError(std::string("zstd: ") + ZSTD_getErrorName(result));
        ended_ = result == 0;
        at_ = in.pos;
        return out.pos;
    }

    TInputFile& file_;
    TPacking packing_;
    z_stream gzip_{};
    ZSTD_DStream* zstd_ = nullptr;
    std::vector<char> input_;
    std::size_t filled_ = 0;
    std::size_t at_ = 0;
    // The last member or frame is whole; the data may end here.
    bool ended_ = false;
};

TInputFile::TInputFile(const std::string& linuxPath) : path_(linuxPath) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    fd_ = ::open(linuxPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        throw EInOutError(IoResultOf(error, kIoFileNotFound), std::strerror(error));
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw EInOutError(kIoAccessDenied, "it is not a regular file");
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    fileSize_ = info.st_size;

    start_.resize(4);
    std::size_t got = 0;
    while (got < start_.size()) {
        const ssize_t n = ::read(fd_, start_.data() + got, start_.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd_);
            fd_ = -1;
            throw ReadFailure(path_, error);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    start_.resize(got);
    const auto starts = [this](std::string_view magic) { return start_.starts_with(magic); };
    if (starts("\x1f\x8b"))
        packing_ = TPacking::Gzip;
    else if (starts("\x28\xb5\x2f\xfd"))
        packing_ = TPacking::Zstd;
    if (packing_ != TPacking::Plain)
        unpacker_ = std::make_unique<TUnpacker>(*this, packing_);
}

TInputFile::~TInputFile() {
    unpacker_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t TInputFile::ReadRaw(char* buffer, std::size_t count) {
    std::size_t given = 0;
    if (startTaken_ < start_.size()) {
        given = std::min(count, start_.size() - startTaken_);
        std::memcpy(buffer, start_.data() + startTaken_, given);
        startTaken_ += given;
        filePosition_ += static_cast<std::int64_t>(given);
    }
    while (given < count) {
        const ssize_t n = ::read(fd_, buffer + given, count - given);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw ReadFailure(path_, errno);
        if (n == 0)
            break;
        given += static_cast<std::size_t>(n);
        filePosition_ += n;
    }
    return given;
}

std::size_t TInputFile::Read(char* buffer, std::size_t count) {
    return unpacker_ ? unpacker_->Read(buffer, count) : ReadRaw(buffer, count);
}

void TInputFile::Write(const char*, std::size_t) {
    throw EStreamError("Stream write error");
}
