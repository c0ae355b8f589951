// One directory listed again alone, for a view that follows changes on the
// disk: its files are summed as a read sums them, its subdirectories are only
// named.
#include "tree/read/DirectoryRead.h"

#include <utility>

namespace {

// A walk of one directory without its subdirectories.
class TOneListing : public TListingSource {
public:
    TOneListing(std::string name, TDirectoryListing listing)
        : name_(std::move(name)), listing_(std::move(listing)) {}

    bool Next(TWalkStep& step) override {
        switch (steps_++) {
        case 0:
            step.Kind = TWalkStep::TKind::Enter;
            step.Name = name_;
            step.Listing = std::move(listing_);
            step.SubdirectoryCount = 0;
            return true;
        case 1:
            step.Kind = TWalkStep::TKind::Leave;
            return true;
        default:
            return false;
        }
    }

private:
    std::string name_;
    TDirectoryListing listing_;
    int steps_ = 0;
};

} // namespace

std::int16_t TDirectoryRead::RelistDirectory(TOutlineNode& node, const std::string& readTopPath,
                                             std::vector<std::string>& subdirectories) {
    if (Busy()) {
        return -1;
    }
    std::optional<TDirectoryReader> directory = OpenAsRead(node, readTopPath);
    if (!directory || !directory->IsOpen()) {
        return -1;
    }
    TDirectoryListing listing;
    directory->ReadListing(listing);
    subdirectories.clear();
    for (std::string& name : listing.Subdirectories) {
        // A bind mount of the same file system shows only when it is opened;
        // the subdirectories read before were opened then.
        TDirectoryReader::TOpenResult result{};
        if (ChildNamed(node, name) || (directory->OpenChild(name, result),
                                       result != TDirectoryReader::TOpenResult::OtherDevice)) {
            subdirectories.push_back(std::move(name));
        }
    }
    listing.Subdirectories.clear();
    listing.LargeSubdirectories.clear();

    TSubtreeRead read(*this, node);
    TOneListing source(std::string(node.Name()), std::move(listing));
    read.Builder.Build(read.Top, source, [](const TReadProgress&) { return true; });
    tree_.ReplaceOwnFiles(&node, *read.Top);
    TakeLinks(read.Folder, false, read.Met);
    return 0;
}
