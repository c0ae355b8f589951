#pragma once

#include <optional>
#include <string>

// The program names files as the old drive-letter system did: "c:\usr\lib" is
// /usr/lib on drive c, "d:\" is the mount point of drive d. These translate
// between that form and Linux paths, using DriveTable::Current(). Names are bytes
// and are never cut. A Linux name that holds a backslash cannot be told apart
// from two names in the program's form.

// "c:\usr\lib" -> "/usr/lib". nullopt when the path has no "x:" in front or the
// letter is no drive.
std::optional<std::string> ProgramPathToLinux(const std::string& programPath);

// "/home/anna" -> "d:\anna" with d mounted on /home: the drive whose mount point
// is the longest one containing the path. nullopt for a relative path.
std::optional<std::string> LinuxPathToProgram(const std::string& linuxPath);

// The path a file operation uses: a program path is translated, a path that
// starts with "\" is taken on the drive of the current directory, and anything
// else is already a Linux path. nullopt when the drive does not exist.
std::optional<std::string> ResolvePath(const std::string& path);

// The current directory in the program's form ("c:\home\anna"); "c:\" when it
// cannot be told.
std::string CurrentDirectory();

// The full path of the running executable, in the program's form.
std::string ExecutablePath();
// The same as a Linux path.
std::string ExecutableLinuxPath();
