/*
 * Checks reading an ncdu JSON export into a flat, pre-order list of folders with summed sizes, and
 * everything around that step. Most tests feed text through a memory stream to ReadNcduExport and
 * compare the folders, or the place and wording of the error. Others move the folders into an
 * outline tree, cancel a read through its progress callback, or open real files through
 * TInputFile, which unpacks gzip and zstd.
 */
#include "formats/NcduExport.h"
#include "platform/EInOutError.h"
#include "platform/InputFile.h"
#include "support/ScratchDirectory.h"
#include "tree/SizeMode.h"

#include <fstream>
#include <gmock/gmock.h>
#include <iterator>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

namespace {

// A progress callback that never cancels.
const auto kAlways = [](const TReadProgress&) { return true; };

// Turns a refused export into a test failure and hands back an empty one, so the caller's
// comparison fails too instead of the exception ending the test.
TNcduExport Read(const std::string& text) {
    TMemoryStream stream(text);
    try {
        std::optional<TNcduExport> exported = ReadNcduExport(stream, kAlways);
        EXPECT_TRUE(exported.has_value());
        return exported.value_or(TNcduExport{});
    } catch (const ENcduExportError& error) {
        ADD_FAILURE() << error.what();
        return {};
    }
}

// Each folder as "depth name file-size allocated-size files", "!" marking
// an unreadable one, in pre-order.
std::vector<std::string> Folders(const TNcduExport& exported) {
    // End is the index just past a folder's last descendant. Dropping the ends at or below i
    // leaves only the folders that contain folder i, so their count is its depth. With "/" ending
    // at 3, d at 2 and m at 3, index 2 drops d's end, keeps the 3 of "/" and puts m at depth 1.
    std::vector<std::string> lines;
    std::vector<std::uint32_t> ends;
    for (std::uint32_t i = 0; i < exported.Folders.size(); ++i) {
        while (!ends.empty() && ends.back() <= i)
            ends.pop_back();
        const TExportFolder& folder = exported.Folders[i];
        lines.push_back(std::to_string(ends.size()) + " " + folder.Name + " " +
                        std::to_string(folder.Total[smFileSize]) + " " +
                        std::to_string(folder.Total[smAllocatedSize]) + " " +
                        std::to_string(folder.FileCount) + (folder.Unreadable ? " !" : ""));
        ends.push_back(folder.End);
    }
    return lines;
}

// Wraps the array of one top directory in the outer array: major version 1, the minor version, the
// metadata object and then the directory.
std::string Export(const std::string& directory, int minor = 2,
                   const std::string& metadata = R"({"progname":"ncdu","progver":"1.18"})") {
    return "[1," + std::to_string(minor) + "," + metadata + ",\n" + directory + "]\n";
}

TEST(NcduExport, FoldersSumTheirFilesAsARead) {
    struct Case {
        const char* what;
        std::string text;
        // Sizes include everything below a folder, but the file count covers only the files
        // directly in it: /srv counts f and sparse, while g counts in sub.
        std::vector<std::string> folders;
    };
    // In the hard link case a and b share device 1 and inode 7, so 4096 is counted once and d gets
    // 0; d gives no device and takes its parent's. c has the same inode on device 2 and e is no
    // link, so each adds 4096, making 12288. File sizes are summed for every name: 4 times 5 is
    // 20. In the gdu case the first name is unmarked and already counted, so the marked ones add
    // nothing. In the case of huge sizes the sum stays at 2^63-1 instead of wrapping.
    const std::vector<Case> cases = {
        {"directories' own sizes are left out, files summed, subfolders rolled up",
         Export(R"([{"name":"/srv","asize":4096,"dsize":4096,"dev":5},
{"name":"f","asize":10,"dsize":4096},
[{"name":"sub","asize":4096,"dsize":4096},{"name":"g","asize":3}],
{"name":"sparse","asize":1048576}])"),
         {"0 /srv 1048589 4096 2", "1 sub 3 0 1"}},
        {"a hard link occupies its allocated size once per device and inode",
         Export(R"([{"name":"/","dev":1},
{"name":"a","asize":5,"dsize":4096,"ino":7,"hlnkc":true,"nlink":3},
[{"name":"d"},{"name":"b","asize":5,"dsize":4096,"ino":7,"hlnkc":true,"nlink":3}],
[{"name":"m","dev":2},{"name":"c","asize":5,"dsize":4096,"ino":7,"hlnkc":true,"nlink":3}],
{"name":"e","asize":5,"dsize":4096,"ino":7,"nlink":1}])"),
         {"0 / 20 12288 2", "1 d 5 0 1", "1 m 5 4096 1"}},
        {"minor version 1 marks links without nlink",
         Export(R"([{"name":"/x"},{"name":"a","asize":1,"dsize":512,"ino":9,"hlnkc":true},
{"name":"b","asize":1,"dsize":512,"ino":9,"hlnkc":true}])",
                1),
         {"0 /x 2 512 2"}},
        {"gdu marks only the later names of a link: its first one counted",
         Export(R"([{"name":"/g"},{"name":"first","asize":5,"dsize":4096},
{"name":"second","asize":5,"dsize":4096,"ino":3,"hlnkc":true},
{"name":"third","asize":5,"dsize":4096,"ino":3,"hlnkc":true}])",
                2, R"({"progname":"gdu","progver":"5.22.0"})"),
         {"0 /g 15 4096 3"}},
        {"unreadable folders marked; excluded folders and files left out",
         Export(R"([{"name":"/t","read_error":false},
[{"name":"shut","read_error":true}],
[{"name":"mnt","dev":44,"excluded":"othfs"},{"name":"inside","asize":99}],
{"name":"proc","excluded":"kernfs"},
{"name":"skip.o","asize":7,"excluded":"pattern"},
{"name":"sym","asize":2,"notreg":true}])"),
         {"0 /t 2 0 1", "1 shut 0 0 0 !"}},
        {"escapes and raw bytes make the names; unknown fields are passed over",
         Export(
             "[{\"name\":\"/r\",\"uid\":0,\"mode\":16877,\"mtime\":1.5,\"x\":{\"y\":[1,[null]]}},"
             "[{\"name\":\"t\\tq\\\"b\\\\s\\u0001\\u00e9\\ud83d\\ude00\"}],"
             "[{\"name\":\"\xff\xfe raw \x7f\"}],"
             "[{\"name\":\"\\u000a\"}]]",
             0, R"({"extra":[{"deep":"yes"}]})"),
         {"0 /r 0 0 0", "1 t\tq\"b\\s\x01\xc3\xa9\xf0\x9f\x98\x80 0 0 0",
          "1 \xff\xfe raw \x7f 0 0 0", "1 \n 0 0 0"}},
        {"a size beyond 64 bits stays at the largest size",
         Export(R"([{"name":"/h"},{"name":"a","asize":99999999999999999999999,"dsize":1},
{"name":"b","asize":9223372036854775807}])"),
         {"0 /h 9223372036854775807 1 2"}},
        {"white space anywhere between tokens",
         " [ 1 , 2 , { } ,\r\n\t[ { \"name\" : \"/w\" } , { \"name\" : \"f\" , \"asize\" : 0 } ] ] "
         "\n",
         {"0 /w 0 0 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Folders(Read(c.text)), c.folders);
    }
}

