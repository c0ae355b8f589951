#include "platform/MountInfo.h"

#include <charconv>
#include <system_error>
#include <vector>

namespace {

std::vector<std::string_view> SplitOnBlanks(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        if (end > start) {
            fields.push_back(line.substr(start, end - start));
        }
        start = end + 1;
    }
    return fields;
}

bool IsNumber(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool IsDeviceNumber(std::string_view text) {
    std::size_t colon = text.find(':');
    return colon != std::string_view::npos && IsNumber(text.substr(0, colon)) &&
           IsNumber(text.substr(colon + 1));
}

bool IsOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

} // namespace

std::string UnescapeMountField(std::string_view field) {
    std::string result;
    result.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] <= '3' &&
            IsOctalDigit(field[i + 1]) && IsOctalDigit(field[i + 2]) &&
            IsOctalDigit(field[i + 3])) {
            int code = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            result.push_back(static_cast<char>(code));
            i += 3;
        } else {
            result.push_back(field[i]);
        }
    }
    return result;
}

std::optional<MountEntry> ParseMountInfoLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    std::vector<std::string_view> fields = SplitOnBlanks(line);
    // Six fixed fields, optional tagged fields, "-", then type and source.
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") {
        ++separator;
    }
    if (separator + 1 >= fields.size()) {
        return std::nullopt;
    }
    if (!IsNumber(fields[0]) || !IsNumber(fields[1]) || !IsDeviceNumber(fields[2])) {
        return std::nullopt;
    }
    MountEntry entry;
    const auto [end, error] =
        std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), entry.id);
    if (error != std::errc()) {
        return std::nullopt; // beyond 64 bits
    }
    entry.device = std::string(fields[2]);
    entry.root = UnescapeMountField(fields[3]);
    entry.mountPoint = UnescapeMountField(fields[4]);
    entry.fsType = UnescapeMountField(fields[separator + 1]);
    if (separator + 2 < fields.size()) {
        entry.source = UnescapeMountField(fields[separator + 2]);
    }
    if (entry.root.empty() || entry.root[0] != '/' || entry.mountPoint.empty() ||
        entry.mountPoint[0] != '/') {
        return std::nullopt;
    }
    return entry;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> entries;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        if (std::optional<MountEntry> entry = ParseMountInfoLine(text.substr(start, end - start))) {
            entries.push_back(std::move(*entry));
        }
        start = end + 1;
    }
    return entries;
}
