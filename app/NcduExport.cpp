#include "app/NcduExport.h"

#include "tree/NameOrder.h"
#include "tree/SizeMode.h"
#include "tree/SizeSum.h"
#include "tree/read/FileIdentity.h"

#include <algorithm>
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
// Values the reader does not use may hold arrays and objects this deep.
constexpr int kDeepestValue = 64;
constexpr std::size_t kChunk = 1 << 18;
constexpr std::int64_t kLargestSize = std::numeric_limits<std::int64_t>::max();

// The fields of an info object that the reader uses.
struct TInfo {
    std::string Name;
    bool HasName = false;
    std::int64_t FileSize = 0;
    std::int64_t Allocated = 0;
    std::optional<std::uint64_t> Device;
    std::optional<std::uint64_t> Inode;
    std::uint64_t Links = 0;
    bool LinkMark = false;
    bool ReadError = false;
    bool Excluded = false;
};

struct TNumber {
    std::uint64_t Value = 0;
    bool Negative = false;
    bool Whole = true;
    bool Overflow = false;
};

struct TCancelled {};

class TExportParser {
public:
    TExportParser(TStream& input, const std::function<bool(const TReadProgress&)>& keepGoing,
                  TExportLinks& links)
        : input_(input), keepGoing_(keepGoing), links_(links) {
        buffer_.resize(kChunk);
    }

    TNcduExport Parse() {
        SkipSpace();
        Expect('[', "not an ncdu export: it does not start with '['");
        const TNumber major = Number();
        if (!major.Whole || major.Negative || major.Value != 1)
            Fail("not an export of major version 1");
        Comma();
        const TNumber minor = Number();
        if (!minor.Whole || minor.Negative || minor.Value > 10000)
            Fail("the minor version is not a number from 0 to 10000");
        Comma();
        Metadata();
        Comma();
        SkipSpace();
        Expect('[', "the top directory is no array");
        Directories();
        SkipSpace();
        Expect(']', "expected ']' after the top directory");
        SkipSpace();
        if (Peek() >= 0)
            Fail("more after the end of the export");
        return std::move(result_);
    }

    [[noreturn]] void Fail(const std::string& problem) {
        std::int64_t line = linesBefore_ + 1;
        line += std::count(buffer_.data(), buffer_.data() + at_, '\n');
        throw ENcduExportError(consumedBefore_ + static_cast<std::int64_t>(at_), line, problem);
    }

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

    int Peek() {
        if (at_ == filled_ && !Refill())
            return -1;
        return static_cast<unsigned char>(buffer_[at_]);
    }
    int Next() {
        const int c = Peek();
        if (c >= 0)
            ++at_;
        return c;
    }
    bool Refill() {
        if (ended_)
            return false;
        linesBefore_ += std::count(buffer_.data(), buffer_.data() + filled_, '\n');
        consumedBefore_ += static_cast<std::int64_t>(filled_);
        at_ = 0;
        filled_ = input_.Read(buffer_.data(), buffer_.size());
        ended_ = filled_ == 0;
        if (!keepGoing_(progress_))
            throw TCancelled();
        return !ended_;
    }
    void SkipSpace() {
        for (;;) {
            while (at_ < filled_) {
                const char c = buffer_[at_];
                if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                    return;
                ++at_;
            }
            if (!Refill())
                return;
        }
    }
    void Expect(char wanted, const char* problem) {
        if (Peek() != static_cast<unsigned char>(wanted))
            Fail(problem);
        ++at_;
    }
    void Comma() {
        SkipSpace();
        Expect(',', "expected ','");
        SkipSpace();
    }
    void Literal(const char* word) {
        for (const char* c = word; *c != '\0'; ++c) {
            if (Peek() != static_cast<unsigned char>(*c))
                Fail(std::string("expected ") + word);
            ++at_;
        }
    }

