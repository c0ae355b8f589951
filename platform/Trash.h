#pragma once

#include <string>

// Moves a file or folder to the user's trash (the freedesktop trash: the home
// trash, or the trash folder at the top of the file system that holds it).
// Nothing is ever deleted here. False with the system's reason when it could
// not be moved; then it is where it was.
bool MoveToTrash(const std::string& linuxPath, std::string& reason);
