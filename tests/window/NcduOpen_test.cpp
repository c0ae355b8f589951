/*
 * Opens ncdu exports through the main window and checks the tree, title, labels and drive button
 * that result. Each test starts from a window already showing a read of d, so a successful open
 * must replace that state and a failed one must leave it intact. The exports are written into the
 * fixture's scratch folder, plain or gzipped, and nodes are fetched again through TopNode() after
 * an open.
 */
#include "formats/NcduExport.h"
#include "formats/NcduMerge.h"
#include "platform/EInOutError.h"
#include "platform/ui/Application.h"
#include "tests/window/FolderFixture.h"
#include "window/LiveTotals.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <zlib.h>

namespace {

// An export of a server's /srv/data read by ncdu, with a folder it could not read.
const std::string kExport = R"([1,2,{"progname":"ncdu","progver":"1.18","timestamp":1},
[{"name":"/srv/data","asize":4096,"dsize":4096,"dev":2049},
{"name":"log","asize":1000,"dsize":4096},
[{"name":"web","asize":4096,"dsize":4096},{"name":"index.html","asize":300,"dsize":4096}],
[{"name":"locked","read_error":true}]]]
)";

struct NcduOpenFixture : FolderFixture {
    NcduOpenFixture() { Read("d"); }
    // When the open throws, Settle() is skipped and the exception reaches the test, which relies
    // on this for its failure cases.
    void Open(const std::string& path) {
        Main.OpenSavedRead(QString::fromStdString(path));
        ShownProgram::Settle();
    }
    // The path is returned only after gzclose, which flushes the remaining compressed data; before
    // that the file could be incomplete.
    std::string Gzipped(const std::string& name, const std::string& text) {
        const std::string path = Scratch / name;
        gzFile file = gzopen(path.c_str(), "wb");
        gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
        gzclose(file);
        return path;
    }
};

TEST_F(NcduOpenFixture, AnExportOpensAsASavedReadWhateverItsName) {
    EXPECT_TRUE(Main.LiveTotals().Live());
    // Gzipped content under a .txt name: neither the compression nor the format can be told from
    // the extension.
    Open(Gzipped("server.txt", kExport));
    // Nothing on this disk is what an export shows.
    EXPECT_FALSE(Main.LiveTotals().Live());
    EXPECT_EQ(Main.LiveLabel->text(), "Saved read: not live");
    const TOutlineNode& top = *TopNode();
    EXPECT_EQ(top.Name(), "data");
    // Only the files count: 1000 for log plus 300 for index.html. The folders' own 4096 is left
    // out, so the allocated size is 2 * 4096 = 8192.
    EXPECT_EQ(top.TotalSize[smFileSize], 1300);
    EXPECT_EQ(top.TotalSize[smAllocatedSize], 8192);
    // Only folders are child nodes, so log adds to the size but not to this count. The assertion
    // stops the test before ChildAt could go out of range.
    ASSERT_EQ(top.ChildCount(), 2);
    EXPECT_EQ(top.ChildAt(0)->Name(), "locked");
    EXPECT_TRUE(top.ChildAt(0)->Unreadable);
    EXPECT_EQ(top.ChildAt(1)->TotalSize[smFileSize], 300);
    EXPECT_EQ(Main.windowTitle().toStdString(), "Rootline - server.txt: /srv/data");
    EXPECT_EQ(Main.StatBar->text(), "ncdu export: server.txt");
    ASSERT_NE(Main.UnreadableLabel, nullptr);
    EXPECT_EQ(Main.UnreadableLabel->text(), "1 folder could not be read");
    EXPECT_EQ(Main.ShownRead().Kind, TShownRead::SavedFile);
    EXPECT_EQ(Main.ShownRead().TopPath, "/srv/data");
    EXPECT_FALSE(Program.Button('d').Border());
}

TEST_F(NcduOpenFixture, ADamagedExportOrACancelLeavesTheShownTree) {
    const QString caption = Main.windowTitle();
    std::string damaged = kExport;
    damaged.replace(damaged.find("\"web\""), 5, "\"we\"b\"");
    const std::string damagedFile = Scratch.WriteFile("damaged.json", damaged);
    try {
        Open(damagedFile);
        ADD_FAILURE() << "taken";
    } catch (const ENcduExportError& error) {
        EXPECT_EQ(error.Line, 4);
        EXPECT_THAT(
            error.what(),
            testing::StartsWith("The ncdu export damaged.json cannot be "
                                "opened: byte 172 (line 4): expected ',' or '}' in an object"));
    }

    // Big enough to be read in several pieces, the dialog's Cancel between them.
    std::string big = R"([1,2,{},[{"name":"/big"})";
    while (big.size() < (4 << 20))
        big += R"(,[{"name":"folder"},{"name":"file","asize":1}])";
    const std::string bigFile = Scratch.WriteFile("big.json", big + "]]");
    // Queued before Open, the click can run only once the read lets Qt process events, so it lands
    // while the open is in progress.
    QTimer::singleShot(
        0, [&] { Program.BuildingDlg().findChild<QPushButton*>("CancelBtn")->click(); });
    EXPECT_THROW(Open(bigFile), EAbort);
    EXPECT_FALSE(Program.BuildingDlg().isVisible());

    const std::string fifo = Scratch / "fifo";
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so
    // the open has to fail rather than wait.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(Open(fifo), EInOutError);

    // Checked after all three failures, so a change left behind by any of them shows up here.
    EXPECT_EQ(TopNode()->Name(), "d:");
    EXPECT_EQ(Main.windowTitle(), caption);
    EXPECT_EQ(Main.ShownRead().Kind, TShownRead::Folder);
    EXPECT_TRUE(Program.Button('d').Border());
}

TEST_F(NcduOpenFixture, SeveralExportsOpenAsOneTreeUnlessTheyOverlap) {
    const std::string www = Gzipped("www.json.gz", R"([1,2,{},[{"name":"/srv/www"},
{"name":"index","asize":100}]])");
    const std::string db = Scratch.WriteFile("db.json", R"([1,2,{},[{"name":"/srv/db"},
{"name":"table","asize":50}]])");
    const std::string all = Scratch.WriteFile("all.json", R"([1,2,{},[{"name":"/srv"}]])");
    const QString caption = Main.windowTitle();
    // /srv already contains /srv/www, so the two cannot be merged.
    EXPECT_THROW(Main.OpenNcduExports({QString::fromStdString(www), QString::fromStdString(all)}),
                 EMergeError);
    EXPECT_EQ(Main.windowTitle(), caption);
    EXPECT_EQ(TopNode()->Name(), "d:");

    Main.OpenNcduExports({QString::fromStdString(www), QString::fromStdString(db)});
    ShownProgram::Settle();
    const TOutlineNode& top = *TopNode();
    // The merged top is the parent both exports share, /srv, and its size is 100 + 50.
    EXPECT_EQ(top.Name(), "srv");
    EXPECT_EQ(top.TotalSize[smFileSize], 150);
    ASSERT_EQ(top.ChildCount(), 2);
    // db comes first in the tree although www was passed first; the status text and title keep the
    // order passed.
    EXPECT_EQ(top.ChildAt(0)->Name(), "db");
    EXPECT_EQ(top.ChildAt(1)->TotalSize[smFileSize], 100);
    EXPECT_EQ(Main.StatBar->text(), "ncdu exports: www.json.gz, db.json");
    EXPECT_EQ(Main.windowTitle().toStdString(), "Rootline - www.json.gz, db.json: /srv");
}

} // namespace
