/*
 * Parses an export's JSON from a stream through one buffer of fixed size, strictly forward. Peek
 * and Next hand out bytes and call Refill when the buffer is used up; the readers of whole values
 * are built on them. The caller asks for the kind of value it expects next: Object passes each key
 * to a callback, which must take exactly the value behind it, with SkipValue for one it has no use
 * for. Bad text ends in Fail, and a stop from keepGoing in TCancelled.
 */
#pragma once

#include "formats/NcduExport.h"
#include "platform/Stream.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// The text of an ncdu export read value by value: JSON, but strings taken as
// the bytes they hold, as names on a file system are bytes. Whole in this
// header, since it runs once per byte of a file of gigabytes and its callers
// want it inlined.
class TNcduExportText {
public:
    // For -12.5e3 this holds Value 12, Negative true and Whole false. A fraction or exponent is
    // checked and dropped, so 1e3 has Value 1 and is not Whole either.
    struct TNumber {
        std::uint64_t Value = 0;
        bool Negative = false;
        bool Whole = true;
        // Once set it stays set, and Value then means nothing, as later digits may still change
        // it.
        bool Overflow = false;
    };
    // Thrown when `keepGoing` said to stop.
    struct TCancelled {};

    // `keepGoing` is called each time more of the text is read.
    TNcduExportText(TStream& input, std::function<bool()> keepGoing)
        : input_(input), keepGoing_(std::move(keepGoing)) {
        buffer_.resize(kChunk);
    }

    // Raises ENcduExportError, which says where in the text the problem lies.
    [[noreturn]] void Fail(const std::string& problem) {
        // Lines are counted only here and in Refill, so the loops that read bytes need not watch
        // for newlines. Earlier buffers are already in linesBefore_ and consumedBefore_; of the
        // current one only the bytes before at_ count.
        std::int64_t line = linesBefore_ + 1;
        line += std::count(buffer_.data(), buffer_.data() + at_, '\n');
        throw ENcduExportError(consumedBefore_ + static_cast<std::int64_t>(at_), line, problem);
    }

    // The next byte as 0 to 255, or -1 at the end; as a signed char, byte 0xFF would look like the
    // end. A result of 0 or more means at_ is below filled_, which is why callers may then step
    // with a bare ++at_.
    int Peek() {
        if (at_ == filled_ && !Refill())
            return -1;
        return static_cast<unsigned char>(buffer_[at_]);
    }
    int Next() {
        const int c = Peek();
        // At the end at_ stays where it is, so it does not run past filled_.
        if (c >= 0)
            ++at_;
        return c;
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
        // At the end Peek gives -1, which equals no wanted byte, so text that stops early fails
        // here too.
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
            // A run of plain bytes is copied in one append, and before Refill overwrites the
            // buffer, so a string may cross any number of buffers.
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
            // Asks whether Value * 10 + d would pass 2^64 - 1 without computing it. With Value
            // 1844674407370955161 a digit 5 still fits, as the limit is that same number; for a
            // digit 6 the limit is one lower and Overflow is set.
            if (number.Value > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
                number.Overflow = true;
            else
                number.Value = number.Value * 10 + d;
            // 0 and 0.5 pass, 01 does not.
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
    // 2^63 and above become 2^63 - 1 instead of failing; -1, 1.5 and 1e3 fail.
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
    // A number too large fails here instead of being capped as in ByteCount: capped, two different
    // numbers would become one identity.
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

    // What is skipped is still checked, so broken JSON in an unused value fails as well. The limit
    // on depth bounds the recursion, which would otherwise go as deep as the text asks.
    void SkipValue(int depth) {
        if (depth > kDeepestValue)
            Fail("a value nested too deep");
        SkipSpace();
        const int c = Peek();
        if (c == '"') {
            ++at_;
            // Goes to scratch_ and not to key_, since an Object callback may still be using its
            // key, a reference to key_, while it skips the value.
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
            // Any other byte, and the end of the text, is left for Number to refuse.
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
            // A key has to follow a comma, so an object with a comma before its closing brace
            // fails here.
            Expect('"', "expected a key");
            String(key_);
            SkipSpace();
            Expect(':', "expected ':'");
            // The callback gets key_ itself, which an inner Object call overwrites, so it must be
            // done with the key or copy it before reading a nested object. A repeated key is
            // passed on each time it occurs.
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

private:
    // Replaces the whole buffer, so it may be called only when at_ has reached filled_.
    bool Refill() {
        if (ended_)
            return false;
        // The old bytes are tallied before Read overwrites them; otherwise Fail would name the
        // wrong line and offset.
        linesBefore_ += std::count(buffer_.data(), buffer_.data() + filled_, '\n');
        consumedBefore_ += static_cast<std::int64_t>(filled_);
        at_ = 0;
        filled_ = input_.Read(buffer_.data(), buffer_.size());
        // An empty read is the end, and ended_ keeps the stream from being read again. filled_ and
        // at_ are then both 0, so Fail reports the full length of the text as the offset.
        ended_ = filled_ == 0;
        if (!keepGoing_())
            throw TCancelled();
        return !ended_;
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
        // A surrogate stands for a character only as a pair, high one first, so a low one met here
        // has no partner.
        if (code >= 0xDC00 && code <= 0xDFFF)
            Fail("a \\u escape of a lone low surrogate");
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (Next() != '\\' || Next() != 'u')
                Fail("a \\u escape of a high surrogate without its low one");
            const std::uint32_t low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                Fail("a \\u escape of a high surrogate without its low one");
            // Each half carries 10 bits. D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(text, code);
    }
    std::uint32_t Hex4() {
        std::uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            // The end of the text gives -1, which lies in none of the ranges and fails like a
            // wrong character.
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
    // U+00E9 takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give the bytes C3 A9.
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

    static constexpr std::size_t kChunk = 1 << 18;
    // Values nobody uses may hold arrays and objects this deep.
    static constexpr int kDeepestValue = 64;
    static constexpr std::int64_t kLargestSize = std::numeric_limits<std::int64_t>::max();

    // Held by reference: the stream has to outlive this object.
    TStream& input_;
    std::function<bool()> keepGoing_;
    std::vector<char> buffer_;
    std::size_t filled_ = 0;
    std::size_t at_ = 0;
    bool ended_ = false;
    // Bytes and newlines of the buffers already replaced, without those of the current one.
    std::int64_t consumedBefore_ = 0;
    std::int64_t linesBefore_ = 0;
    std::string key_;
    std::string scratch_;
};
