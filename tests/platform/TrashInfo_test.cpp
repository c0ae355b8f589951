#include "platform/TrashInfo.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(TrashEntryName, ALongNameIsCutToFitItsInfoFileAndKeepsItsSuffix) {
    const std::string e = "\xC3\xA9";
    std::string accents;
    while (accents.size() < 300)
        accents += e;
    const struct {
        std::string Name, Suffix, Expected;
    } cases[] = {
        {"short", "", "short"},
        {"short", ".2", "short.2"},
        {std::string(245, 'x'), "", std::string(245, 'x')},
        {std::string(246, 'x'), "", std::string(245, 'x')},
        {std::string(255, 'x'), ".12", std::string(242, 'x') + ".12"},
        // Cut between characters, never inside one.
        {accents, "", accents.substr(0, 244)},
        {accents, ".2", accents.substr(0, 242) + ".2"},
        {"a" + accents, ".2", "a" + accents.substr(0, 242) + ".2"},
        // Bytes that are no UTF-8 are cut where they fall.
        {"\xff" + accents, "", "\xff" + accents.substr(0, 244)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.size());
        EXPECT_EQ(TrashEntryName(c.Name, c.Suffix), c.Expected);
    }
}

TEST(TrashInfoText, PathIsEscapedAsInAUrlAndTheDateIsLocalTime) {
    ::setenv("TZ", "CET-1", 1);
    ::tzset();
    EXPECT_EQ(TrashInfoText("/d/a%41b c\n\xff~!*'()+&=", 1800000000),
              "[Trash Info]\n"
              "Path=/d/a%2541b%20c%0A%FF~!*'()%2B%26%3D\n"
              "DeletionDate=2027-01-15T09:00:00\n");
    ::unsetenv("TZ");
    ::tzset();
}

} // namespace
