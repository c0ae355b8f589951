// Any text file read number by number, and any field: each number agrees with
// the standard library's reading of the same field (decimal in the signed
// 32-bit range, or "$" and hexadecimal of at most 32 bits, either after an
// optional sign); a field that is no such number fails with "Invalid numeric
// input" and nothing else.

#include "fuzz/Require.h"
#include "platform/NumericInput.h"
#include "platform/TextFile.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

std::optional<std::int32_t> ExpectedValue(std::string_view field) {
    bool negative = false;
    if (!field.empty() && (field[0] == '+' || field[0] == '-')) {
        negative = field[0] == '-';
        field.remove_prefix(1);
    }
    const bool hex = !field.empty() && field[0] == '$';
    if (hex) {
        field.remove_prefix(1);
    }
    // from_chars would take a sign of its own.
    if (field.empty() || field[0] == '-' || field[0] == '+') {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(field.data(), field.data() + field.size(), magnitude, hex ? 16 : 10);
    if (error != std::errc() || end != field.data() + field.size()) {
        return std::nullopt;
    }
    if (hex) {
        if (magnitude > 0xFFFFFFFFull) {
            return std::nullopt;
        }
        const auto bits = static_cast<std::uint32_t>(magnitude);
        return static_cast<std::int32_t>(negative ? 0u - bits : bits);
    }
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (magnitude > 2147483648ull || value > 2147483647 || value < -2147483648ll) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// The fields ReadInteger takes, one by one: blanks and control bytes skipped,
// then up to 32 other bytes; a code 26 ends the text.
std::vector<std::string> Fields(std::string_view text) {
    text = text.substr(0, text.find('\x1A'));
    std::vector<std::string> fields;
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') {
            ++i;
        }
        if (i == text.size()) {
            return fields;
        }
        std::string field;
        while (i < text.size() && field.size() < 32 && static_cast<unsigned char>(text[i]) > ' ') {
            field += text[i++];
        }
        fields.push_back(field);
    }
}

void CheckFile(std::string_view text) {
    const int fd = ::memfd_create("numbers", 0);
    Require(fd >= 0, "a memory file");
    Require(::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()),
            "the text written");
    TTextFile file("/proc/self/fd/" + std::to_string(fd));
    file.OpenForReading();
    Require(file.IOResult() == 0, "the file opens");
    for (const std::string& field : Fields(text)) {
        const std::int32_t value = file.ReadInteger();
        const std::optional<std::int32_t> expected = ExpectedValue(field);
        const int result = file.IOResult();
        if (expected) {
            Require(result == 0 && value == *expected, "a number read as the library reads it");
        } else {
            Require(result == kIoInvalidNumber && value == 0, "an invalid number is refused");
        }
    }
    Require(file.ReadInteger() == 0 && file.IOResult() == 0, "0 at the end of the text");
    file.Close();
    file.IOResult();
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (size <= 40) {
        Require(ParseIntegerField(text) == ExpectedValue(text),
                "the field as the library reads it");
    }
    CheckFile(text);
    return 0;
}
