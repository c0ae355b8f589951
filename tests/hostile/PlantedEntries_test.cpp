// Files the program writes into folders that others may write too: the probe
// file in a drive's root and the colour file. Symbolic links planted at their
// names, before or while the program writes, are never written through, and
// a FIFO at the colour file's name does not stop the program.

#include "formats/ColorFile.h"
#include "platform/EInOutError.h"
#include "support/FileBytes.h"
#include "support/ScopedDriveTable.h"
#include "support/ScratchDirectory.h"
#include "tree/read/ClusterSize.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ProbeName(int number) {
    return "~~RL" + std::to_string(number) + ".TMP";
}

// What an attacker points links at: a file that must keep its bytes, a name
// that must not come into being, and a folder that must stay empty.
struct TTargets {
    explicit TTargets(const ScratchDirectory& outside)
        : Victim(outside.WriteFile("victim", "precious\n")), Missing(outside / "created"),
          Folder(outside.MakeDirectory("folder")) {}

    std::string For(int number) const {
        switch (number % 3) {
        case 0:
            return Victim;
        case 1:
            return Missing;
        default:
            return Folder;
        }
    }

    void ExpectUntouched() const {
        EXPECT_EQ(ReadBytes(Victim), "precious\n");
        EXPECT_FALSE(fs::exists(fs::symlink_status(Missing)));
        EXPECT_TRUE(fs::is_empty(Folder));
    }

    std::string Victim, Missing, Folder;
};

// Drive queries whose free space drops by one unit while a probe exists,
// recording what the root held at that moment the first time.
TDriveQueries QueriesSeeing(const std::string& root, std::vector<std::string>& probes) {
    auto readings = std::make_shared<int>(0);
    return TDriveQueries{[](int) { return kFixedDrive; },
                         [root, readings, &probes](int) -> std::int64_t {
                             if (++*readings % 2 == 1) {
                                 return 1000000;
                             }
                             if (*readings == 2) {
                                 for (const auto& entry : fs::directory_iterator(root)) {
                                     if (entry.is_regular_file() && !entry.is_symlink()) {
                                         probes.push_back(entry.path().filename().string());
                                         probes.push_back(ReadBytes(entry.path().string()));
                                     }
                                 }
                             }
                             return 1000000 - 4096;
                         },
                         [](int) -> std::int64_t { return 200000000; },
                         [](int) -> std::int64_t { return 1024; },
                         /*UnnamedProbe=*/false}; // only a named probe has a name to attack
}

} // namespace

TEST(PlantedEntries, ProbeGoesPastALinkAtEveryTakenNameAndWritesThroughNone) {
    ScratchDirectory root, outside;
    ScopedDriveTable drives{{{'d', root.Path()}}};
    const TTargets targets(outside);
    constexpr int kPlanted = 150;
    for (int number = 9876; number < 9876 + kPlanted; ++number) {
        ASSERT_EQ(::symlink(targets.For(number).c_str(), (root / ProbeName(number)).c_str()), 0);
    }

    std::vector<std::string> probes;
    EXPECT_EQ(DetermineClusterSize("d:\\", QueriesSeeing(root.Path(), probes)), 4096);

    EXPECT_EQ(probes, (std::vector<std::string>{ProbeName(9876 + kPlanted), "Hi there\r\n"}));
    targets.ExpectUntouched();
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(root.Path())) {
        ++entries;
        EXPECT_TRUE(entry.is_symlink()) << entry.path();
    }
    EXPECT_EQ(entries, static_cast<std::size_t>(kPlanted)) << "the probe is gone, the links stay";
}

