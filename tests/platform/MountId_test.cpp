/*
 * Checks how a path is matched to a mount number, first on a written table and then against the
 * running kernel. The second test needs prepared mounts and is skipped without them; there the
 * table, statx and MountIdOf must agree for each folder.
 */
#include "platform/MountId.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(MountIdTable, TheLongestMountPointHoldsAPathAndTheLastMountOnItHidesTheOthers) {
    // The first field is the mount's number and the fifth its mount point, where a space is
    // written as the octal escape \040.
    const std::string table = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                              "30 22 0:25 / /home rw - ext4 /dev/sda2 rw\n"
                              "31 30 0:26 / /home/me/my\\040disk rw - tmpfs tmpfs rw\n"
                              "40 22 8:1 /srv /mnt rw shared:1 - ext4 /dev/sda1 rw\n"
                              "41 40 0:30 / /mnt rw - tmpfs tmpfs rw\n"
                              "no mount table line\n";
    // Only whole path components match: "/homework" stays on 22 although it begins with "/home",
    // and "/home/me/my" on 30. Mounts 40 and 41 both sit on /mnt, and the later one answers.
    const struct {
        const char* path;
        std::uint64_t id;
    } cases[] = {
        {"/", 22},
        {"/usr/lib", 22},
        {"/home", 30},
        {"/homework", 22},
        {"/home/me/my disk/x", 31},
        {"/home/me/my", 30},
        {"/mnt/a/b", 41},
        {"/mnt", 41},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MountIdInTable(table, c.path), c.id) << c.path;
    }
    // Zero stands for no mount found.
    EXPECT_EQ(MountIdInTable("", "/"), 0u);
}

std::string MountTable() {
    std::ifstream in("/proc/self/mountinfo");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Run by tests/platform/mounts_test.sh, where "binds/self" and "binds/copy"
// are bind mounts of the same file system and "tree/mnt" a tmpfs.
TEST(MountIdMounts, TheMountTableGivesTheNumbersThatStatxGives) {
    const char* fixture = std::getenv("ROOTLINE_MOUNT_FIXTURE");
    if (fixture == nullptr) {
        GTEST_SKIP() << "needs the mount namespace of mounts_test.sh";
    }
    const std::string table = MountTable();
    std::set<std::uint64_t> seen;
    for (const char* folder : {"/binds", "/binds/self", "/binds/copy", "/binds/sub", "/tree/mnt"}) {
        const std::string path = fixture + std::string(folder);
        struct statx status {};
        ASSERT_EQ(::statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &status), 0) << path;
        // The kernel sets this bit only when it filled in the number.
        ASSERT_TRUE(status.stx_mask & STATX_MNT_ID);
        EXPECT_EQ(MountIdInTable(table, path), status.stx_mnt_id) << path;
        // As a kernel without the number in statx would have it answered.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(fd, 0) << path;
        EXPECT_EQ(MountIdOf(fd, 0, 0), status.stx_mnt_id) << path;
        // With the bit set the number passed in is returned unchanged; 7 is made up, so it cannot
        // come from the table.
        EXPECT_EQ(MountIdOf(fd, STATX_MNT_ID, 7), 7u) << path;
        ::close(fd);
        seen.insert(status.stx_mnt_id);
    }
    // "binds" and its "sub" share a mount; the bind mounts and the tmpfs have their own.
    EXPECT_EQ(seen.size(), 4u);
}

} // namespace
