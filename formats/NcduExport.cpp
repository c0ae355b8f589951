/*
 * Reads an ncdu JSON export in one pass and sums it into folders listed in pre-order, without
 * keeping the files. ReadNcduExport runs a TExportParser, which takes its tokens from
 * TNcduExportText and keeps a stack of frames, one for each open directory. Files add to the
 * folder of the innermost frame, and a closing directory adds its totals to its parent. Hard links
 * are told apart through TExportLinks, which a caller can share between several reads.
 */
#include "formats/NcduExport.h"

#include "formats/NcduExportText.h"
#include "tree/SizeMode.h"
#include "tree/SizeSum.h"
#include "tree/read/FileIdentity.h"

#include <cstring>
#include <limits>
#include <unordered_set>

namespace {

// The deepest level of the outline is 256, the top's being 1; folders below
// it are counted into the deepest one, as a read counts them.
constexpr std::size_t kDeepestDepth = 255;
// Deeper nesting than any file system holds is taken for damage; it bounds
// what the reader keeps per level.
constexpr std::size_t kDeepestNesting = 1 << 16;

// The fields of an info object that the reader uses.
struct TInfo {
    std::string Name;
    bool HasName = false;
    std::int64_t FileSize = 0;
    std::int64_t Allocated = 0;
    // Without a value the entry is taken to lie on the device of the directory that holds it.
    std::optional<std::uint64_t> Device;
    std::optional<std::uint64_t> Inode;
    std::uint64_t Links = 0;
    bool LinkMark = false;
    bool ReadError = false;
    bool Excluded = false;
};

class TExportParser {
public:
    // The callback uses keepGoing_ and progress_, which are constructed after text_, so it may run
    // only once the constructor is done. `keepGoing` and `links` are held by reference and must
    // outlive the parser.
    TExportParser(TStream& input, const std::function<bool(const TReadProgress&)>& keepGoing,
                  TExportLinks& links)
        : text_(input, [this] { return keepGoing_(progress_); }), keepGoing_(keepGoing),
          links_(links) {}

    // Takes the parts in their fixed order: major version, minor version, metadata object, top
    // directory. It can run only once, as the result is moved out at the end.
    TNcduExport Parse() {
        text_.SkipSpace();
        text_.Expect('[', "not an ncdu export: it does not start with '['");
        const TNcduExportText::TNumber major = text_.Number();
        if (!major.Whole || major.Negative || major.Value != 1)
            text_.Fail("not an export of major version 1");
        text_.Comma();
        const TNcduExportText::TNumber minor = text_.Number();
        if (!minor.Whole || minor.Negative || minor.Value > 10000)
            text_.Fail("the minor version is not a number from 0 to 10000");
        text_.Comma();
        Metadata();
        text_.Comma();
        text_.SkipSpace();
        text_.Expect('[', "the top directory is no array");
        Directories();
        text_.SkipSpace();
        text_.Expect(']', "expected ']' after the top directory");
        text_.SkipSpace();
        if (text_.Peek() >= 0)
            text_.Fail("more after the end of the export");
        return std::move(result_);
    }

    [[noreturn]] void Fail(const std::string& problem) { text_.Fail(problem); }

private:
    struct TFrame {
        // The folder that counts what this directory holds: its own, or
        // for one below the deepest level, the deepest folder above it.
        std::uint32_t Folder;
        bool OwnFolder;
        // Excluded, or inside an excluded directory: nothing is counted.
        bool Skipped;
        std::uint64_t Device;
    };

    // The metadata stands before the directories, so writtenByGdu_ is settled before AddFile first
    // asks for it.
    void Metadata() {
        text_.Object([this](const std::string& key) {
            if (key == "progname")
                writtenByGdu_ = text_.StringValue() == "gdu";
            else
                text_.SkipValue(0);
        });
    }

