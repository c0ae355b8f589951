/*
 * Checks that escaping turns control characters, backslashes and leading blanks into \xNN, and
 * that unescaping restores the exact bytes or returns nothing.
 */
#include "formats/EscapedName.h"

#include <gtest/gtest.h>

TEST(EscapedName, EscapesWhatWouldBreakALineAndNothingElse) {
    const struct {
        std::string name;
        std::string escaped;
    } cases[] = {
        {"plain", "plain"},
        {"tab\tand\r\nline", "tab\\x09and\\x0d\\x0aline"},
        {"back\\slash", "back\\x5cslash"},
        {std::string("\x01\x1f\x7f", 3), "\\x01\\x1f\\x7f"},
        {"caf\xc3\xa9 \xff", "caf\xc3\xa9 \xff"},
        {"  two leading", "\\x20\\x20two leading"},
        {" ", "\\x20"},
        {"", ""},
    };
    // Each case runs both ways. Blanks inside a name and bytes above 0x7F stay as they are.
    for (const auto& c : cases) {
        EXPECT_EQ(EscapedName(c.name), c.escaped) << c.name;
        EXPECT_EQ(UnescapedName(c.escaped), c.name) << c.escaped;
    }
}

TEST(EscapedName, UnescapingRefusesWhatEscapingNeverWrites) {
    for (const std::string text :
         {"a\\", "a\\x", "a\\x4", "\\y41", "\\x4g", "tab\there", " bare", "\\x20 bare"}) {
        EXPECT_EQ(UnescapedName(text), std::nullopt) << text;
    }
    // Unescaping also takes capital hex digits and codes for characters that need no escape.
    EXPECT_EQ(UnescapedName("\\x41\\x5C"), "A\\");
}
