#include "platform/Drives.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadMountTable(const std::string& name) {
    std::ifstream in(std::string(ROOTLINE_TEST_DATA) + "/mountinfo/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

struct ExpectedDrive {
    char letter;
    int type;
    std::string mountPoint;
};

void ExpectDrives(const DriveTable& table, const std::vector<ExpectedDrive>& expected) {
    ASSERT_EQ(table.Drives().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const DriveInfo& drive = table.Drives()[i];
        EXPECT_EQ(drive.letter, expected[i].letter) << expected[i].mountPoint;
        EXPECT_EQ(drive.type, expected[i].type) << expected[i].mountPoint;
        EXPECT_EQ(drive.mountPoint, expected[i].mountPoint);
    }
}

// The backup disk is a USB disk that says it is removable; nothing else is.
MountChecks FixtureChecks() {
    return MountChecks{[](std::string_view device) { return device == "8:33"; }, nullptr};
}

TEST(DriveTable, DesktopMountTable) {
    DriveTable table = DriveTable::FromMountInfo(ReadMountTable("desktop.txt"), FixtureChecks());
    // Left out: pseudo file systems, snaps, overlay, /run/user, the bind mounts of
    // "/" and of a folder of /home, and the three lines that do not parse.
    ExpectDrives(table, {
                            {'c', kFixedDrive, "/"},
                            {'d', kFixedDrive, "/boot/efi"},
                            {'e', kFixedDrive, "/home"},
                            {'f', kNetworkDrive, "/home/anna/remote"},
                            {'g', kRemovableDrive, "/media/anna/USB STICK"},
                            {'h', kRemovableDrive, "/mnt/backup"},
                            {'i', kFixedDrive, "/mnt/data set\ttab"},
                            {'j', kNetworkDrive, "/mnt/nas"},
                            {'k', kNetworkDrive, "/mnt/office"},
                            {'l', kRemovableDrive, "/run/media/anna/CAMERA"},
                            {'m', kFixedDrive, "/tmp"},
                        });
    const DriveInfo* nas = table.FindLetter('J');
    ASSERT_NE(nas, nullptr);
    EXPECT_EQ(nas->fsType, "nfs4");
    EXPECT_EQ(nas->source, "nas.local:/export/media");
    EXPECT_EQ(table.FindLetter('n'), nullptr);
    EXPECT_EQ(table.FindLetter('a'), nullptr);
}

TEST(DriveTable, ContainerMountTable) {
    MountChecks checks{
        [](std::string_view) { return false; },
        [](const std::string& mountPoint) { return mountPoint.rfind("/etc/", 0) != 0; }};
    DriveTable table = DriveTable::FromMountInfo(ReadMountTable("container.txt"), checks);
    // The overlay root is c all the same; files bound over /etc are no drives; the
    // build folder is a subtree of the workspace that is already listed.
    ExpectDrives(table, {{'c', kFixedDrive, "/"}, {'d', kFixedDrive, "/workspace"}});
}

TEST(DriveTable, NetworkMountPointsAreNeverLookedAt) {
    std::vector<std::string> looked;
    MountChecks checks{[](std::string_view) { return false; },
                       [&looked](const std::string& mountPoint) {
                           looked.push_back(mountPoint);
                           return true;
                       }};
    DriveTable table = DriveTable::FromMountInfo(ReadMountTable("desktop.txt"), checks);
    EXPECT_EQ(table.Drives().size(), 11u);
    for (const std::string& mountPoint : looked) {
        EXPECT_EQ(mountPoint.find("/mnt/nas"), std::string::npos);
        EXPECT_EQ(mountPoint.find("/mnt/office"), std::string::npos);
        EXPECT_EQ(mountPoint.find("/remote"), std::string::npos);
    }
    EXPECT_NE(std::find(looked.begin(), looked.end(), "/home"), looked.end());
}

TEST(DriveTable, MountOrderCases) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<ExpectedDrive> expected;
    };
    const Case cases[] = {
        {"the last mount on a mount point hides the earlier ones",
         "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "2 1 0:40 / /data rw - nfs srv:/a rw\n"
         "3 1 8:2 / /data rw - ext4 /dev/sda2 rw\n",
         {{'c', kFixedDrive, "/"}, {'d', kFixedDrive, "/data"}}},
        {"a bind mount listed before its original still gives way to it",
         "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "2 1 8:2 /photos /srv/photos rw - ext4 /dev/sda2 rw\n"
         "3 1 8:2 / /data rw - ext4 /dev/sda2 rw\n",
         {{'c', kFixedDrive, "/"}, {'d', kFixedDrive, "/data"}}},
        {"letters follow the byte order of the mount points, not the table's",
         "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "2 1 8:3 / /z rw - ext4 /dev/sda3 rw\n"
         "3 1 8:4 / /B rw - ext4 /dev/sda4 rw\n"
         "4 1 8:5 / /a\\303\\251 rw - ext4 /dev/sda5 rw\n"
         "5 1 8:6 / /a rw - ext4 /dev/sda6 rw\n",
         {{'c', kFixedDrive, "/"},
          {'d', kFixedDrive, "/B"},
          {'e', kFixedDrive, "/a"},
          {'f', kFixedDrive, "/a\xc3\xa9"},
          {'g', kFixedDrive, "/z"}}},
        {"without a root the others still start at d",
         "2 1 8:3 / /srv rw - ext4 /dev/sda3 rw\n",
         {{'d', kFixedDrive, "/srv"}}},
        {"sshfs under its FUSE name, a line with CR LF, a backslash in a name",
         "1 0 8:1 / / rw - ext4 /dev/sda1 rw\r\n"
         "2 1 0:50 / /mnt/a\\134b rw - fuse.sshfs me@h:/ rw\r\n",
         {{'c', kFixedDrive, "/"}, {'d', kNetworkDrive, "/mnt/a\\b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectDrives(DriveTable::FromMountInfo(c.text, FixtureChecks()), c.expected);
    }
}

TEST(DriveTable, AtMostTwentyFourDrives) {
    std::string text = "1 0 8:0 / / rw - ext4 /dev/sda rw\n";
    for (int i = 10; i < 40; ++i) {
        std::string n = std::to_string(i);
        text += n + " 1 8:" + n + " / /mnt/d" + n + " rw - ext4 /dev/sd" + n + " rw\n";
    }
    DriveTable table = DriveTable::FromMountInfo(text, FixtureChecks());
    ASSERT_EQ(table.Drives().size(), 24u);
    EXPECT_EQ(table.Drives().back().letter, 'z');
    EXPECT_EQ(table.Drives().back().mountPoint, "/mnt/d32");
}

// A mount table line of a file system of its own, numbered `id`.
std::string Mount(int id, const std::string& mountPoint) {
    const std::string n = std::to_string(id);
    return n + " 1 0:" + n + " / " + mountPoint + " rw - ext4 /dev/sd" + n + " rw\n";
}

TEST(DriveTable, RenewedKeepsTheLettersOfWhatStaysMounted) {
    const std::string root = Mount(1, "/"), home = Mount(2, "/home"), b = Mount(3, "/mnt/b");
    struct Step {
        const char* what;
        std::string text;
        std::vector<std::pair<char, std::string>> expected;
    };
    const Step steps[] = {
        {"at start", root + home + b, {{'c', "/"}, {'d', "/home"}, {'e', "/mnt/b"}}},
        {"a drive mounted later takes the next free letter, whatever its name's order",
         root + home + Mount(4, "/media/a") + b,
         {{'c', "/"}, {'d', "/home"}, {'e', "/mnt/b"}, {'f', "/media/a"}}},
        {"a drive that is gone loses its letter; the others keep theirs",
         root + Mount(4, "/media/a") + b,
         {{'c', "/"}, {'e', "/mnt/b"}, {'f', "/media/a"}}},
        {"new drives fill the free letters in the byte order of their mount points",
         root + Mount(5, "/srv/x") + Mount(4, "/media/a") + b + Mount(6, "/aaa"),
         {{'c', "/"}, {'d', "/aaa"}, {'e', "/mnt/b"}, {'f', "/media/a"}, {'g', "/srv/x"}}},
        {"a file system mounted over a drive is another drive",
         root + Mount(5, "/srv/x") + Mount(4, "/media/a") + b + Mount(6, "/aaa") + Mount(7, "/aaa"),
         {{'c', "/"}, {'d', "/aaa"}, {'e', "/mnt/b"}, {'f', "/media/a"}, {'g', "/srv/x"}}},
    };
    DriveTable table;
    std::uint64_t aaa = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        table = table.Renewed(step.text, FixtureChecks());
        std::vector<std::pair<char, std::string>> letters;
        for (const DriveInfo& drive : table.Drives())
            letters.emplace_back(drive.letter, drive.mountPoint);
        EXPECT_EQ(letters, step.expected);
        if (const DriveInfo* d = table.FindLetter('d'); d && d->mountPoint == "/aaa") {
            EXPECT_NE(d->mountId, aaa) << "each mount of /aaa is a drive of its own";
            aaa = d->mountId;
        }
    }
}

TEST(DriveTable, ADriveLeftOverFromFullLettersTakesTheFirstLetterThatFrees) {
    std::string text = Mount(1, "/");
    for (int i = 10; i < 33; ++i)
        text += Mount(i, "/mnt/d" + std::to_string(i));
    const DriveTable full = DriveTable().Renewed(text, FixtureChecks());
    ASSERT_EQ(full.Drives().size(), 24u);
    // d10 to d32 hold d to z.
    const DriveTable crowded = full.Renewed(text + Mount(40, "/mnt/later"), FixtureChecks());
    EXPECT_EQ(crowded.Drives().size(), 24u);
    std::string fewer = text + Mount(40, "/mnt/later");
    fewer.erase(fewer.find(Mount(12, "/mnt/d12")), Mount(12, "/mnt/d12").size());
    const DriveTable renewed = crowded.Renewed(fewer, FixtureChecks());
    ASSERT_NE(renewed.FindLetter('f'), nullptr);
    EXPECT_EQ(renewed.FindLetter('f')->mountPoint, "/mnt/later");
    EXPECT_EQ(renewed.FindLetter('z')->mountPoint, "/mnt/d32");
}

TEST(DriveTable, BrokenLinesNeverCrash) {
    // Every cut of every line of a real table, and some noise.
    std::string text = ReadMountTable("desktop.txt");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        for (std::size_t length = 0; length <= line.size(); ++length) {
            DriveTable table = DriveTable::FromMountInfo(line.substr(0, length), FixtureChecks());
            for (const DriveInfo& drive : table.Drives()) {
                EXPECT_FALSE(drive.mountPoint.empty());
            }
        }
    }
    std::string noise = "\\\\\\ - - - \n1 2 3:4 / / - \n\0\0\n1 1 1:1 \\0 / x - y\n";
    EXPECT_NO_THROW(DriveTable::FromMountInfo(noise, FixtureChecks()));
}

TEST(DriveTable, CurrentTableHasRootOnC) {
    const DriveInfo* root = DriveTable::Current().FindLetter('c');
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->mountPoint, "/");
    std::set<char> letters;
    for (const DriveInfo& drive : DriveTable::Current().Drives()) {
        EXPECT_TRUE(letters.insert(drive.letter).second);
        EXPECT_GE(drive.letter, 'c');
    }
}

} // namespace
