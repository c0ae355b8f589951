/*
 * Builds the tooltip text of one outline row, line by line: name, path, both sizes, counts, shares
 * and notes on unreadable folders. RowToolTipText puts it together from small formatters and one
 * walk of the subtree by CountBelow. Nothing is kept between calls, so each call takes time in
 * proportion to the folders below the row.
 */
#include "window/RowToolTip.h"

#include "tree/SizeText.h"

#include <cstdio>
#include <vector>

namespace {

// A name or path on lines of its own: control characters would break them.
std::string OnOneLine(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        // The cast matters: where char is signed, the bytes of a multi-byte UTF-8 character would
        // be negative and count as below 0x20. With it they pass unchanged, while a tab or newline
        // becomes U+FFFD.
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte == 0x7F ? std::string("\xEF\xBF\xBD") : std::string(1, c);
    }
    return shown;
}

std::string Plural(std::int64_t count, const char* one, const char* many) {
    return GroupedDigits(count) + " " + (count == 1 ? one : many);
}

std::string Percent(std::int64_t part, std::int64_t whole) {
    // An empty whole gives 0.0 % instead of a division by zero; 1 of 8 gives 12.5 %.
    const double share =
        whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", share);
    return text;
}

std::string SizeLine(const char* what, std::int64_t bytes) {
    return std::string(what) + ": " + OutlineSizeText(bytes) + " (" +
           Plural(bytes, "byte", "bytes") + ")";
}

} // namespace

// Without recursion: trees can be deep.
TBelow CountBelow(const TOutlineNode& node) {
    // The node's own files count, but the node itself is neither in Folders nor in Unreadable; a
    // caller that wants it adds it.
    TBelow below;
    below.Files = node.FileCount;
    std::vector<const TOutlineNode*> pending;
    for (std::int32_t i = 0; i < node.ChildCount(); ++i) {
        pending.push_back(node.ChildAt(i));
    }
    while (!pending.empty()) {
        const TOutlineNode* next = pending.back();
        pending.pop_back();
        below.Files += next->FileCount;
        ++below.Folders;
        below.Unreadable += next->Unreadable ? 1 : 0;
        for (std::int32_t i = 0; i < next->ChildCount(); ++i) {
            pending.push_back(next->ChildAt(i));
        }
    }
    return below;
}

std::string GroupedDigits(std::int64_t value) {
    const std::string digits = std::to_string(value);
    const std::size_t sign = value < 0 ? 1 : 0;
    std::string grouped = digits.substr(0, sign);
    for (std::size_t i = sign; i < digits.size(); ++i) {
        // A comma goes in where the number of digits left is a multiple of three, but not before
        // the first digit: 1234567 gets one with six left and one with three left, giving
        // 1,234,567.
        if (i > sign && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped;
}

std::string RowToolTipText(const TOutlineTree& tree, const TOutlineNode& node,
                           const std::string& linuxPath, TSizeMode mode) {
    std::string text = OnOneLine(std::string(node.Name())) + "\n" + OnOneLine(linuxPath) + "\n";
    text += SizeLine("File size", node.TotalSize[smFileSize]) + "\n";
    text += SizeLine("Allocated size", node.TotalSize[smAllocatedSize]) + "\n";
    const TBelow below = CountBelow(node);
    text += Plural(below.Files, "file", "files") + " in it and below it, " +
            Plural(below.Folders, "folder", "folders") + " below it\n";

    const char* measure = mode == smFileSize ? "file size" : "allocated size";
    const std::int64_t size = node.TotalSize[mode];
    const TOutlineNode* parent = tree.RealParent(&node);
    const TOutlineNode* top = tree.ReadNode();
    if (parent) {
        text += Percent(size, parent->TotalSize[mode]) + " of its parent, " +
                Percent(size, top ? top->TotalSize[mode] : 0) + " of the whole read (" + measure +
                ")";
    } else {
        // Fixed text, so that a top row of size 0 still reads 100.0 %, where Percent would give
        // 0.0 %.
        text += std::string("100.0 % of the whole read (") + measure + ")";
    }
    if (node.Unreadable) {
        text += "\nThis folder could not be read; its sizes are of what could be read";
    }
    if (below.Unreadable > 0) {
        text +=
            "\n" + Plural(below.Unreadable, "folder", "folders") + " below it could not be read";
    }
    return text;
}