    // Takes the fields in whatever order they come and passes over the keys it does not use. Only
    // the name is required; the others keep the defaults of TInfo.
    TInfo Info() {
        TInfo info;
        text_.Object([this, &info](const std::string& key) {
            if (key == "name") {
                text_.SkipSpace();
                text_.Expect('"', "a name that is not a string");
                text_.String(info.Name);
                info.HasName = true;
            } else if (key == "asize") {
                info.FileSize = text_.ByteCount();
            } else if (key == "dsize") {
                info.Allocated = text_.ByteCount();
            } else if (key == "dev") {
                info.Device = text_.Identity("a device");
            } else if (key == "ino") {
                info.Inode = text_.Identity("an inode");
            } else if (key == "nlink") {
                info.Links = text_.Identity("a link count");
            } else if (key == "hlnkc") {
                info.LinkMark = text_.Boolean();
            } else if (key == "read_error") {
                info.ReadError = text_.Boolean();
            } else if (key == "excluded") {
                text_.SkipSpace();
                if (text_.Peek() == '"') {
                    // The string's text does not matter: its presence alone marks the entry as
                    // excluded.
                    text_.StringValue();
                    info.Excluded = true;
                } else {
                    // Old writers may have given a boolean.
                    info.Excluded = text_.Boolean();
                }
            } else {
                text_.SkipValue(0);
            }
        });
        if (!info.HasName)
            text_.Fail("an entry without a name");
        return info;
    }

    // The view is given its length of 2 because the NUL would otherwise end the literal. The top
    // directory is not checked here, as its name is a path with slashes.
    void CheckEntryName(const std::string& name) {
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
            text_.Fail("an entry name that no file can have");
    }

    // Expects the top directory's '[' to be consumed already. Nesting is kept in frames_ instead
    // of in recursion, so deep exports do not use up the call stack; the loop ends when the top's
    // ']' empties it.
    void Directories() {
        OpenDirectory();
        while (!frames_.empty()) {
            text_.SkipSpace();
            const int c = text_.Next();
            if (c == ']') {
                CloseDirectory();
                continue;
            }
            if (c != ',')
                text_.Fail("expected ',' or ']' in a directory");
            text_.SkipSpace();
            const int entry = text_.Peek();
            if (entry == '[') {
                text_.Next();
                OpenDirectory();
            } else if (entry == '{') {
                AddFile(Info());
            } else {
                text_.Next();
                text_.Fail("expected a directory '[' or a file '{'");
            }
        }
    }

    // Reads the info object that begins a directory and pushes its frame; skipped directories get
    // one too, so that each ']' has a frame to pop. The directory's own asize and dsize enter no
    // total.
    void OpenDirectory() {
        if (frames_.size() >= kDeepestNesting)
            text_.Fail("directories nested deeper than " + std::to_string(kDeepestNesting));
        TInfo info = Info();
        if (frames_.empty()) {
            if (info.Name.empty())
                text_.Fail("the top directory has no name");
            if (info.Excluded)
                text_.Fail("the top directory is excluded");
            // Copied before the next line moves the name away.
            result_.TopPath = info.Name;
            result_.Folders.push_back({std::move(info.Name), {}, 0, 0, info.ReadError});
            frames_.push_back({0, true, false, info.Device.value_or(0)});
            ++progress_.Directories;
            return;
        }
        CheckEntryName(info.Name);
        // Refers into frames_, so it must not be used after the push_back at the end, which may
        // move the frames.
        const TFrame& parent = frames_.back();
        TFrame frame{parent.Folder, false, parent.Skipped || info.Excluded,
                     info.Device.value_or(parent.Device)};
        if (!frame.Skipped) {
            ++progress_.Directories;
            // The number of open frames is the new directory's depth below the top. With 255 open
            // it lies on level 256 and still gets a folder; with 256 open it keeps the parent's.
            if (frames_.size() <= kDeepestDepth) {
                if (result_.Folders.size() >= std::numeric_limits<std::int32_t>::max())
                    text_.Fail("more folders than the outline holds");
                frame.Folder = static_cast<std::uint32_t>(result_.Folders.size());
                frame.OwnFolder = true;
                result_.Folders.push_back({std::move(info.Name), {}, 0, 0, info.ReadError});
            } else if (info.ReadError) {
                // The folder that counts this directory's files also takes over its read error.
                result_.Folders[frame.Folder].Unreadable = true;
            }
        }
        frames_.push_back(frame);
    }

    // End is one past the last folder inside: folder 3 with only folders 4 and 5 below it gets 6.
    // Its total is complete by now, since its subdirectories closed earlier, so adding it to the
    // parent once is enough. Frames without a folder of their own have nothing to pass on, as
    // their files went straight to the folder above or were skipped.
    void CloseDirectory() {
        const TFrame frame = frames_.back();
        frames_.pop_back();
        if (!frame.OwnFolder)
            return;
        TExportFolder& folder = result_.Folders[frame.Folder];
        folder.End = static_cast<std::uint32_t>(result_.Folders.size());
        if (!frames_.empty()) {
            TExportFolder& parent = result_.Folders[frames_.back().Folder];
            for (const TSizeMode mode : {smAllocatedSize, smFileSize})
                AddSize(parent.Total[mode], folder.Total[mode]);
        }
    }

