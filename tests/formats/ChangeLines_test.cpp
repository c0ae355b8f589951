/*
 * Checks the text that lists how folder sizes changed between two reads. Lines() reads two
 * in-memory directories into trees, hands the older to a TChangeTree when it is built, feeds the
 * newer in afterwards and collects what WriteLines passes out. The random test takes each line
 * apart with Parsed() and holds it against changes worked out separately from the same two trees.
 * The fixed test compares whole texts, so it also pins the escaping, the signs and the line ends.
 */
#include "formats/ChangeLines.h"
#include "formats/EscapedName.h"
#include "tests/tree/RandomTrees.h"
#include "tests/tree/compare/PathSizes.h"
#include "tree/NameOrder.h"
#include "tree/read/DirectoryRead.h"
#include "tree/read/MemoryListing.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <tuple>

namespace {

// A failed ASSERT leaves only this helper, not the test that called it. The caller then goes on
// with whatever the tree holds.
void ReadInto(TOutlineTree& tree, const TMemoryDirectory& top) {
    TDirectoryRead read(tree);
    TMemoryListing listing(top);
    ASSERT_EQ(read.ReadListings(listing, "top", 4096), 0);
}

// The lines of the comparison of two reads; the newer comes as its saved
// read's lines, or straight from its tree.
std::string Lines(const TMemoryDirectory& before, const TMemoryDirectory& after, TSizeMode mode,
                  std::int64_t least, bool asLines = false,
                  const std::string& topPath = "/srv/top") {
    TOutlineTree then;
    TOutlineTree now;
    ReadInto(then, before);
    ReadInto(now, after);
    // Shown largest first, as the window may.
    now.OrderChildren(TChildOrder::Size, smFileSize);
    // The older tree and the size mode are fixed here. The newer read has to be fed in completely
    // before WriteLines is called.
    TChangeTree changes(then, mode);
    if (asLines) {
        std::string saved;
        WriteScanLines(*now.TopNode(), "/elsewhere", true, [&](std::string_view piece) {
            saved += piece;
            return true;
        });
        // The reader passes what it parses on to changes, and Finish tells it that no more text
        // follows.
        TScanLineReader reader(changes);
        reader.Take(saved);
        reader.Finish();
        EXPECT_EQ(changes.NewerTopPath(), "/elsewhere");
    } else {
        StreamTree(*now.TopNode(), "/elsewhere", changes);
    }
    std::string text;
    // The newer read was named "/elsewhere", so paths under topPath in the result show that
    // WriteLines takes the top's name from its argument and not from either read.
    EXPECT_TRUE(changes.WriteLines(topPath, least, [&](std::string_view piece) {
        text += piece;
        return true;
    }));
    return text;
}

// One line taken apart again.
struct TParsedLine {
    std::int64_t Change = 0;
    TExpectedChange Sizes;
    std::vector<std::string> Path;
};

// A "-" means the folder is missing on that side. It yields 0 with there set to false, so the
// change is still the newer size minus the older: "-" and "300" give +300.
std::int64_t SizeField(const std::string& field, bool& there) {
    there = field != "-";
    return there ? std::stoll(field) : 0;
}

// Splitting at tabs is enough because a tab inside a name is written as \x09 and cannot add a
// field.
TParsedLine Parsed(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');)
        fields.push_back(field);
    EXPECT_EQ(fields.size(), 4u) << line;
    TParsedLine parsed;
    // EXPECT_EQ does not stop the function, so this return keeps the indexing below within the
    // vector.
    if (fields.size() != 4)
        return parsed;
    EXPECT_TRUE(fields[0] == "0" || fields[0][0] == '+' || fields[0][0] == '-') << line;
    parsed.Change = std::stoll(fields[0]);
    parsed.Sizes.ThenSize = SizeField(fields[1], parsed.Sizes.Then);
    parsed.Sizes.NowSize = SizeField(fields[2], parsed.Sizes.Now);
    const std::optional<std::string> path = UnescapedName(fields[3]);
    EXPECT_TRUE(path && path->starts_with("/srv/top")) << line;
    // "/srv/top" is 8 characters long. "/srv/top/a/b" leaves "/a/b", whose empty first piece is
    // skipped to give {a, b}; the top folder itself gives an empty path.
    std::stringstream names(path.value_or("").substr(8));
    for (std::string name; std::getline(names, name, '/');) {
        if (!name.empty())
            parsed.Path.push_back(name);
    }
    return parsed;
}

// The key the lines go by: larger changes first, a growth before a shrink,
// then the paths' order.
auto OrderKey(const TParsedLine& line) {
    // Both parts are negated so that an ascending comparison puts large changes first. +300 gives
    // (-300, -300), -300 gives (-300, 300) and +200 gives (-200, -200), so they sort in just that
    // order.
    const std::int64_t magnitude = line.Change < 0 ? -line.Change : line.Change;
    return std::make_tuple(-magnitude, -line.Change);
}

// Compares name by name rather than as one string, so a folder comes before everything below it.
bool PathBefore(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), NameLess);
}

