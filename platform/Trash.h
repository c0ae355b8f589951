#pragma once

#include <string>
#include <vector>

// Where a folder went in the trash.
struct TTrashedFolder {
    // The trash folder (".../Trash", "/media/stick/.Trash-1000").
    std::string TrashFolder;
    // The folder's name in its files/ folder; its entry in info/ is this
    // name with ".trashinfo".
    std::string EntryName;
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
TTrashedFolder MoveFolderToTrash(const std::string& topPath, const std::vector<std::string>& names);

// The checks of MoveFolderToTrash that need no trash (the folder is still the
// one that was read, nothing is mounted below it), made before the user is
// asked; throws the same ETrashError.
void CheckFolderForTrash(const std::string& topPath, const std::vector<std::string>& names);
