#pragma once

#include "tree/OutlineTree.h"

#include <cstdint>
#include <string>

class TStream;

// The line form of a tree: one line per node below the root, in pre-order,
// indented by one tab per level below the top and ended by CR LF.
//
// Reading is looser than writing: a line ends at CR, with or without an LF
// after it (an LF alone is part of the text); spaces count as indentation
// like tabs; the byte 26 ends the data; a text keeps its first 255 bytes.

// Replaces the tree by the one the lines describe, read in blocks of 4096
// bytes. A line indented more than one level deeper than the line before it,
// or less than the top, raises EOutlineError FileLoadError; a block without a
// line end raises LineTooLong; a line deeper than the tree's depth limit
// raises MaximumDepthExceeded. In every case the nodes read before stay.
void LoadLines(TOutlineTree& tree, TStream& stream);

// Writes every node below the root, one write of the stream per line. A CR or
// a 26 in a text, and blanks that begin it, are written as U+FFFD, so that
// every node reads back as one line at its own level.
void SaveLines(TOutlineTree& tree, TStream& stream);

// One node below the root as a line: a tab per level below the top, then its
// text as it stands.
std::string NodeLine(TOutlineNode& node);

// Adds a node after the last one, its level given by the line's leading
// blanks: one blank less than the last node's level makes a sibling, as many
// or one more a child, each further blank less climbs a level. Returns the
// new node's line (its index - 1), or -1 when the tree refused the add.
std::int32_t AddLine(TOutlineTree& tree, const std::string& line);