    // The bytes of a string after its opening quote: every byte as it
    // stands but the escapes, which may also name code points.
    void String(std::string& text) {
        text.clear();
        for (;;) {
            const std::size_t start = at_;
            while (at_ < filled_) {
                const unsigned char c = static_cast<unsigned char>(buffer_[at_]);
                if (c == '"' || c == '\\' || c < 0x20)
                    break;
                ++at_;
            }
            text.append(buffer_.data() + start, at_ - start);
            if (at_ == filled_) {
                if (!Refill())
                    Fail("the text ends inside a string");
                continue;
            }
            const char c = buffer_[at_];
            if (c != '"' && c != '\\')
                Fail("a control character inside a string");
            ++at_;
            if (c == '"')
                return;
            Escape(text);
        }
    }
    void Escape(std::string& text) {
        const int c = Next();
        switch (c) {
        case '"':
        case '\\':
        case '/':
            text += static_cast<char>(c);
            return;
        case 'b':
            text += '\b';
            return;
        case 'f':
            text += '\f';
            return;
        case 'n':
            text += '\n';
            return;
        case 'r':
            text += '\r';
            return;
        case 't':
            text += '\t';
            return;
        case 'u':
            break;
        default:
            Fail("an unknown escape in a string");
        }
        std::uint32_t code = Hex4();
        if (code >= 0xDC00 && code <= 0xDFFF)
            Fail("a \\u escape of a lone low surrogate");
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (Next() != '\\' || Next() != 'u')
                Fail("a \\u escape of a high surrogate without its low one");
            const std::uint32_t low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                Fail("a \\u escape of a high surrogate without its low one");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(text, code);
    }
    std::uint32_t Hex4() {
        std::uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = Next();
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                Fail("a \\u escape without four hex digits");
            code = code * 16 + static_cast<std::uint32_t>(digit);
        }
        return code;
    }
    static void AppendUtf8(std::string& text, std::uint32_t code) {
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text += static_cast<char>(0xE0 | (code >> 12));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (code >> 18));
            text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // A JSON number; its whole part as far as 64 bits hold it.
    TNumber Number() {
        SkipSpace();
        TNumber number;
        if (Peek() == '-') {
            number.Negative = true;
            ++at_;
        }
        const auto digit = [this] {
            const int c = Peek();
            return c >= '0' && c <= '9';
        };
        if (!digit())
            Fail("expected a number");
        const bool leadingZero = Peek() == '0';
        while (digit()) {
            const std::uint64_t d = static_cast<std::uint64_t>(Next() - '0');
            if (number.Value > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
                number.Overflow = true;
            else
                number.Value = number.Value * 10 + d;
            if (leadingZero && digit())
                Fail("a number with a leading zero");
        }
        if (Peek() == '.') {
            ++at_;
            number.Whole = false;
            if (!digit())
                Fail("a number without digits after its point");
            while (digit())
                ++at_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++at_;
            number.Whole = false;
            if (Peek() == '+' || Peek() == '-')
                ++at_;
            if (!digit())
                Fail("a number without digits in its exponent");
            while (digit())
                ++at_;
        }
        return number;
    }
    std::int64_t ByteCount() {
        const TNumber number = Number();
        if (number.Negative || !number.Whole)
            Fail("a size that is not a whole number of bytes");
        // Larger than any file can be: it stays at the largest size, where
        // the sums stop anyway.
        return number.Overflow || number.Value > static_cast<std::uint64_t>(kLargestSize)
                   ? kLargestSize
                   : static_cast<std::int64_t>(number.Value);
    }
    std::uint64_t Identity(const char* what) {
        const TNumber number = Number();
        if (number.Negative || !number.Whole || number.Overflow)
            Fail(std::string(what) + " that is not a whole number below 2^64");
        return number.Value;
    }
    bool Boolean() {
        SkipSpace();
        if (Peek() == 't') {
            Literal("true");
            return true;
        }
        if (Peek() == 'f') {
            Literal("false");
            return false;
        }
        Fail("expected true or false");
    }

    void SkipValue(int depth) {
        if (depth > kDeepestValue)
            Fail("a value nested too deep");
        SkipSpace();
        const int c = Peek();
        if (c == '"') {
            ++at_;
            String(scratch_);
        } else if (c == '{' || c == '[') {
            ++at_;
            const char close = c == '{' ? '}' : ']';
            SkipSpace();
            if (Peek() == close) {
                ++at_;
                return;
            }
            for (;;) {
                if (close == '}') {
                    SkipSpace();
                    Expect('"', "expected a key");
                    String(scratch_);
                    SkipSpace();
                    Expect(':', "expected ':'");
                }
                SkipValue(depth + 1);
                SkipSpace();
                if (Peek() == close) {
                    ++at_;
                    return;
                }
                Expect(',', "expected ','");
            }
        } else if (c == 't' || c == 'f') {
            Boolean();
        } else if (c == 'n') {
            Literal("null");
        } else {
            Number();
        }
    }

    // Calls `field` with each key of an object whose '{' comes next; the
    // value follows for it to take.
    template <typename TField> void Object(const TField& field) {
        SkipSpace();
        Expect('{', "expected '{'");
        SkipSpace();
        if (Peek() == '}') {
            ++at_;
            return;
        }
        for (;;) {
            SkipSpace();
            Expect('"', "expected a key");
            String(key_);
            SkipSpace();
            Expect(':', "expected ':'");
            field(key_);
            SkipSpace();
            if (Peek() == '}') {
                ++at_;
                return;
            }
            Expect(',', "expected ',' or '}' in an object");
        }
    }
    std::string StringValue() {
        SkipSpace();
        Expect('"', "expected a string");
        std::string text;
        String(text);
        return text;
    }

    void Metadata() {
        Object([this](const std::string& key) {
            if (key == "progname")
                writtenByGdu_ = StringValue() == "gdu";
            else
                SkipValue(0);
        });
    }

    TInfo Info() {
        TInfo info;
        Object([this, &info](const std::string& key) {
            if (key == "name") {
                SkipSpace();
                Expect('"', "a name that is not a string");
                String(info.Name);
                info.HasName = true;
            } else if (key == "asize") {
                info.FileSize = ByteCount();
            } else if (key == "dsize") {
                info.Allocated = ByteCount();
            } else if (key == "dev") {
                info.Device = Identity("a device");
            } else if (key == "ino") {
                info.Inode = Identity("an inode");
            } else if (key == "nlink") {
                info.Links = Identity("a link count");
            } else if (key == "hlnkc") {
                info.LinkMark = Boolean();
            } else if (key == "read_error") {
                info.ReadError = Boolean();
            } else if (key == "excluded") {
                SkipSpace();
                if (Peek() == '"') {
                    StringValue();
                    info.Excluded = true;
                } else {
                    // Old writers may have given a boolean.
                    info.Excluded = Boolean();
                }
            } else {
                SkipValue(0);
            }
        });
        if (!info.HasName)
            Fail("an entry without a name");
        return info;
    }

    void CheckEntryName(const std::string& name) {
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
            Fail("an entry name that no file can have");
    }

    void Directories() {
        OpenDirectory();
        while (!frames_.empty()) {
            SkipSpace();
            const int c = Next();
            if (c == ']') {
                CloseDirectory();
                continue;
            }
            if (c != ',')
                Fail("expected ',' or ']' in a directory");
            SkipSpace();
            const int entry = Next();
            if (entry == '[') {
                OpenDirectory();
            } else if (entry == '{') {
                --at_;
                AddFile(Info());
            } else {
                Fail("expected a directory '[' or a file '{'");
            }
        }
    }

    void OpenDirectory() {
        if (frames_.size() >= kDeepestNesting)
            Fail("directories nested deeper than " + std::to_string(kDeepestNesting));
        TInfo info = Info();
        if (frames_.empty()) {
            if (info.Name.empty())
                Fail("the top directory has no name");
            if (info.Excluded)
                Fail("the top directory is excluded");
            result_.TopPath = info.Name;
            result_.Folders.push_back({std::move(info.Name), {}, 0, 0, info.ReadError});
            frames_.push_back({0, true, false, info.Device.value_or(0)});
            ++progress_.Directories;
            return;
        }
        CheckEntryName(info.Name);
        const TFrame& parent = frames_.back();
        TFrame frame{parent.Folder, false, parent.Skipped || info.Excluded,
                     info.Device.value_or(parent.Device)};
        if (!frame.Skipped) {
            ++progress_.Directories;
            if (frames_.size() <= kDeepestDepth) {
                if (result_.Folders.size() >= std::numeric_limits<std::int32_t>::max())
                    Fail("more folders than the outline holds");
                frame.Folder = static_cast<std::uint32_t>(result_.Folders.size());
                frame.OwnFolder = true;
                result_.Folders.push_back({std::move(info.Name), {}, 0, 0, info.ReadError});
            } else if (info.ReadError) {
                result_.Folders[frame.Folder].Unreadable = true;
            }
        }
        frames_.push_back(frame);
    }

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
        if (folder.FileCount < std::numeric_limits<std::uint32_t>::max())
            ++folder.FileCount;
        ++progress_.Files;
        AddSize(progress_.Bytes, info.FileSize);
    }

    TStream& input_;
    const std::function<bool(const TReadProgress&)>& keepGoing_;
    std::vector<char> buffer_;
    std::size_t filled_ = 0;
    std::size_t at_ = 0;
    bool ended_ = false;
    std::int64_t consumedBefore_ = 0;
    std::int64_t linesBefore_ = 0;
    std::string key_;
    std::string scratch_;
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
TExportLinks::~TExportLinks() = default;

