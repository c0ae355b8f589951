#pragma once

#include <string>

// Folders where the program keeps its own small files. Each is a Linux path
// ending in "/".

// The folder of the running executable; empty when it cannot be told.
std::string ExecutableFolder();

// The user's configuration folder of this program: $XDG_CONFIG_HOME/rootline,
// else ~/.config/rootline. It need not exist yet.
std::string UserConfigFolder();

// Whether the folder exists and the program may create files in it.
bool FolderWritable(const std::string& folder);

// Creates the folder and any missing parents, private to the user. Throws
// EInOutError with the system's reason ("Read-only file system") when it does
// not exist afterwards.
void MakeFolder(const std::string& folder);