TEST(NcduExport, DamagedExportsAreRefusedWhereTheyGoWrong) {
    struct Case {
        std::string text;
        // Offsets count bytes from 0 and lines from 1. Most faults are reported just past the
        // offending token: top is 21 bytes long, and the -1 of the negative size ends at byte 44.
        // A missing or impossible name is reported only once its object has closed.
        std::int64_t offset;
        std::int64_t line;
        const char* problem;
    };
    const std::string top = R"([1,2,{},[{"name":"/"})";
    // 18446744073709551616 is 2^64, the first inode number that does not fit. The last case opens
    // 100 arrays inside the metadata and is refused after the 65th, so even skipped values have a
    // depth limit.
    const std::vector<Case> cases = {
        {"", 0, 1, "does not start with '['"},
        {"[2,0,{},[{\"name\":\"/\"}]]", 2, 1, "major version 1"},
        {"[1,10001,{},[{\"name\":\"/\"}]]", 8, 1, "minor version"},
        {"[1,2,{},{\"name\":\"/\"}]", 8, 1, "top directory is no array"},
        {top + ",\n{\"asize\":1}]]", 34, 2, "without a name"},
        {top + ",\n{\"name\":\"a/b\"}]]", 37, 2, "no file can have"},
        {top + ",\n[{\"name\":\"..\"}]]", 37, 2, "no file can have"},
        {top + ",{\"name\":\"f\",\"asize\":-1}]]", 44, 1, "whole number of bytes"},
        {top + ",{\"name\":\"f\",\"dsize\":1.5}]]", 45, 1, "whole number of bytes"},
        {top + ",{\"name\":\"f\",\"ino\":18446744073709551616}]]", 60, 1, "below 2^64"},
        {top + ",{\"name\":\"a\nb\"}]]", 32, 1, "control character"},
        {top + ",{\"name\":\"\\q\"}]]", 33, 1, "unknown escape"},
        {top + ",{\"name\":\"\\udc00\"}]]", 37, 1, "lone low surrogate"},
        {top + ",{\"name\":\"f\",\"hlnkc\":1}]]", 42, 1, "true or false"},
        {top + ",7]]", 23, 1, "a directory '[' or a file '{'"},
        {top + "]", 22, 1, "expected ']' after the top"},
        {top + "]]]", 23, 1, "more after the end"},
        {top + ",[{\"name\":\"a\"}", 35, 1, "',' or ']' in a directory"},
        {top + ",{\"name\":\"unended", 38, 1, "ends inside a string"},
        {"[1,2,{\"a\":" + std::string(100, '[') + std::string(100, ']') + "}," +
             R"([{"name":"/"}]])",
         75, 1, "nested too deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TMemoryStream stream(c.text);
        try {
            ReadNcduExport(stream, kAlways);
            ADD_FAILURE() << "taken";
        } catch (const ENcduExportError& error) {
            EXPECT_EQ(error.Offset, c.offset);
            EXPECT_EQ(error.Line, c.line);
            // Only a part of the message is compared, so its wording can change around that part.
            EXPECT_THAT(error.Problem, testing::HasSubstr(c.problem));
        }
    }
}

// Builds a chain of depth folders in which each one but the top holds a file of 1 byte. Only the
// deepest is marked unreadable.
std::string Nested(std::size_t depth) {
    std::string text = R"([1,2,{},[{"name":"/"})";
    for (std::size_t i = 1; i < depth; ++i)
        text += R"(,[{"name":"d","read_error":)" + std::string(i + 1 == depth ? "true" : "false") +
                R"(},{"name":"f","asize":1})";
    return text + std::string(depth, ']') + "]";
}

TEST(NcduExport, FoldersBelowTheDeepestLevelCountIntoIt) {
    const TNcduExport exported = Read(Nested(300));
    // Levels 0 to 255 get folders of their own. The assertion also protects the back() and front()
    // calls below from an empty list.
    ASSERT_EQ(exported.Folders.size(), 256u);
    const TExportFolder& deepest = exported.Folders.back();
    // Levels 255 to 299 end up in the last folder, 45 files of 1 byte each. The read error from
    // level 299 reaches it as well, and the top still sums all 299 files.
    EXPECT_EQ(deepest.Total[smFileSize], 300 - 255);
    EXPECT_EQ(deepest.FileCount, 300u - 255u);
    EXPECT_TRUE(deepest.Unreadable);
    EXPECT_EQ(exported.Folders.front().Total[smFileSize], 299);

    // Folding has its own limit: a chain of 70000 folders is refused instead of being folded.
    TMemoryStream deep(Nested(70000));
    EXPECT_THROW(ReadNcduExport(deep, kAlways), ENcduExportError);
}

TEST(NcduExport, ProgressComesWhileReadingAndACancelStopsIt) {
    std::string text = R"([1,2,{},[{"name":"/p"})";
    for (int i = 0; i < 20000; ++i)
        text += R"(,[{"name":"d)" + std::to_string(i) + R"("},{"name":"f","asize":2}])";
    text += "]]";
    std::vector<TReadProgress> seen;
    TMemoryStream stream(text);
    ASSERT_TRUE(ReadNcduExport(stream, [&](const TReadProgress& progress) {
        seen.push_back(progress);
        return true;
    }));
    // At least three reports are needed so that the second one comes from the middle of the read:
    // some folders seen, not yet all files. The last one carries the final totals, 20000 files of
    // 2 bytes.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_GT(seen[1].Directories, 0);
    EXPECT_LT(seen[1].Files, 20000);
    EXPECT_EQ(seen.back().Files, 20000);
    EXPECT_EQ(seen.back().Bytes, 40000);

    TMemoryStream again(text);
    int calls = 0;
    // The first report returns true and the second false. A cancelled read gives an empty optional
    // rather than an exception or a partial result.
    EXPECT_FALSE(ReadNcduExport(again, [&](const TReadProgress&) { return ++calls < 2; }));
}

TEST(NcduExport, FoldersEnterTheTreeInNameOrder) {
    const TNcduExport exported = Read(Export(R"([{"name":"/o"},
[{"name":"b"},[{"name":"z","read_error":true}],[{"name":"Y"},{"name":"f","asize":4}]],
[{"name":"a"}]])"));
    TOutlineTree tree;
    TOutlineNode* top = tree.NodeAt(tree.AddChildAt(0, "o"));
    std::vector<std::string> unreadable;
    // The export lists b before a and z before Y, so the order checked below comes from the
    // insertion and not from the input. The callback runs for each unreadable folder, here only z.
    AddExportFolders(tree, *top, exported,
                     [&](TOutlineNode& node) { unreadable.emplace_back(node.Name()); });
    ASSERT_EQ(top->ChildCount(), 2);
    EXPECT_EQ(top->ChildAt(0)->Name(), "a");
    const TOutlineNode& b = *top->ChildAt(1);
    ASSERT_EQ(b.ChildCount(), 2);
    EXPECT_EQ(b.ChildAt(0)->Name(), "Y");
    EXPECT_EQ(b.ChildAt(1)->Name(), "z");
    EXPECT_EQ(b.TotalSize[smFileSize], 4);
    EXPECT_EQ(top->TotalSize[smFileSize], 4);
    EXPECT_EQ(b.ChildAt(0)->FileCount, 1u);
    EXPECT_TRUE(b.ChildAt(1)->Unreadable);
    EXPECT_EQ(unreadable, std::vector<std::string>{"z"});
}

// Gzip, in two members, and zstd, made by the libraries the reader uses.
std::string Gzipped(const std::string& text, const std::string& path) {
    gzFile file = gzopen(path.c_str(), "wb");
    const std::size_t half = text.size() / 2;
    gzwrite(file, text.data(), static_cast<unsigned>(half));
    gzclose(file);
    // Opening with "ab" starts a second gzip member after the first. A reader that stopped at the
    // end of the first member would return only half of the text.
    file = gzopen(path.c_str(), "ab");
    gzwrite(file, text.data() + half, static_cast<unsigned>(text.size() - half));
    gzclose(file);
    return path;
}
std::string Zstded(const std::string& text) {
    // ZSTD_compressBound gives the largest size the packed data can take. ZSTD_compress then
    // returns the size really used, and the buffer is cut to it.
    std::string packed(ZSTD_compressBound(text.size()), '\0');
    packed.resize(ZSTD_compress(packed.data(), packed.size(), text.data(), text.size(), 3));
    return packed;
}

// Reads in pieces of 1000 bytes, less than the test's text, so unpacking has to carry on across
// calls. A read of 0 bytes is the end; errors in the data pass through to the caller.
std::string Unpacked(const std::string& path) {
    TInputFile file(path);
    std::string text;
    char buffer[1000];
    for (std::size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    return text;
}

// The file names mislead on purpose: plain.gz holds plain text and export.json holds gzip data, so
// only the content can tell the packing.
TEST(NcduExport, CompressedFilesAreToldByTheirBytesAndUnpacked) {
    ScratchDirectory scratch;
    std::string text = Export(R"([{"name":"/z"})");
    for (int i = 0; i < 5000; ++i)
        text += " ";
    text += "\n";
    const std::string plain = scratch.WriteFile("plain.gz", text);
    const std::string gzip = Gzipped(text, scratch / "export.json");
    const std::string zstd = scratch.WriteFile("export.txt", Zstded(text));
    EXPECT_EQ(TInputFile(plain).Packing(), TInputFile::TPacking::Plain);
    EXPECT_EQ(TInputFile(gzip).Packing(), TInputFile::TPacking::Gzip);
    EXPECT_EQ(TInputFile(zstd).Packing(), TInputFile::TPacking::Zstd);
    for (const std::string& path : {plain, gzip, zstd})
        EXPECT_EQ(Unpacked(path), text) << path;

    // Cut short or damaged, the data is refused, not taken as it ends.
    const std::string zstdBytes = Zstded(text);
    const std::string gzipBytes = [&] {
        std::ifstream in(gzip, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    std::string flipped = gzipBytes;
    // A gzip header without extra fields takes 10 bytes, so byte 12 lies in the compressed data of
    // the first member.
    flipped[12] = static_cast<char>(flipped[12] ^ 0x55);
    // Cutting 10 bytes off the gzip file removes its 8-byte trailer and the end of the data before
    // it. The last entry is a complete zstd frame followed by bytes that start no new one, which
    // must be refused as well.
    for (const std::string& bad : {gzipBytes.substr(0, gzipBytes.size() - 10), flipped,
                                   zstdBytes.substr(0, zstdBytes.size() - 3), zstdBytes + "junk"}) {
        const std::string path = scratch.WriteFile("bad", bad);
        EXPECT_THROW(Unpacked(path), EStreamError);
    }
}

TEST(NcduExport, OnlyRegularFilesAreOpened) {
    ScratchDirectory scratch;
    const std::string fifo = scratch / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = scratch / "zero";
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    // Opening a fifo to read normally waits for a writer, and /dev/zero never ends, so taking
    // either as input could hang the program. The link shows that the check applies to its target.
    // Each refusal must carry a nonzero error code.
    for (const std::string& path : {fifo, zero, scratch.Path(), scratch / "missing"}) {
        try {
            TInputFile file(path);
            ADD_FAILURE() << path << " opened";
        } catch (const EInOutError& error) {
            EXPECT_NE(error.ErrorCode, 0) << path;
        }
    }
}

// Works on just the beginning of a file, which need not be complete JSON. A '[' alone does not
// decide it, since a line of a saved read can start with a name such as "[x]"; the version number
// 1 has to follow, with white space allowed around the bracket.
TEST(NcduExport, TheStartTellsAnExportFromASavedRead) {
    EXPECT_TRUE(LooksLikeNcduExport("[1,2,{"));
    EXPECT_TRUE(LooksLikeNcduExport(" \n[ 1"));
    EXPECT_FALSE(LooksLikeNcduExport("/home\t12\t4096\r\n"));
    EXPECT_FALSE(LooksLikeNcduExport("[x]\t1\t1\r\n"));
    EXPECT_FALSE(LooksLikeNcduExport(""));
}

} // namespace
