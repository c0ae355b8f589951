#pragma once

#include "platform/DirectoryReader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Writes an ncdu export of minor version 2 (NcduExport.h) from the steps of
// a walk whose reader keeps file entries: each directory with every file
// and the mount points left out of the read ("excluded": "otherfs"). Sizes are those of lstat
// ("asize" the length, "dsize" the blocks); directories carry none of their own, as the read counts
// none, so that a tool reading the export sums the same totals.
class TNcduExportWriter {
public:
    // `write` takes the text in pieces and returns false when it failed.
    explicit TNcduExportWriter(std::function<bool(std::string_view text)> write);

    // The version head and the metadata.
    void Begin(const std::string& programVersion, std::int64_t timestamp);
    // A directory and its files; the top's name is the path it was read at
    // and its device is written, the others' are the same.
    void Enter(const std::string& name, const TDirectoryListing& listing, std::uint64_t device);
    void Leave();
    // False when a piece could not be written.
    bool Finish();

private:
    void File(const TFileEntry& entry);
    void MountPoint(const TFileEntry& entry);
    void Name(std::string_view name);
    void Field(const char* key, std::uint64_t value);
    void Flush();

    std::function<bool(std::string_view)> write_;
    std::string buffer_;
    std::size_t depth_ = 0;
    bool ok_ = true;
};

// A name as the format writes it: the bytes as they are, control
// characters, '"' and '\' escaped.
std::string NcduQuoted(std::string_view name);

// The export's start up to its top directory: the version, and the
// metadata naming rootline-scan at `programVersion` and `timestamp`.
std::string NcduExportHead(const std::string& programVersion, std::int64_t timestamp);