TEST(ChangeLines, EveryChangedFolderOnceLargestChangeFirstAgainstTheTwoTrees) {
    // Odd seeds send the newer read through its saved text and even seeds send it straight from
    // the tree, so both ways in meet the same expectations.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const TMemoryDirectory before = RandomDirectory(random, "", 4, 4);
        TMemoryDirectory after = before;
        ChangeAtRandom(random, after);
        TOutlineTree then;
        ReadInto(then, before);
        TOutlineTree now;
        ReadInto(now, after);
        for (const TSizeMode mode : {smAllocatedSize, smFileSize}) {
            for (const std::int64_t least : {0, 1, 40000}) {
                SCOPED_TRACE("mode " + std::to_string(mode) + ", least " + std::to_string(least));
                auto expected = ExpectedChanges(PathSizesOf(then), PathSizesOf(now), mode);
                // A folder present on both sides with no change is dropped even at least 0. One
                // that is new or gone with size 0 stays at 0 and drops out at 1. The limit goes by
                // magnitude, so a shrink of 50000 passes 40000.
                std::erase_if(expected, [least](const auto& entry) {
                    const TExpectedChange& c = entry.second;
                    const std::int64_t change = c.NowSize - c.ThenSize;
                    return (c.Then && c.Now && change == 0) ||
                           (change < 0 ? -change : change) < least;
                });
                std::stringstream text(Lines(before, after, mode, least, seed % 2 == 1));
                std::size_t count = 0;
                std::optional<TParsedLine> previous;
                for (std::string line; std::getline(text, line, '\n');) {
                    // Lines end in CR LF and getline removes only the LF, so the CR is checked and
                    // then taken off before the line is parsed.
                    ASSERT_TRUE(line.ends_with('\r'));
                    line.pop_back();
                    const TParsedLine parsed = Parsed(line);
                    ++count;
                    ASSERT_TRUE(expected.contains(parsed.Path)) << line;
                    EXPECT_EQ(parsed.Sizes, expected.at(parsed.Path)) << line;
                    EXPECT_EQ(parsed.Change, parsed.Sizes.NowSize - parsed.Sizes.ThenSize) << line;
                    if (previous) {
                        const auto before = OrderKey(*previous);
                        const auto after = OrderKey(parsed);
                        // The order is strict: a folder written twice in a row would compare equal
                        // and fail. Together with the lookup above and the count below, this shows
                        // that each expected folder has exactly one line.
                        EXPECT_TRUE(before < after ||
                                    (before == after && PathBefore(previous->Path, parsed.Path)))
                            << line;
                    }
                    previous = parsed;
                }
                EXPECT_EQ(count, expected.size());
            }
        }
    }
}

TEST(ChangeLines, NewAndGoneFoldersStandWithoutTheSizeTheyNeverHad) {
    const TMemoryDirectory before{
        .Name = "",
        .FileSizes = {10},
        .Subdirectories = {{.Name = "grown", .FileSizes = {100}},
                           {.Name = "gone", .FileSizes = {300}, .Subdirectories = {{.Name = "x"}}},
                           {.Name = "same", .FileSizes = {7}}}};
    // The top goes from 10+100+300+7 = 417 bytes to 10+300+300+7 = 617, hence its +200. It holds
    // four files before and five after, which in allocated size is 16384 and 20480.
    const TMemoryDirectory after{.Name = "",
                                 .FileSizes = {10},
                                 .Subdirectories = {{.Name = "grown", .FileSizes = {100, 200}},
                                                    {.Name = "new\ttab", .FileSizes = {300}},
                                                    {.Name = "empty"},
                                                    {.Name = "same", .FileSizes = {7}}}};
    // The two changes of 300 show a growth before a shrink, and the two of +200 fall back to path
    // order. With "/" as the top path, children are joined without a second slash. The folder
    // "same" has no line because nothing in it changed.
    EXPECT_EQ(Lines(before, after, smFileSize, 0, true, "/"), "+300\t-\t300\t/new\\x09tab\r\n"
                                                              "-300\t300\t-\t/gone\r\n"
                                                              "+200\t417\t617\t/\r\n"
                                                              "+200\t100\t300\t/grown\r\n"
                                                              "0\t-\t0\t/empty\r\n"
                                                              "0\t0\t-\t/gone/x\r\n");
    // A least of 201 drops both +200 lines but keeps the -300 one.
    EXPECT_EQ(Lines(before, after, smFileSize, 201, false, "/"), "+300\t-\t300\t/new\\x09tab\r\n"
                                                                 "-300\t300\t-\t/gone\r\n");
    // In allocated size each of these files takes one unit.
    EXPECT_EQ(Lines(before, after, smAllocatedSize, 1, true),
              "+4096\t16384\t20480\t/srv/top\r\n"
              "+4096\t4096\t8192\t/srv/top/grown\r\n"
              "+4096\t-\t4096\t/srv/top/new\\x09tab\r\n"
              "-4096\t4096\t-\t/srv/top/gone\r\n");
}

} // namespace