TEST(PlantedEntries, LinksPlantedWhileTheProbeIsWrittenAreNeverWrittenThrough) {
    ScratchDirectory root, outside;
    ScopedDriveTable drives{{{'d', root.Path()}}};
    const TTargets targets(outside);

    // Plants and removes links at the first candidate names as fast as it can,
    // so that a name found free is often a link by the time it is created.
    std::atomic<bool> stop{false};
    std::thread attacker([&] {
        for (int round = 0; !stop; ++round) {
            const int number = 9876 + round % 3;
            const std::string name = root / ProbeName(number);
            if (::symlink(targets.For(number).c_str(), name.c_str()) == 0) {
                std::this_thread::yield();
                ::unlink(name.c_str());
            }
        }
    });
    for (int measurement = 0; measurement < 300; ++measurement) {
        std::vector<std::string> probes;
        const std::int64_t unit = DetermineClusterSize("d:\\", QueriesSeeing(root.Path(), probes));
        // Measured, or fallen back to the fragment size when the name was taken.
        EXPECT_TRUE(unit == 4096 || unit == 1024) << unit;
    }
    stop = true;
    attacker.join();

    targets.ExpectUntouched();
    for (const auto& entry : fs::directory_iterator(root.Path())) {
        EXPECT_TRUE(entry.is_symlink()) << "a probe left behind: " << entry.path();
    }
}

namespace {

class TFixedColors final : public TViewColors {
public:
    TColor Get(TViewColor which) const override { return colors_[which]; }
    void Set(TViewColor which, TColor color) override { colors_[which] = color; }

private:
    TColor colors_[4] = {0x102030, 0x405060, -9, 0x7F};
};

} // namespace

TEST(PlantedEntries, ColourFileReplacesALinkAtItsNameInsteadOfWritingThroughIt) {
    ScratchDirectory folder, outside;
    const TTargets targets(outside);
    const std::string colourFile = folder / "Rootline.ini";
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(targets.For(kind));
        fs::remove(colourFile);
        ASSERT_EQ(::symlink(targets.For(kind).c_str(), colourFile.c_str()), 0);

        const TFixedColors saved;
        SaveColorFile(saved, colourFile);

        targets.ExpectUntouched();
        EXPECT_FALSE(fs::is_symlink(colourFile));
        TFixedColors loaded;
        for (const TViewColor which : kViewColors) {
            loaded.Set(which, 0);
        }
        LoadColorFile(loaded, colourFile);
        for (const TViewColor which : kViewColors) {
            EXPECT_EQ(loaded.Get(which), saved.Get(which));
        }
    }
    // Nothing but the colour file itself was left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST(PlantedEntries, ColourFileSavedInThePlacesTheProgramChoosesWritesThroughNoLink) {
    ScratchDirectory program, config, outside;
    const TTargets targets(outside);
    SetColorFileFolders(program.Path() + "/", config.Path() + "/");
    ASSERT_EQ(::symlink(targets.Victim.c_str(), (program / "Rootline.ini").c_str()), 0);

    const TFixedColors saved;
    SaveColorFile(saved);
    SetColorFileFolders("", "");

    targets.ExpectUntouched();
    EXPECT_FALSE(fs::is_symlink(program / "Rootline.ini"));
    EXPECT_EQ(ReadBytes(program / "Rootline.ini").substr(0, 8), "1056816 ");
}

TEST(PlantedEntries, FifoAtTheColourFileNameIsRefusedWithoutWaitingForAWriter) {
    ScratchDirectory folder;
    const std::string colourFile = folder / "Rootline.ini";
    ASSERT_EQ(::mkfifo(colourFile.c_str(), 0600), 0);
    TFixedColors colors;
    auto load = std::async(std::launch::async, [&] {
        try {
            LoadColorFile(colors, colourFile);
        } catch (const EInOutError& error) {
            return std::string(error.what());
        }
        return std::string("loaded");
    });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Free the reader so that the test can end.
        ::close(::open(colourFile.c_str(), O_WRONLY | O_NONBLOCK));
        load.wait();
        FAIL() << "the read waited for a writer to the FIFO";
    }
    EXPECT_NE(load.get(), "loaded");
    EXPECT_EQ(colors.Get(vcWindow), 0x102030) << "the colours are kept";
}
