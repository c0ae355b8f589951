#pragma once

#include "platform/SignalHold.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct stat;

// I/O results of the text file steps; 0 is success.
constexpr int kIoFileNotFound = 2;
constexpr int kIoPathNotFound = 3;
constexpr int kIoTooManyOpenFiles = 4;
constexpr int kIoAccessDenied = 5;
constexpr int kIoReadError = 100;
constexpr int kIoWriteError = 101;
constexpr int kIoFileNotOpen = 103;
constexpr int kIoNotOpenForInput = 104;
constexpr int kIoNotOpenForOutput = 105;
constexpr int kIoInvalidNumber = 106;

// The I/O result of a failed call's errno; `fallbackCode` for the errors that
// have no code of their own.
int IoResultOf(int error, int fallbackCode);

// A text file worked step by step. Every step leaves an I/O result, read (and
// cleared) by IOResult(); while a failure waits unread, the following steps do
// nothing, so a caller may check once after a run of steps. The name is a
// program path ("c:\etc\x.ini") or a Linux path.
class TTextFile {
public:
    explicit TTextFile(std::string name);
    ~TTextFile();
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;

    // Opens for writing a file that replaces any file of the name when it is
    // closed: the text goes to a temporary file in the same folder, which Close
    // renames over the old one, so a failed write never leaves half a file. A
    // symbolic link of the name is replaced, never written through. SIGINT,
    // SIGTERM and SIGHUP are held off while the temporary file exists, so that
    // none is left behind (TSignalHold).
    void Create();
    // Creates a new file of mode 0600; fails when any entry of the name exists,
    // a symbolic link included.
    void CreateNew();
    // Opens a regular file (or a symbolic link to one); anything else, a FIFO
    // or a device that could wait for ever or never end, is refused unopened.
    void OpenForReading();

    void WriteText(std::string_view text);
    void WriteInteger(std::int64_t value);
    // CR LF.
    void WriteLineEnd();

    // Reads one integer: control characters and blanks are skipped, then a run of
    // up to 32 other characters is taken; it must be a signed decimal integer in
    // the 32-bit range or "$" with up to 32 bits of hexadecimal ("Invalid numeric
    // input" otherwise). At the end of the file (or at a code 26) the value is 0.
    std::int32_t ReadInteger();
    // Skips past the next CR and one LF right after it (an LF alone ends no line).
    void SkipLine();
    // Reads the next bytes as they stand, up to the buffer's size; 0 at the end.
    std::size_t ReadBlock(std::span<char> buffer);

    void Close();
    // Deletes the named file (a symbolic link itself, not what it points to).
    void Erase();

    int IOResult();
    // Throws EInOutError when a step failed since the result was last read.
    void CheckIOResult();

private:
    enum class Mode { Closed, Reading, Replacing, CreatingNew };

    bool Ready();
    // Records the failure for a file that is not to be read.
    bool AcceptedForReading(const struct stat& info);
    std::optional<std::string> PathToOpen();
    bool OpenFor(bool reading);
    void Fail(int code, std::string message);
    void FailWithErrno(int fallbackCode);
    void WriteBytes(std::string_view bytes);
    int Peek();
    void CloseReplacing();
    void Release();

    std::string name_;
    std::string path_;                // the Linux path of the open file
    std::string tempPath_;            // while replacing
    std::optional<TSignalHold> hold_; // outlives the temporary file
    Mode mode_ = Mode::Closed;
    int fd_ = -1;
    std::FILE* input_ = nullptr;
    bool writeFailed_ = false; // the replacement must not be committed
    int result_ = 0;
    std::string message_;
};
