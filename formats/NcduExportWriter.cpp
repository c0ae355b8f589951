/*
 * Builds the export as text in a buffer and hands it on in large pieces. Begin comes first, then
 * one Enter and one Leave per directory, nested as the directories are, and Finish last. Enter
 * leaves its array open so that subdirectories entered before the matching Leave land inside it. A
 * failed write is remembered in ok_ and shows only in what Finish returns.
 */
#include "formats/NcduExportWriter.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

// Checked once per directory, not per file, so the buffer may exceed this by a whole directory's
// entries.
constexpr std::size_t kFlushBytes = 1 << 16;

// NcduQuoted, added to `text` in place: a walk quotes every file's name.
void AppendQuoted(std::string& text, std::string_view name) {
    text += '"';
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up would compare below 0x20 and be escaped.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            text += escape;
        } else {
            text += c;
        }
    }
    text += '"';
}

} // namespace

std::string NcduQuoted(std::string_view name) {
    std::string text;
    AppendQuoted(text, name);
    return text;
}

// The outer array stays open: the comma before the directory and the last bracket are up to the
// caller.
std::string NcduExportHead(const std::string& programVersion, std::int64_t timestamp) {
    return "[1,2,{\"progname\":\"rootline-scan\",\"progver\":" + NcduQuoted(programVersion) +
           ",\"timestamp\":" + std::to_string(timestamp) + "}";
}

TNcduExportWriter::TNcduExportWriter(std::function<bool(std::string_view text)> write)
    : write_(std::move(write)) {}

void TNcduExportWriter::Begin(const std::string& programVersion, std::int64_t timestamp) {
    buffer_ += NcduExportHead(programVersion, timestamp);
}

void TNcduExportWriter::Enter(const std::string& name, const TDirectoryListing& listing,
                              std::uint64_t device) {
    buffer_ += ",\n[{\"name\":";
    Name(name);
    if (depth_ == 0)
        Field("dev", device);
    if (listing.ReadError != 0)
        buffer_ += ",\"read_error\":true";
    buffer_ += '}';
    ++depth_;
    for (const TFileEntry& entry : listing.Files)
        File(entry);
    for (const TFileEntry& entry : listing.MountPoints)
        MountPoint(entry);
    if (buffer_.size() > kFlushBytes)
        Flush();
}

void TNcduExportWriter::MountPoint(const TFileEntry& entry) {
    buffer_ += ",\n[{\"name\":";
    Name(entry.Name);
    Field("dev", entry.Device);
    buffer_ += ",\"excluded\":\"otherfs\"}]";
}

void TNcduExportWriter::File(const TFileEntry& entry) {
    buffer_ += ",\n{\"name\":";
    Name(entry.Name);
    if (entry.Size > 0)
        Field("asize", static_cast<std::uint64_t>(entry.Size));
    // Blocks counts units of 512 bytes, so 8 of them give 4096.
    if (entry.Blocks > 0)
        Field("dsize", static_cast<std::uint64_t>(entry.Blocks) * 512);
    if (!S_ISREG(entry.Mode))
        buffer_ += ",\"notreg\":true";
    if (entry.Links > 1) {
        Field("ino", entry.Inode);
        buffer_ += ",\"hlnkc\":true";
        Field("nlink", entry.Links);
    }
    buffer_ += '}';
}

void TNcduExportWriter::Leave() {
    buffer_ += ']';
    --depth_;
}

bool TNcduExportWriter::Finish() {
    buffer_ += "]\n";
    Flush();
    return ok_;
}

void TNcduExportWriter::Name(std::string_view name) {
    AppendQuoted(buffer_, name);
}

void TNcduExportWriter::Field(const char* key, std::uint64_t value) {
    buffer_ += ",\"";
    buffer_ += key;
    buffer_ += "\":";
    buffer_ += std::to_string(value);
}

void TNcduExportWriter::Flush() {
    // After a failure nothing more is written, but the buffer is still emptied, so a walk that
    // goes on does not pile up text.
    if (ok_ && !buffer_.empty())
        ok_ = write_(buffer_);
    buffer_.clear();
}
