/*
 * Gives a test a directory of its own on disk for as long as an object lives. The constructor
 * creates it or throws, the helpers build paths and content below it, and the destructor deletes
 * the whole tree.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

// A fresh directory under the system's temporary folder, removed with all its
// contents when the object goes.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rootline-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, so it needs a writable buffer.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a scratch directory");
        }
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        // remove_all cannot empty a directory whose owner rights a test has taken away, so they
        // are added back first. With an error code, a file system failure leaves files behind
        // instead of throwing from a destructor.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

    // Writes `bytes` to a file below the directory, creating its folders.
    std::string WriteFile(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path file = path_ + "/" + relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    std::string MakeDirectory(const std::string& relative) const {
        std::filesystem::create_directories(path_ + "/" + relative);
        return path_ + "/" + relative;
    }

private:
    std::string path_;
};
