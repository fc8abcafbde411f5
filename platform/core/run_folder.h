// A folder that belongs to this run of the program: made on first use, empty,
// private to the process and removed when the program ends. Files written
// there (the fitting charts, the office's profile, converted templates)
// cannot come from another run or another user.
//
// While the program lives it holds a lock on a file in its folder; a program
// that was killed leaves its folder unlocked, and the next start removes it.
#pragma once

#include <QString>

#include <string>

// Its path without a closing separator; empty when no folder could be made.
QString RunFolder();

// The folder's path once it is made, else empty; from any thread.
std::string RunFolderMade();

// Removes the run folders (in the temporary folder, of this user) whose
// program no longer runs, after ending the offices it left running on its
// profile there: processes whose executable lies in `officeFolder` (the
// office's program folder). Folders of running programs stay, and so does
// one that a process of the user still works in or has a file of open.
// Returns how many it removed.
int RemoveRunFoldersOfEndedPrograms(const QString &officeFolder);
