#pragma once

#include <string>
#include <vector>

class TOutlineNode;

// A directory that could not be read, or only in part.
struct TUnreadableDirectory {
    // Its node, or for one below the deepest level the deepest node above it.
    const TOutlineNode* Node = nullptr;
    // For one below the deepest level: the names from Node down to it.
    std::vector<std::string> Below;
    // The system's error number.
    int Error = 0;
};
