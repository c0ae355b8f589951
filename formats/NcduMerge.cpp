/*
 * Joins exports of separate folders into one export under their deepest common folder, either in
 * memory or as text. CommonFolder refuses overlapping parts and finds that folder, and JointsOf
 * builds the small tree of folders between it and the parts. CombineExports walks this tree to
 * splice the parts' folder lists into one. WriteMergedExport walks it to write the joining folders
 * and copies each part's top directory from its file nearly byte for byte, through TPartCopier, so
 * fields that a read does not keep survive.
 */
#include "formats/NcduMerge.h"

#include "formats/NcduExportWriter.h"
#include "tree/SizeMode.h"
#include "tree/SizeSum.h"

#include <memory>
#include <optional>

namespace {

constexpr std::size_t kChunk = 1 << 16;

// Empty names are dropped, so /a//b/ gives a and b, and / gives no names at all.
std::vector<std::string> PathNames(std::string_view path) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < path.size()) {
        // Without a further slash, find gives npos; the min turns it into the end of the path, and
        // the step past it ends the loop.
        const std::size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at)
            names.emplace_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return names;
}

std::string PathOf(const std::vector<std::string>& names, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i)
        path += "/" + names[i];
    return path.empty() ? "/" : path;
}

// Compares whole names, so /ab is not inside /a. A folder counts as inside itself. The size test
// comes first because std::equal reads as many names of inner as outer has.
bool Inside(const std::vector<std::string>& inner, const std::vector<std::string>& outer) {
    return inner.size() >= outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

// The folders from the common one down to the parts, in the parts' order,
// so that a hard link counts where it does when the parts are read in turn:
// a part's own folder holds no other part.
struct TJoint {
    std::vector<std::pair<std::string, TJoint>> Below;
    // The index of the part read at this folder; unset for a folder that only joins others. With
    // overlaps refused, a joint with a part has nothing below it.
    std::optional<std::size_t> Part;

    TJoint& At(const std::string& name) {
        for (auto& [below, joint] : Below) {
            if (below == name)
                return joint;
        }
        // The reference holds only until the next name is added to this same joint, as Below may
        // then move its elements.
        return Below.emplace_back(name, TJoint{}).second;
    }
};

TJoint JointsOf(const std::vector<TMergePart>& parts, std::size_t common) {
    TJoint top;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::vector<std::string> names = PathNames(parts[i].TopPath);
        // Each part starts again from the top, so no pointer into Below is kept while another part
        // adds to it. For /data/a/x and /data/b, with common 1, the top gets a, holding x as part
        // 0, and b as part 1.
        TJoint* joint = &top;
        for (std::size_t n = common; n < names.size(); ++n)
            joint = &joint->At(names[n]);
        joint->Part = i;
    }
    return top;
}

void AddJoint(const TJoint& joint, const std::string& name, std::vector<TNcduExport>& exports,
              std::vector<TExportFolder>& folders) {
    if (joint.Part) {
        std::vector<TExportFolder>& part = exports[*joint.Part].Folders;
        const auto base = static_cast<std::uint32_t>(folders.size());
        // The part's top is named by the path it was read at; below a joint it takes just its last
        // name. The part must have at least this one folder.
        part.front().Name = name;
        for (TExportFolder& folder : part) {
            // End is an index into the part's own list, so it moves by the number of folders
            // before it: with 3 there already, an End of 5 becomes 8.
            folder.End += base;
            folders.push_back(std::move(folder));
        }
        part.clear();
        return;
    }
    // Kept as an index, since the calls below grow the vector and would leave a reference
    // dangling.
    const std::size_t at = folders.size();
    folders.push_back({name, {}, 0, 0, false});
    for (const auto& [below, joint2] : joint.Below) {
        const std::size_t child = folders.size();
        AddJoint(joint2, below, exports, folders);
        // The first folder a call adds is the child itself, and its totals are complete when the
        // call returns, so adding that one folder covers everything below it.
        for (const TSizeMode mode : {smAllocatedSize, smFileSize})
            AddSize(folders[at].Total[mode], folders[child].Total[mode]);
    }
    // Known only now that the whole subtree is in the list.
    folders[at].End = static_cast<std::uint32_t>(folders.size());
}

