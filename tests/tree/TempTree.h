#pragma once

// A directory tree on disk for one test, removed again afterwards.

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class TTempTree {
public:
    TTempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rootline-tree-XXXXXX");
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
    // A file of that size; its blocks stay unwritten, only its size counts.
    void File(const std::string& relative, off_t size) const {
        const int fd = ::open(Path(relative).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << relative;
        EXPECT_EQ(::ftruncate(fd, size), 0);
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
