#pragma once

#include "platform/DirectoryReader.h"
#include "tree/read/FileIdentity.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The files of several links in a read tree, and which folders hold them, so
// that a folder read again alone charges such a file's space where a fresh
// read would: to the first folder in walk order that holds a link. Files of
// one link are not kept: they are the most and have one place.
//
// A folder is named by its path below the read's top ("a/b", "" for the top).
class TLinkedFiles {
public:
    // Own sizes to add to folders (smAllocatedSize, smFileSize), by path.
    using TDeltas = std::map<std::string, std::array<std::int64_t, 2>>;

    // A read of `folder` (with `subtree`, of every folder below it too) is
    // about to take the place of its old listing: what was known of it goes.
    void Begin(const std::string& folder, bool subtree);
    // A linked file that read met in `folder` and charged there when it was
    // the first there (`allocated`: its space rounded to the unit).
    void Met(const std::string& folder, const TLinkedFile& file, std::int64_t allocated);
    // The read is in the tree: what the folders outside it must add so that
    // every file is charged once, where a fresh read charges it, and holds
    // its new length in every folder. True in `unaccounted` when a file has
    // links that no known folder holds, which a folder may count as a file of
    // one link (it was when it was listed); only a read of the whole tree
    // finds them.
    TDeltas End(bool& unaccounted);
    void Clear();

    std::size_t Files() const { return files_.size(); }

private:
    struct TWalkOrder {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using TFolders = std::map<std::string, std::vector<TFileIdentity>, TWalkOrder>;
    struct THolder {
        const std::string* Folder;
        std::uint32_t Links;
    };
    struct TFile {
        std::int64_t Size = 0;
        std::int64_t Allocated = 0;
        std::uint64_t Links = 0;
        // Links outside the tree, as the last read of the whole tree found.
        std::uint64_t Outside = 0;
        std::vector<THolder> Holders;
    };
    // What a file was before the read, for the folders the read left alone.
    struct TBefore {
        std::string Charged;
        bool HadCharge = false;
        bool ChargedInRead = false;
        std::int64_t Size = 0;
        std::int64_t Allocated = 0;
        // Where the read charged it, with what.
        std::string ReadCharged;
        bool SeenInRead = false;
    };

    bool InRead(const std::string& folder) const;
    const THolder* FirstHolder(const TFile& file) const;
    void Settle(const TFileIdentity& id, TBefore& before, TDeltas& deltas, bool& unaccounted);

    std::unordered_map<TFileIdentity, TFile, TFileIdentityHash> files_;
    TFolders folders_;
    std::string read_;
    bool readSubtree_ = false;
    std::unordered_map<TFileIdentity, TBefore, TFileIdentityHash> touched_;
};
