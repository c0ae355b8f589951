/*
 * Checks that ordering rows by size follows the size mode, carries over to the next run and
 * reaches saved files. Each test starts the whole program on a scratch drive, reads it and
 * compares the row names joined into one string, such as "bca". XDG_CONFIG_HOME points into the
 * scratch folder while a test runs, so that stored options stay out of the user's own
 * configuration. The order of the fixture's members sees to it that this is set before a program
 * starts.
 */
#include "support/ScratchDirectory.h"
#include "tests/window/MainFixture.h"
#include "window/ViewOptions.h"

#include <QAction>
#include <QFile>
#include <cstdlib>
#include <fstream>

namespace {

// The user's configuration folder in the scratch folder while it lives.
struct ScratchConfig {
    explicit ScratchConfig(const std::string& folder) {
        // getenv gives null for an unset variable, which leaves Before empty. A variable set to
        // empty text is kept, so the destructor can tell the two apart.
        if (const char* before = std::getenv("XDG_CONFIG_HOME"))
            Before = before;
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder));
    }
    ~ScratchConfig() {
        if (Before)
            qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(*Before));
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    std::optional<std::string> Before;
};

// Drive d: a (100 bytes), b (one file of 9000) and c (four of 1000): by file
// size b, c, a; by allocated size (units of 4096) c, b, a.
struct OrderFixture : testing::Test {
    OrderFixture() {
        Scratch.WriteFile("d/a/f", std::string(100, 'a'));
        Scratch.WriteFile("d/b/f", std::string(9000, 'b'));
        for (const char* name : {"d/c/1", "d/c/2", "d/c/3", "d/c/4"})
            Scratch.WriteFile(name, std::string(1000, 'c'));
        Scratch.MakeDirectory("config");
    }
    std::unique_ptr<ShownProgram> Start(const TCommandLine& commandLine = {}) {
        auto program = std::make_unique<ShownProgram>(
            DriveTable({FixedDrive('c', "/"), FixedDrive('d', Scratch / "d")}), commandLine);
        program->Main().ReadFolder(QString::fromStdString(Scratch / "d"));
        ShownProgram::Settle();
        return program;
    }
    static std::string Rows(TDiskspanMain& main) {
        std::string rows;
        TRootline& view = *main.Rootline1;
        // Row 0, the drive itself, is left out. Rows count from 0 but VisibleNode from 1, hence
        // row + 1.
        for (std::int32_t row = 1; row < view.RowCount(); ++row)
            rows += std::string(view.RootNode()->VisibleNode(row + 1)->Name());
        return rows;
    }
    static void SelectRow(TDiskspanMain& main, const std::string& name) {
        TRootline& view = *main.Rootline1;
        for (std::int32_t row = 0; row < view.RowCount(); ++row) {
            if (view.RootNode()->VisibleNode(row + 1)->Name() == name)
                view.SetRow(row);
        }
    }
    ScratchDirectory Scratch;
    // Takes its path from Scratch, so it must be declared after it. It is also destroyed first,
    // which puts the variable back before the scratch folder goes.
    ScratchConfig Config{Scratch / "config"};
};

TEST_F(OrderFixture, TheMenuOrdersBySizeInTheSizeModeKeepsTheSelectionAndIsKept) {
    auto program = Start();
    TDiskspanMain& main = program->Main();
    EXPECT_FALSE(main.OrderBySize1->isChecked());
    EXPECT_EQ(Rows(main), "abc");
    SelectRow(main, "a");
    main.OrderBySize1->trigger();
    EXPECT_TRUE(main.OrderBySize1->isChecked());
    EXPECT_EQ(Rows(main), "bca");
    EXPECT_EQ(main.Rootline1->SelectedRowNode()->Name(), "a");
    // The rows are now d:, b, c, a. The selection follows the node and not its old row number,
    // which was 1.
    EXPECT_EQ(main.Rootline1->Row(), 3);
    EXPECT_TRUE(LoadViewOptions().OrderBySize);

    main.SelectSizeMode(smAllocatedSize);
    // c's four files fill 4 units, 16,384 bytes, against 12,288 for b and 4,096 for a.
    EXPECT_EQ(Rows(main), "cba");
    EXPECT_EQ(main.Rootline1->SelectedRowNode()->Name(), "a");

    // A saved read has the lines in the order shown.
    const std::string saved = Scratch / "saved.txt";
    main.SaveRead(QString::fromStdString(saved));
    std::ifstream file(saved);
    std::string line;
    std::string names;
    while (std::getline(file, line)) {
        // The folders under d start with exactly one tab, so the character after it is their
        // one-letter name. The top line has no tab in front and is skipped.
        if (line.rfind("\t", 0) == 0)
            names += line.substr(1, 1);
    }
    EXPECT_EQ(names, "cba");

    main.OrderBySize1->trigger();
    EXPECT_EQ(Rows(main), "abc");
    EXPECT_FALSE(LoadViewOptions().OrderBySize);
    EXPECT_TRUE(program->Messages.empty());
}

TEST_F(OrderFixture, TheNextRunStartsInTheKeptOrderUnlessTheCommandLineSaysOtherwise) {
    SaveViewOptions({true});
    const struct {
        std::optional<bool> CommandLine;
        const char* Rows;
    } cases[] = {{std::nullopt, "bca"}, {false, "abc"}, {true, "bca"}};
    for (const auto& test : cases) {
        TCommandLine commandLine;
        // An empty optional leaves the choice to the stored option; false and true override it.
        commandLine.OrderBySize = test.CommandLine;
        auto program = Start(commandLine);
        EXPECT_EQ(Rows(program->Main()), test.Rows);
        EXPECT_EQ(program->Main().OrderBySize1->isChecked(), std::string(test.Rows) == "bca");
    }
    // A choice of the command line is not kept.
    EXPECT_TRUE(LoadViewOptions().OrderBySize);
}

} // namespace