    void AddFile(const TInfo& info) {
        CheckEntryName(info.Name);
        const TFrame& frame = frames_.back();
        if (frame.Skipped || info.Excluded)
            return;
        // Only the allocated size is counted once per linked file. Two names of one inode, each
        // with asize 100 and dsize 4096, add 200 to the file size but 4096 to the allocated size.
        // Without an inode the names cannot be matched, so each counts in full.
        std::int64_t allocated = info.Allocated;
        if (info.Inode && (info.LinkMark || info.Links > 1)) {
            // gdu marks only the names after a link's first, which it left
            // unmarked and counted.
            if (writtenByGdu_ ||
                !links_.FirstSight(info.Device.value_or(frame.Device), *info.Inode))
                allocated = 0;
        }
        TExportFolder& folder = result_.Folders[frame.Folder];
        AddSize(folder.Total[smFileSize], info.FileSize);
        AddSize(folder.Total[smAllocatedSize], allocated);
        // Stops at the largest count instead of wrapping to 0. The count is not passed up to the
        // parent when a directory closes.
        if (folder.FileCount < std::numeric_limits<std::uint32_t>::max())
            ++folder.FileCount;
        ++progress_.Files;
        AddSize(progress_.Bytes, info.FileSize);
    }

    TNcduExportText text_;
    const std::function<bool(const TReadProgress&)>& keepGoing_;
    bool writtenByGdu_ = false;
    std::vector<TFrame> frames_;
    TExportLinks& links_;
    TReadProgress progress_;
    TNcduExport result_;
};

} // namespace

struct TExportLinks::TSet {
    TFilesSeen Seen;
};

TExportLinks::TExportLinks() : set_(std::make_unique<TSet>()) {}
// Defined here, where TSet is complete, because unique_ptr needs the whole type to delete it.
TExportLinks::~TExportLinks() = default;

// insert reports whether the pair was new, so the first call for a file returns true and later
// ones false.
bool TExportLinks::FirstSight(std::uint64_t device, std::uint64_t inode) {
    return set_->Seen.insert({device, inode}).second;
}

ENcduExportError::ENcduExportError(std::int64_t offset, std::int64_t line,
                                   const std::string& problem)
    : std::runtime_error("byte " + std::to_string(offset) + " (line " + std::to_string(line) +
                         "): " + problem),
      Offset(offset), Line(line), Problem(problem) {}

// Builds the text from the parts of `error` instead of its what(), so the position and problem
// appear once in a full sentence while the fields stay available.
ENcduExportError::ENcduExportError(const std::string& fileName, const ENcduExportError& error)
    : std::runtime_error("The ncdu export " + fileName + " cannot be opened: byte " +
                         std::to_string(error.Offset) + " (line " + std::to_string(error.Line) +
                         "): " + error.Problem + "."),
      Offset(error.Offset), Line(error.Line), Problem(error.Problem) {}

// A quick look at the first bytes: "[1,2" and "[ 1" pass, "{" and a lone "[" do not. "[10" passes
// too; Parse then refuses the version.
bool LooksLikeNcduExport(std::string_view start) {
    const auto space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    std::size_t at = 0;
    while (at < start.size() && space(start[at]))
        ++at;
    if (at == start.size() || start[at] != '[')
        return false;
    ++at;
    while (at < start.size() && space(start[at]))
        ++at;
    return at < start.size() && start[at] == '1';
}

std::optional<TNcduExport>
ReadNcduExport(TStream& input, const std::function<bool(const TReadProgress&)>& keepGoing,
               TExportLinks* links) {
    // Serves when the caller gives no set, so links are then matched within this one export only.
    TExportLinks own;
    // Declared outside the try block so that the handler for stream errors can still use it.
    TExportParser parser(input, keepGoing, links != nullptr ? *links : own);
    try {
        return parser.Parse();
    } catch (const TNcduExportText::TCancelled&) {
        return std::nullopt;
    } catch (const EStreamError& error) {
        // A failing stream is reported the same way as damaged text. Fail does not return, so no
        // result is needed after it.
        parser.Fail(error.what());
    }
}
