#pragma once

#include "support/ScratchDirectory.h"
#include "tests/window/MainFixture.h"

#include <QAction>
#include <QMenu>
#include <string>
#include <vector>

// Drive d holds a (with x and y), b and a file; x holds deep and a file of
// 3000 bytes.
struct FolderFixture : testing::Test {
    FolderFixture() {
        for (const char* folder : {"d/a/x/deep", "d/a/y", "d/b"})
            Scratch.MakeDirectory(folder);
        Scratch.WriteFile("d/a/x/file", std::string(3000, 'x'));
        Scratch.WriteFile("d/notes", std::string(10, 'n'));
        Main.activateWindow();
        QTest::qWaitForWindowActive(&Main);
    }
    ScratchDirectory Scratch;
    ShownProgram Program{DriveTable({FixedDrive('c', "/"), FixedDrive('d', Scratch / "d")})};
    TDiskspanMain& Main = Program.Main();
    TRootline& View = *Main.Rootline1;

    const TOutlineNode* TopNode() const { return View.Tree().TopNode(); }
    // A read, and the activation that the window takes back from the dialog.
    void Read(const std::string& relative) {
        Main.ReadFolder(QString::fromStdString(Scratch / relative));
        ShownProgram::Settle();
    }
    // Selects the visible row whose directory has this name.
    void SelectRow(const std::string& name) {
        for (std::int32_t row = 0; row < View.RowCount(); ++row) {
            if (View.RootNode()->VisibleNode(row + 1)->Name() == name) {
                View.SetRow(row);
                return;
            }
        }
        ADD_FAILURE() << "no row " << name;
    }
    std::string SelectedName() { return std::string(View.SelectedRowNode()->Name()); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&View, Qt::Key(key), modifiers);
    }
    // The items of the Folder menu that are enabled, in their order.
    std::vector<std::string> Enabled() {
        Main.UpdateFolderCommands();
        std::vector<std::string> enabled;
        for (QAction* item : Main.Folder1->actions()) {
            if (!item->isSeparator() && item->isEnabled())
                enabled.push_back(item->text().toStdString());
        }
        return enabled;
    }
};