// Copies a part's top directory as its file has it, but for the top's name.
class TPartCopier {
public:
    TPartCopier(TStream& input, const std::function<bool(std::string_view)>& write)
        : input_(input), write_(write) {
        in_.resize(kChunk);
    }

    bool Copy(const std::optional<std::string>& name) {
        SkipSpace();
        Expect('[');
        // Passes over the major version, the minor version and the metadata; the merged export has
        // its own head.
        for (int i = 0; i < 3; ++i) {
            Value(nullptr);
            SkipSpace();
            Expect(',');
        }
        SkipSpace();
        Expect('[');
        SkipSpace();
        Expect('{');
        out_ += "[{";
        bool first = true;
        for (;;) {
            SkipSpace();
            if (Peek() == '}') {
                Next();
                break;
            }
            std::string key;
            Value(&key);
            SkipSpace();
            Expect(':');
            std::string value;
            Value(&value);
            // Value copies text raw, quotes and escapes included, hence the quotes in this
            // comparison. Without a name given, the part keeps its own.
            if (name && key == "\"name\"")
                value = NcduQuoted(*name);
            out_ += (first ? "" : ",") + key + ":" + value;
            first = false;
            SkipSpace();
            if (Peek() == ',')
                Next();
        }
        out_ += '}';
        // Depth starts at 1 because the directory's opening bracket is already read and written.
        // Copying stops after its closing one, which leaves the file's outer bracket unread.
        Balanced(&out_, 1);
        return Flush();
    }

private:
    int Peek() {
        if (at_ == filled_) {
            filled_ = input_.Read(in_.data(), in_.size());
            at_ = 0;
            if (filled_ == 0)
                return -1;
        }
        return static_cast<unsigned char>(in_[at_]);
    }
    int Next() {
        const int c = Peek();
        if (c < 0)
            throw EStreamError("a part ends early: it changed since it was read");
        ++at_;
        return c;
    }
    void Expect(char c) {
        if (Next() != static_cast<unsigned char>(c))
            throw EStreamError("a part changed since it was read");
    }
    void SkipSpace() {
        for (int c = Peek(); c == ' ' || c == '\n' || c == '\r' || c == '\t'; c = Peek())
            ++at_;
    }
    void Put(std::string* out, int c) {
        if (out != nullptr)
            *out += static_cast<char>(c);
    }
    void String(std::string* out) {
        Put(out, Next());
        for (;;) {
            const int c = Next();
            Put(out, c);
            // The byte after a backslash is copied unexamined, so an escaped quote does not end
            // the string.
            if (c == '\\')
                Put(out, Next());
            else if (c == '"')
                return;
        }
    }
    // Up to the bracket that closes `depth` open ones (0: the next value's).
    void Balanced(std::string* out, int depth) {
        do {
            // Strings are copied whole, so that a bracket in a name such as a]b is not counted.
            if (Peek() == '"') {
                String(out);
                continue;
            }
            const int c = Next();
            Put(out, c);
            if (c == '[' || c == '{')
                ++depth;
            else if (c == ']' || c == '}')
                --depth;
            // Only the output buffer is flushed on the way; a single value collected in a caller's
            // string has to stay whole. After a failed write, ok_ makes Copy return false.
            if (out == &out_ && out_.size() > kChunk && !Flush())
                return;
        } while (depth > 0);
    }
    void Value(std::string* out) {
        SkipSpace();
        const int c = Peek();
        if (c == '"') {
            String(out);
        } else if (c == '[' || c == '{') {
            Balanced(out, 0);
        } else {
            for (int d = Peek(); d >= 0 && d != ',' && d != ']' && d != '}' && d != ':' &&
                                 d != ' ' && d != '\n' && d != '\r' && d != '\t';
                 d = Peek())
                Put(out, Next());
        }
    }
    bool Flush() {
        if (ok_ && !out_.empty())
            ok_ = write_(out_);
        out_.clear();
        return ok_;
    }

