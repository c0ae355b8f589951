// Any bytes as the colour file. Loading either sets all four colours or
// raises EInOutError; the colours it set are then saved and load back the same.

#include "formats/ColorFile.h"
#include "fuzz/Require.h"
#include "platform/EInOutError.h"

#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

class TRecordedColors final : public TViewColors {
public:
    TColor Get(TViewColor which) const override { return colors_[which]; }
    void Set(TViewColor which, TColor color) override {
        colors_[which] = color;
        ++sets_;
    }
    int Sets() const { return sets_; }

private:
    TColor colors_[4] = {1, 2, 3, 4};
    int sets_ = 0;
};

std::string folder;

void RemoveFolder() {
    ::unlink((folder + "/Rootline.ini").c_str());
    ::rmdir(folder.c_str());
}

// A scratch folder for the saved files, made once, in memory where there is
// such a folder: every save is synced to the disk.
const std::string& SaveFolder() {
    if (folder.empty()) {
        char pattern[] = "/dev/shm/rootline-colours-XXXXXX";
        char fallback[] = "/tmp/rootline-colours-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        made = made ? made : ::mkdtemp(fallback);
        Require(made != nullptr, "a scratch folder");
        folder = made;
        std::atexit(RemoveFolder);
    }
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("colours", 0);
    Require(fd >= 0, "a memory file");
    Require(::write(fd, data, size) == static_cast<ssize_t>(size), "the bytes written");
    TRecordedColors loaded;
    bool failed = false;
    try {
        LoadColorFile(loaded, "/proc/self/fd/" + std::to_string(fd));
    } catch (const EInOutError&) {
        failed = true;
    }
    ::close(fd);
    Require(failed ? loaded.Sets() < 4 : loaded.Sets() == 4, "four colours or an error");

    const std::string saved = SaveFolder() + "/Rootline.ini";
    SaveColorFile(loaded, saved);
    TRecordedColors again;
    LoadColorFile(again, saved);
    for (const TViewColor which : kViewColors) {
        Require(again.Get(which) == loaded.Get(which), "saved colours load back the same");
    }
    return 0;
}
