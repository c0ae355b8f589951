/*
 * Checks how ncdu exports of separate folders are joined into one tree. The rules for the common
 * top folder and for overlapping parts are tested on paths alone. The join itself is tested along
 * two routes that start from the same part texts: the parts are read one by one and combined in
 * memory, or written as one merged JSON text that is then read back. Both results are flattened to
 * lists of lines, so that two trees can be compared as a whole.
 */
#include "formats/NcduMerge.h"
#include "tree/SizeMode.h"

#include <gmock/gmock.h>
#include <map>

namespace {

const auto kAlways = [](const TReadProgress&) { return true; };

// Each folder as "depth name file-size allocated-size", in pre-order.
std::vector<std::string> Folders(const TNcduExport& exported) {
    std::vector<std::string> lines;
    // Holds the End of each folder still open, outermost first, so its length is the depth of the
    // folder at hand.
    std::vector<std::uint32_t> ends;
    for (std::uint32_t i = 0; i < exported.Folders.size(); ++i) {
        // End is the index just past a folder's last descendant. In the joined tree below, www and
        // img both end at 3, so data at index 3 closes both and lands at depth 1.
        while (!ends.empty() && ends.back() <= i)
            ends.pop_back();
        const TExportFolder& folder = exported.Folders[i];
        lines.push_back(std::to_string(ends.size()) + " " + folder.Name + " " +
                        std::to_string(folder.Total[smFileSize]) + " " +
                        std::to_string(folder.Total[smAllocatedSize]) +
                        (folder.Unreadable ? " !" : ""));
        ends.push_back(folder.End);
    }
    return lines;
}

TEST(NcduMerge, PartsMeetUnderTheDeepestFolderTheyShareOrAreRefusedWhenTheyOverlap) {
    struct Case {
        std::vector<std::string> tops;
        std::string common;
        std::string refusal;
    };
    // Paths are compared by whole names: /srv/www and /srv/wwwroot share letters but only meet at
    // /srv. A trailing slash does not make a different folder. A refusal names the outer part
    // first, whatever the order given, hence "1 and 0" for /a and /.
    const std::vector<Case> cases = {
        {{"/srv/www", "/srv/db"}, "/srv", ""},
        {{"/srv/www/a", "/srv/db", "/srv/www/b/c"}, "/srv", ""},
        {{"/home", "/srv"}, "/", ""},
        {{"/srv/www"}, "/srv/www", ""},
        {{"/srv/www", "/srv/wwwroot"}, "/srv", ""},
        {{"/srv", "/srv/www"}, "", "The parts 0 and 1 overlap: /srv/www lies inside /srv."},
        {{"/srv/db", "/srv/db/"}, "", "The parts 0 and 1 overlap: /srv/db is read in both."},
        {{"/a", "/"}, "", "The parts 1 and 0 overlap: /a lies inside /."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tops.front());
        std::vector<TMergePart> parts;
        for (std::size_t i = 0; i < c.tops.size(); ++i)
            parts.push_back({std::to_string(i), c.tops[i]});
        try {
            EXPECT_EQ(CommonFolder(parts), c.common);
            // Reached only when CommonFolder did not throw, so a case that expects a refusal fails
            // here if its parts were accepted.
            EXPECT_EQ(c.refusal, "");
        } catch (const EMergeError& error) {
            EXPECT_EQ(error.what(), c.refusal);
        }
    }
}

// index and copy are one file under two names, inode 5 on device 7; the device stands only at the
// top folder of each part. No part describes /srv/data, so the join has to make that folder up.
const std::map<std::string, std::string> kParts = {
    {"www.json", R"([1,2,{"progname":"ncdu"},
[{"name":"/srv/www","asize":4096,"dev":7,"read_error":true},
{"name":"index","asize":10,"dsize":4096,"ino":5,"hlnkc":true,"nlink":2},
[{"name":"img \"x\""},{"name":"a.png","asize":20,"dsize":4096}]]]
)"},
    {"db.json.part", R"([1,1,{},[{"name":"/srv/data/db","dev":7},
{"name":"copy","asize":10,"dsize":4096,"ino":5,"hlnkc":true}]])"},
};

std::vector<TMergePart> Parts() {
    return {{"www.json", "/srv/www"}, {"db.json.part", "/srv/data/db"}};
}

TEST(NcduMerge, PartsJoinIntoOneTreeWithTheirLinksCountedOnce) {
    std::vector<TNcduExport> exports;
    // Shared by both reads, in part order: www meets inode 5 first and keeps its 4096 bytes, db is
    // left with 0. A set for each read would bring /srv to 12288 allocated bytes.
    TExportLinks links;
    for (const TMergePart& part : Parts()) {
        TMemoryStream stream(kParts.at(part.FileName));
        exports.push_back(*ReadNcduExport(stream, kAlways, &links));
    }
    // Only the allocated size is counted once. The 10 bytes of file size count under both names,
    // so /srv has 30 + 10 = 40. The asize of the folder www itself is in no total.
    EXPECT_THAT(Folders(CombineExports(Parts(), std::move(exports))),
                testing::ElementsAre("0 /srv 40 8192", "1 www 30 8192 !", "2 img \"x\" 20 4096",
                                     "1 data 10 0", "2 db 10 0"));
}

TEST(NcduMerge, TheMergedExportHoldsThePartsAsTheirFilesHaveThem) {
    std::string whole;
    ASSERT_TRUE(WriteMergedExport(
        Parts(),
        [](const std::string& file) -> std::unique_ptr<TStream> {
            return std::make_unique<TMemoryStream>(kParts.at(file));
        },
        [&whole](std::string_view text) {
            whole += text;
            return true;
        },
        "9.9", 42));
    EXPECT_THAT(whole, testing::StartsWith(
                           R"([1,2,{"progname":"rootline-scan","progver":"9.9","timestamp":42},)"));
    // The part's top keeps its fields, named by its last name only.
    EXPECT_THAT(whole,
                testing::HasSubstr(R"([{"name":"www","asize":4096,"dev":7,"read_error":true},)"));
    TMemoryStream stream(whole);
    std::vector<TNcduExport> exports;
    TExportLinks links;
    for (const TMergePart& part : Parts()) {
        TMemoryStream partStream(kParts.at(part.FileName));
        exports.push_back(*ReadNcduExport(partStream, kAlways, &links));
    }
    // The merged text is read without a link set: both names of inode 5 now stand in one export,
    // and that single read has to count them once to match the combined parts.
    EXPECT_EQ(Folders(*ReadNcduExport(stream, kAlways)),
              Folders(CombineExports(Parts(), std::move(exports))));

    // One part alone is the same export again.
    std::string single;
    WriteMergedExport(
        {Parts().front()},
        [](const std::string& file) -> std::unique_ptr<TStream> {
            return std::make_unique<TMemoryStream>(kParts.at(file));
        },
        [&single](std::string_view text) {
            single += text;
            return true;
        },
        "9.9", 42);
    TMemoryStream again(single), original(kParts.at("www.json"));
    EXPECT_EQ(Folders(*ReadNcduExport(again, kAlways)),
              Folders(*ReadNcduExport(original, kAlways)));
}

} // namespace
