#include "tree/view/Lines.h"

#include "platform/Stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBlockSize = 4096;
constexpr std::size_t kTextLimit = 255;
constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr char kEndOfData = 26;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::size_t LeadingBlanks(const std::string& text) {
    std::size_t blanks = 0;
    while (blanks < text.size() && IsBlank(text[blanks])) {
        ++blanks;
    }
    return blanks;
}

// Links the node of each line below the node its indentation names.
class TLinePlacer {
public:
    explicit TLinePlacer(TOutlineTree& tree) : tree_(tree), parent_(tree.RootNode()) {}

    void Place(std::size_t level, const std::string& text) {
        TOutlineNode* parent = parent_;
        if (level > prevLevel_ || parent == tree_.RootNode()) {
            if (level - prevLevel_ > 1) {
                throw EOutlineError(EOutlineError::FileLoadError);
            }
        } else {
            for (std::size_t up = prevLevel_ - level + 1; up > 0; --up) {
                parent = parent->Parent();
                if (!parent) {
                    throw EOutlineError(EOutlineError::FileLoadError);
                }
            }
        }
        parent_ = tree_.AppendNewChild(parent, text);
        prevLevel_ = level;
    }

private:
    TOutlineTree& tree_;
    TOutlineNode* parent_;
    std::size_t prevLevel_ = 0;
};

// Places the lines of [p, end), which ends with a complete line or a 26.
// True when the data ended.
bool PlaceLines(const char* p, const char* end, TLinePlacer& placer) {
    while (p < end && *p != kEndOfData) {
        const char* lineStart = p;
        while (p < end && IsBlank(*p)) {
            ++p;
        }
        const auto level = static_cast<std::size_t>(p - lineStart);
        const char* textStart = p;
        while (p < end && *p != kCR && *p != kEndOfData) {
            ++p;
        }
        const auto length = std::min(static_cast<std::size_t>(p - textStart), kTextLimit);
        placer.Place(level, std::string(textStart, length));
        if (p < end && *p == kCR) {
            ++p;
            if (p < end && *p == kLF) {
                ++p;
            }
        }
    }
    return p < end;
}

// Where the complete lines of a full block end: after its last CR that is
// not the block's last byte (the LF of that one may still be unread), and
// after an LF right behind it.
std::size_t CompleteLinesEnd(const char* block) {
    for (std::size_t i = kBlockSize - 1; i-- > 0;) {
        if (block[i] == kCR) {
            return block[i + 1] == kLF ? i + 2 : i + 1;
        }
    }
    throw EOutlineError(EOutlineError::LineTooLong);
}

void ReadBlocks(TStream& stream, TLinePlacer& placer) {
    // One byte more than a block, for the 26 that marks the end of the data.
    std::vector<char> buffer(kBlockSize + 1);
    std::size_t tail = 0;
    for (;;) {
        const std::size_t filled = tail + stream.Read(buffer.data() + tail, kBlockSize - tail);
        std::size_t linesEnd = filled;
        if (filled < kBlockSize) {
            buffer[filled] = kEndOfData;
            linesEnd = filled + 1;
        } else if (std::memchr(buffer.data(), kEndOfData, filled) == nullptr) {
            // A 26 inside a full block ends the data there, so bytes after
            // it never make the block fail.
            linesEnd = CompleteLinesEnd(buffer.data());
        }
        if (PlaceLines(buffer.data(), buffer.data() + linesEnd, placer)) {
            return;
        }
        tail = filled - linesEnd;
        std::memmove(buffer.data(), buffer.data() + linesEnd, tail);
    }
}

// A text is written so that it reads back as one line at its own level: the
// bytes that would end the line or the data, and leading blanks that would
// count as indentation, are written as U+FFFD, the mark the program shows for
// bytes it cannot show either.
void AppendText(std::string& line, const std::string& text) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    const std::size_t blanks = LeadingBlanks(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i < blanks || c == kCR || c == kEndOfData) {
            line += kReplacement;
        } else {
            line += c;
        }
    }
}

void AppendTabs(std::string& line, std::int32_t level) {
    line.assign(static_cast<std::size_t>(std::max(level - 1, 0)), '\t');
}

} // namespace

void LoadLines(TOutlineTree& tree, TStream& stream) {
    tree.ClearTree();
    TLinePlacer placer(tree);
    // The view counts its rows once, when the bracket closes, and keeps the
    // rows read before a failure.
    tree.BeginTreeUpdate();
    try {
        ReadBlocks(stream, placer);
    } catch (...) {
        tree.EndTreeUpdate();
        throw;
    }
    tree.EndTreeUpdate();
}

void SaveLines(TOutlineTree& tree, TStream& stream) {
    std::string line;
    line.reserve(kBlockSize);
    // Pre-order without recursion: each entry is a node and the position of
    // its next child to visit; the depth of the stack is the level.
    std::vector<std::pair<TOutlineNode*, std::int32_t>> path{{tree.RootNode(), 0}};
    while (!path.empty()) {
        auto& [node, next] = path.back();
        if (next == node->ChildCount()) {
            path.pop_back();
            continue;
        }
        TOutlineNode* child = node->ChildAt(next++);
        AppendTabs(line, static_cast<std::int32_t>(path.size()));
        AppendText(line, std::string(child->Text()));
        line += "\r\n";
        stream.Write(line.data(), line.size());
        path.emplace_back(child, 0);
    }
}

std::string NodeLine(TOutlineNode& node) {
    std::string line;
    AppendTabs(line, node.Level());
    return line.append(node.Text());
}

std::int32_t AddLine(TOutlineTree& tree, const std::string& line) {
    const std::size_t blanksAt = LeadingBlanks(line);
    const std::string text = line.substr(blanksAt, kTextLimit);
    const auto blanks = static_cast<std::int64_t>(blanksAt);

    TOutlineNode* root = tree.RootNode();
    const std::int32_t count = tree.NodeCount();
    TOutlineNode* parent = count > 0 ? tree.NodeAt(count) : root;
    const std::int32_t last = parent->Level();
    if (blanks > last || parent == root) {
        if (blanks - last > 1) {
            throw EOutlineError(EOutlineError::FileLoadError);
        }
    } else {
        for (std::int64_t up = last - blanks; up > 0; --up) {
            parent = parent->Parent();
            if (!parent) {
                throw EOutlineError(EOutlineError::FileLoadError);
            }
        }
    }
    const std::int32_t added = tree.AddChildAt(parent->GetIndex(), text);
    return added == 0 ? -1 : added - 1;
}
