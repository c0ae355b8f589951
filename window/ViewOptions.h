#pragma once

#include <string>

// Choices of the view that the program keeps between runs, in Options.ini in
// the user's configuration folder (beside the colour file there).
struct TViewOptions {
    // Options / Order by size.
    bool OrderBySize = false;
};

// The file's path.
std::string ViewOptionsPath();

// The options of the file; a missing or damaged file gives the defaults.
TViewOptions LoadViewOptions();

// Writes the options, creating the configuration folder. Raises EInOutError
// with the file's path when it cannot be written.
void SaveViewOptions(const TViewOptions& options);
