#pragma once

#include "formats/ScanLines.h"
#include "tree/OutlineTree.h"

#include <string>

// The saved read in a file, read in blocks as the lines are taken, so that a
// file refused early is never read whole. `fileName` is a Linux path. Raises
// ESavedReadError naming the file at the first line that cannot be taken,
// and EInOutError when it cannot be opened or read (a FIFO or a device is
// refused unopened).
void ReadSavedReadFile(const std::string& fileName, TSavedDirectorySink& sink);

// The same straight into the nodes of `tree`, which holds nothing but its
// root (TSavedTreeBuilder); the top's path as the first line gives it. After
// a refusal the tree holds what came before it.
std::string ReadSavedReadFileInto(const std::string& fileName, TOutlineTree& tree);
