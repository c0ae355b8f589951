#include "platform/MountInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(MountInfoTable, EveryMountLineInItsOrderAndTheLastWithoutANewline) {
    const std::vector<MountEntry> entries =
        ParseMountInfo("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                       "no mount table line\n"
                       "\n"
                       "31 22 0:26 / /media/my\\040disk rw shared:1 - vfat /dev/sdb1 rw");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, 22u);
    EXPECT_EQ(entries[0].mountPoint, "/");
    EXPECT_EQ(entries[1].id, 31u);
    EXPECT_EQ(entries[1].mountPoint, "/media/my disk");
    EXPECT_EQ(entries[1].fsType, "vfat");
}

} // namespace
