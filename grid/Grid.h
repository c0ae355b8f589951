#pragma once

// The grid module: the scrolling grid control and its in-place editor.
#include "grid/CustGrid.h"
#include "grid/GridError.h"
#include "grid/GridTypes.h"
#include "grid/InplaceEdit.h"
