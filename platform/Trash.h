#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where a folder or a file went in the trash.
struct TTrashEntry {
    // The trash folder (".../Trash", "/media/stick/.Trash-1000").
    std::string TrashFolder;
    // Its name in the trash's files/ folder; its entry in info/ is this name
    // with ".trashinfo".
    std::string EntryName;
    // The hard links it had when it moved, the one moved included: a file
    // of several keeps its space while the others remain.
    std::uint64_t Links = 1;
};

// A file as a read found it, by what its hard links share.
struct TFileFound {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
};

// Moves the folder that a read found below its top folder `topPath`, by the
// names from there down (`names`, at least one), to the freedesktop trash
// (TrashCanFor). The folder is reached one name at a time and no symbolic
// link on the way is followed; it must still be a folder on the top folder's
// mount, with no other file system mounted below it. Its .trashinfo entry is
// written whole and flushed before the folder moves. Nothing is ever deleted
// or copied. Throws ETrashError ("The folder /d/a could not be moved to the
// trash: ...") when it could not be moved; then it is where it was and the
// trash holds no entry of it.
TTrashEntry MoveFolderToTrash(const std::string& topPath, const std::vector<std::string>& names);

// The checks of MoveFolderToTrash that need no trash (the folder is still the
// one that was read, nothing is mounted below it), made before the user is
// asked; throws the same ETrashError.
void CheckFolderForTrash(const std::string& topPath, const std::vector<std::string>& names);

// The same for a file (anything that is no folder, a symbolic link itself
// included) that a read found as `found`: the folders on the way are reached
// as above, the last name without following a link, and it must still be
// that file, on the top folder's mount. Throws ETrashError ("The file /d/a/f
// could not be moved to the trash: ...").
TTrashEntry MoveFileToTrash(const std::string& topPath, const std::vector<std::string>& names,
                            TFileFound found);

// The checks of MoveFileToTrash that need no trash, made before the user is
// asked; gives the hard links the file has.
std::uint64_t CheckFileForTrash(const std::string& topPath, const std::vector<std::string>& names,
                                TFileFound found);
