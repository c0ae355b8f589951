#pragma once

// A directory tree on disk for one test, removed again afterwards.

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class TTempTree {
public:
    // Below the system's temporary folder, or below `parent`.
    explicit TTempTree(
        const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::string pattern = parent / "rootline-tree-XXXXXX";
        root_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
        EXPECT_FALSE(root_.empty());
    }
    ~TTempTree() {
        // rm copes with trees deeper than any path may be long.
        const std::string command = "rm -rf '" + root_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    TTempTree(const TTempTree&) = delete;
    TTempTree& operator=(const TTempTree&) = delete;

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

    void Directory(const std::string& relative) const {
        EXPECT_EQ(::mkdir(Path(relative).c_str(), 0755), 0) << relative;
    }
    // A file of that size, written out, so that its blocks hold its length.
    void File(const std::string& relative, off_t size) const {
        const int fd = ::open(Path(relative).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << relative;
        const std::vector<char> chunk(64 * 1024, 'x');
        for (off_t left = size; left > 0;) {
            const auto part = static_cast<std::size_t>(std::min<off_t>(left, chunk.size()));
            const ssize_t wrote = ::write(fd, chunk.data(), part);
            ASSERT_GT(wrote, 0) << relative;
            left -= wrote;
        }
        ::close(fd);
    }
    // A sparse file of that size: only `written` bytes at its start have
    // blocks. False when the file system cannot hold a file that long.
    bool SparseFile(const std::string& relative, off_t size, off_t written = 0) const {
        File(relative, written);
        return ::truncate(Path(relative).c_str(), size) == 0;
    }
    // Writes the files out: ext4 may show a file that is being written back
    // with no blocks for a moment, and two reads of the tree would differ.
    void WriteOut() const {
        const int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::syncfs(fd), 0);
        ::close(fd);
    }
    void Symlink(const std::string& target, const std::string& relative) const {
        EXPECT_EQ(::symlink(target.c_str(), Path(relative).c_str()), 0) << relative;
    }
    void HardLink(const std::string& existing, const std::string& relative) const {
        EXPECT_EQ(::link(Path(existing).c_str(), Path(relative).c_str()), 0) << relative;
    }

private:
    std::string root_;
};