    TStream& input_;
    const std::function<bool(std::string_view)>& write_;
    std::vector<char> in_;
    std::size_t filled_ = 0;
    std::size_t at_ = 0;
    std::string out_;
    bool ok_ = true;
};

struct TMergeWriter {
    const std::vector<TMergePart>& Parts;
    const std::function<std::unique_ptr<TStream>(const std::string&)>& Open;
    const std::function<bool(std::string_view)>& Write;

    bool Joint(const TJoint& joint, const std::string& name) {
        if (joint.Part) {
            // The stream is closed on return, so only one part is open at a time, however many
            // there are.
            const std::unique_ptr<TStream> input = Open(Parts[*joint.Part].FileName);
            return TPartCopier(*input, Write).Copy(name);
        }
        if (!Write("[{\"name\":" + NcduQuoted(name) + "}"))
            return false;
        for (const auto& [below, next] : joint.Below) {
            if (!Write(",\n") || !Joint(next, below))
                return false;
        }
        return Write("]");
    }
};

} // namespace

std::string CommonFolder(const std::vector<TMergePart>& parts) {
    std::vector<std::vector<std::string>> names;
    for (const TMergePart& part : parts)
        names.push_back(PathNames(part.TopPath));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        for (std::size_t j = 0; j < parts.size(); ++j) {
            // Both orders of a pair are tried, so it does not matter which part is the outer one.
            // /data and /data/x fail, and so does the same folder given twice.
            if (i != j && Inside(names[j], names[i]))
                throw EMergeError("The parts " + parts[i].FileName + " and " + parts[j].FileName +
                                  " overlap: " + PathOf(names[j], names[j].size()) +
                                  (names[i].size() == names[j].size()
                                       ? " is read in both"
                                       : " lies inside " + PathOf(names[i], names[i].size())) +
                                  ".");
        }
    }
    if (names.empty())
        return "/";
    // Starts with all names of the first path and shrinks with each other path: /data/a/x and
    // /data/b go from 3 to 1, which gives /data.
    std::size_t common = names.front().size();
    for (const std::vector<std::string>& other : names) {
        std::size_t same = 0;
        while (same < common && same < other.size() && other[same] == names.front()[same])
            ++same;
        common = same;
    }
    // A single part keeps its path exactly as written, not rebuilt from its names.
    return parts.size() == 1 ? parts.front().TopPath : PathOf(names.front(), common);
}

// exports must be in the same order as parts, since a joint's part index is used for both.
TNcduExport CombineExports(const std::vector<TMergePart>& parts, std::vector<TNcduExport> exports) {
    const std::string common = CommonFolder(parts);
    if (exports.size() == 1)
        return std::move(exports.front());
    TNcduExport whole;
    whole.TopPath = common;
    AddJoint(JointsOf(parts, PathNames(common).size()), common, exports, whole.Folders);
    return whole;
}

bool WriteMergedExport(const std::vector<TMergePart>& parts,
                       const std::function<std::unique_ptr<TStream>(const std::string&)>& open,
                       const std::function<bool(std::string_view text)>& write,
                       const std::string& programVersion, std::int64_t timestamp) {
    // Called before the first write, so overlapping parts raise an error with nothing written yet.
    const std::string common = CommonFolder(parts);
    if (!write(NcduExportHead(programVersion, timestamp) + ",\n"))
        return false;
    TMergeWriter writer{parts, open, write};
    bool written = false;
    if (parts.size() == 1) {
        const std::unique_ptr<TStream> input = open(parts.front().FileName);
        written = TPartCopier(*input, write).Copy(std::nullopt);
    } else {
        written = writer.Joint(JointsOf(parts, PathNames(common).size()), common);
    }
    // The closing bracket is written only after every part went through, so a failed merge is not
    // closed as if it were whole.
    return written && write("]\n");
}
