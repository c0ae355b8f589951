#pragma once

#include "formats/NcduExport.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// One tree from exports read in parts where it lives (one per top-level
// folder, side by side): each part is the subtree at its own top path
// under the deepest folder all parts share, the folders between made for
// it, and their totals follow.

// Parts that cannot be joined: one lies inside another, or is the same.
class EMergeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A part: the file it comes from and the top path its export names.
struct TMergePart {
    std::string FileName;
    std::string TopPath;
};

// The deepest folder that holds every part's top path ("/" at the least).
// Raises EMergeError naming both files when a part's top is another's top
// or lies below it.
std::string CommonFolder(const std::vector<TMergePart>& parts);

// The parts' folders joined into one export's, under CommonFolder. A single
// part stays as it is.
TNcduExport CombineExports(const std::vector<TMergePart>& parts, std::vector<TNcduExport> exports);

// Writes one ncdu export of the parts' files (each read already, so known
// to be sound): the head naming `programVersion` and `timestamp`, the
// folders down to each part, and each part's directory as its file has it,
// only its top named by its last name. `open` gives a part's bytes.
bool WriteMergedExport(const std::vector<TMergePart>& parts,
                       const std::function<std::unique_ptr<TStream>(const std::string&)>& open,
                       const std::function<bool(std::string_view text)>& write,
                       const std::string& programVersion, std::int64_t timestamp);
