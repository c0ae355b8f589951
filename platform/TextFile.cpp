#include "platform/TextFile.h"

#include "platform/EInOutError.h"
#include "platform/NumericInput.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

int IoResultOf(int error, int fallbackCode) {
    switch (error) {
    case ENOENT:
        return kIoFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kIoPathNotFound;
    case EMFILE:
    case ENFILE:
        return kIoTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR:
        return kIoAccessDenied;
    case ENOSPC:
    case EDQUOT:
        return kIoWriteError;
    default:
        return fallbackCode;
    }
}

namespace {

constexpr int kEndOfFileMark = 26;
constexpr std::size_t kLongestNumberField = 32;

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process's umask, read without changing it (umask() would, for every thread).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    return 022;
}

// A replacing file keeps the permissions of the one it replaces.
mode_t ModeForReplacement(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        return info.st_mode & 07777;
    }
    return 0666 & ~CurrentUmask();
}

} // namespace

TTextFile::TTextFile(std::string name) : name_(std::move(name)) {}

TTextFile::~TTextFile() {
    if (input_ != nullptr) {
        std::fclose(input_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (mode_ == Mode::Replacing) {
        ::unlink(tempPath_.c_str()); // never closed: the old file stays as it was
    }
    hold_.reset();
}

bool TTextFile::Ready() {
    return result_ == 0;
}

void TTextFile::Fail(int code, std::string message) {
    result_ = code;
    message_ = std::move(message);
}

// Opening a file that is open closes it first.
void TTextFile::Release() {
    if (mode_ != Mode::Closed) {
        Close();
    }
}

void TTextFile::FailWithErrno(int fallbackCode) {
    int error = errno;
    Fail(IoResultOf(error, fallbackCode), std::strerror(error));
}

// Whether the file is open the way a step needs it; records the failure if not.
bool TTextFile::OpenFor(bool reading) {
    if (!Ready()) {
        return false;
    }
    if (mode_ == Mode::Closed) {
        Fail(kIoFileNotOpen, "File not open");
        return false;
    }
    if (reading && mode_ != Mode::Reading) {
        Fail(kIoNotOpenForInput, "File not open for input");
        return false;
    }
    if (!reading && mode_ == Mode::Reading) {
        Fail(kIoNotOpenForOutput, "File not open for output");
        return false;
    }
    return true;
}

// Closes what is open and resolves the name, for a step that opens the file;
// none when an earlier failure is still unread or the name cannot be resolved.
std::optional<std::string> TTextFile::PathToOpen() {
    if (!Ready()) {
        return std::nullopt;
    }
    Release();
    if (!Ready()) {
        return std::nullopt;
    }
    std::optional<std::string> path = ResolvePath(name_);
    if (!path) {
        Fail(kIoPathNotFound, "Path not found");
    }
    return path;
}

void TTextFile::Create() {
    std::optional<std::string> path = PathToOpen();
    if (!path) {
        return;
    }
    std::string folder = FolderOf(*path);
    std::string pattern = folder + (folder == "/" ? "" : "/") + "." + BaseNameOf(*path) + ".XXXXXX";
    hold_.emplace();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        FailWithErrno(kIoWriteError);
        hold_.reset();
        return;
    }
    fd_ = fd;
    path_ = *path;
    tempPath_ = pattern;
    writeFailed_ = false;
    mode_ = Mode::Replacing;
}

void TTextFile::CreateNew() {
    std::optional<std::string> path = PathToOpen();
    if (!path) {
        return;
    }
    int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        FailWithErrno(kIoWriteError);
        return;
    }
    fd_ = fd;
    path_ = *path;
    mode_ = Mode::CreatingNew;
}

void TTextFile::OpenForReading() {
    std::optional<std::string> path = PathToOpen();
    if (!path) {
        return;
    }
    // Looked at before it is opened, since opening a device can set it going.
    struct stat info {};
    if (::stat(path->c_str(), &info) == 0 && !AcceptedForReading(info)) {
        return;
    }
    // Without O_NONBLOCK a FIFO put at the name meanwhile would wait for a
    // writer for ever; the open file decides.
    int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        FailWithErrno(kIoReadError);
        return;
    }
    if (::fstat(fd, &info) != 0) {
        FailWithErrno(kIoReadError);
        ::close(fd);
        return;
    }
    if (!AcceptedForReading(info)) {
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    input_ = ::fdopen(fd, "rb");
    if (input_ == nullptr) {
        FailWithErrno(kIoReadError);
        ::close(fd);
        return;
    }
    path_ = *path;
    mode_ = Mode::Reading;
}