bool TExportLinks::FirstSight(std::uint64_t device, std::uint64_t inode) {
    return set_->Seen.insert({device, inode}).second;
}

ENcduExportError::ENcduExportError(std::int64_t offset, std::int64_t line,
                                   const std::string& problem)
    : std::runtime_error("byte " + std::to_string(offset) + " (line " + std::to_string(line) +
                         "): " + problem),
      Offset(offset), Line(line), Problem(problem) {}

ENcduExportError::ENcduExportError(const std::string& fileName, const ENcduExportError& error)
    : std::runtime_error("The ncdu export " + fileName + " cannot be opened: byte " +
                         std::to_string(error.Offset) + " (line " + std::to_string(error.Line) +
                         "): " + error.Problem + "."),
      Offset(error.Offset), Line(error.Line), Problem(error.Problem) {}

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
    TExportLinks own;
    TExportParser parser(input, keepGoing, links != nullptr ? *links : own);
    try {
        return parser.Parse();
    } catch (const TCancelled&) {
        return std::nullopt;
    } catch (const EStreamError& error) {
        parser.Fail(error.what());
    }
}

void AddExportFolders(TOutlineTree& tree, TOutlineNode& top, const TNcduExport& exported,
                      const std::function<void(TOutlineNode& node)>& unreadable) {
    const std::vector<TExportFolder>& folders = exported.Folders;
    const auto fill = [&](std::uint32_t index, TOutlineNode& node) {
        const TExportFolder& folder = folders[index];
        for (const TSizeMode mode : {smAllocatedSize, smFileSize})
            node.TotalSize[mode] = folder.Total[mode];
        node.FileCount = folder.FileCount;
        if (folder.Unreadable) {
            node.Unreadable = true;
            unreadable(node);
        }
    };
    fill(0, top);
    // Each folder's children, in name order, then theirs.
    std::vector<std::pair<std::uint32_t, TOutlineNode*>> pending{{0, &top}};
    std::vector<std::uint32_t> children;
    while (!pending.empty()) {
        const auto [index, node] = pending.back();
        pending.pop_back();
        children.clear();
        for (std::uint32_t child = index + 1; child < folders[index].End;
             child = folders[child].End)
            children.push_back(child);
        std::sort(children.begin(), children.end(), [&](std::uint32_t a, std::uint32_t b) {
            return NameLess(folders[a].Name, folders[b].Name);
        });
        node->ReserveChildren(children.size());
        for (const std::uint32_t child : children) {
            TOutlineNode* added = tree.AppendNewChild(node, folders[child].Name);
            fill(child, *added);
            pending.push_back({child, added});
        }
    }
}