bool TTextFile::AcceptedForReading(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        FailWithErrno(kIoReadError);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        Fail(kIoReadError, "Not a regular file");
        return false;
    }
    return true;
}

void TTextFile::WriteBytes(std::string_view bytes) {
    if (!OpenFor(false)) {
        return;
    }
    while (!bytes.empty()) {
        ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            FailWithErrno(kIoWriteError);
            writeFailed_ = true;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void TTextFile::WriteText(std::string_view text) {
    WriteBytes(text);
}

void TTextFile::WriteInteger(std::int64_t value) {
    WriteBytes(std::to_string(value));
}

void TTextFile::WriteLineEnd() {
    WriteBytes("\r\n");
}

int TTextFile::Peek() {
    int c = std::getc(input_);
    if (c == EOF) {
        if (std::ferror(input_)) {
            FailWithErrno(kIoReadError);
        }
        return EOF;
    }
    std::ungetc(c, input_);
    return c == kEndOfFileMark ? EOF : c; // the mark ends the text for good
}

std::int32_t TTextFile::ReadInteger() {
    if (!OpenFor(true)) {
        return 0;
    }
    int c = Peek();
    while (c != EOF && c <= ' ') {
        std::getc(input_);
        c = Peek();
    }
    std::string field;
    while (field.size() < kLongestNumberField && c != EOF && c > ' ') {
        field.push_back(static_cast<char>(std::getc(input_)));
        c = Peek();
    }
    if (!Ready() || field.empty()) {
        return 0;
    }
    std::optional<std::int32_t> value = ParseIntegerField(field);
    if (!value) {
        Fail(kIoInvalidNumber, "Invalid numeric input");
        return 0;
    }
    return *value;
}

void TTextFile::SkipLine() {
    if (!OpenFor(true)) {
        return;
    }
    for (int c = Peek(); c != EOF; c = Peek()) {
        std::getc(input_);
        if (c == '\r') {
            if (Peek() == '\n') {
                std::getc(input_);
            }
            return;
        }
    }
}

std::size_t TTextFile::ReadBlock(std::span<char> buffer) {
    if (!OpenFor(true)) {
        return 0;
    }
    const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), input_);
    if (count < buffer.size() && std::ferror(input_)) {
        FailWithErrno(kIoReadError);
    }
    return count;
}

void TTextFile::CloseReplacing() {
    bool ok = ::fsync(fd_) == 0 && ::fchmod(fd_, ModeForReplacement(path_)) == 0;
    if (!ok) {
        FailWithErrno(kIoWriteError);
    }
    if (::close(fd_) != 0 && ok) {
        ok = false;
        FailWithErrno(kIoWriteError);
    }
    fd_ = -1;
    if (ok && ::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        ok = false;
        FailWithErrno(kIoWriteError);
    }
    if (!ok) {
        ::unlink(tempPath_.c_str());
    }
    hold_.reset();
}

void TTextFile::Close() {
    switch (mode_) {
    case Mode::Closed:
        if (Ready()) {
            Fail(kIoFileNotOpen, "File not open");
        }
        return;
    case Mode::Reading:
        std::fclose(input_);
        input_ = nullptr;
        break;
    case Mode::Replacing:
        if (!writeFailed_) {
            CloseReplacing();
        } else {
            // A step failed: drop the half-written text, keep the old file.
            ::close(fd_);
            fd_ = -1;
            ::unlink(tempPath_.c_str());
            hold_.reset();
        }
        break;
    case Mode::CreatingNew: {
        // Written through to the drive, so that its free space shows the file.
        bool ok = ::fsync(fd_) == 0;
        if (!ok && Ready()) {
            FailWithErrno(kIoWriteError);
        }
        if (::close(fd_) != 0 && ok && Ready()) {
            FailWithErrno(kIoWriteError);
        }
        fd_ = -1;
        break;
    }
    }
    mode_ = Mode::Closed;
}

void TTextFile::Erase() {
    if (!Ready()) {
        return;
    }
    std::optional<std::string> path = ResolvePath(name_);
    if (!path) {
        Fail(kIoPathNotFound, "Path not found");
        return;
    }
    if (::unlink(path->c_str()) != 0) {
        FailWithErrno(kIoAccessDenied);
    }
}

int TTextFile::IOResult() {
    int result = result_;
    result_ = 0;
    message_.clear();
    return result;
}

void TTextFile::CheckIOResult() {
    if (result_ != 0) {
        std::string message = message_;
        int code = IOResult();
        throw EInOutError(code, message);
    }
}
