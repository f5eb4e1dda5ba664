// Paths the platform forms: the full and short forms of a path, the host's
// executable, the current, Windows and temporary directories, temporary
// names and fresh names.
//
// Output paths are the platform's 8-bit paths in the ANSI code page,
// terminated, in kPathRoom bytes (util/path_core.h) unless a room is
// given.  A function that gives one returns false when the platform gives
// none or it does not fit; the output is then not to be used.
#pragma once

#include <cstddef>

#include "qelvm32.h"

namespace qelvm::os {

// ---- Forms of a path and the process's directories ------------------------

// The full form of path, resolved against the current directory, into out.
bool fullPath(const char *path, char *out);

// The short (8.3) form of an existing path into out.  Volumes with 8.3
// names disabled (the default on many NTFS volumes) give the long form.
bool shortPath(const char *path, char *out);

// The path of the host's executable (the module that started the process,
// not this library) into out (room bytes).  A path that does not fit comes
// back cut to the room: on XP without its terminator, later with one and
// ERROR_INSUFFICIENT_BUFFER; so only a path shorter than the room counts.
bool executablePath(char *out, std::size_t room);

// The current directory into out.
bool currentDirectory(char *out);

// The Windows directory into out.  On a terminal server
// a host not marked as aware of it gets the user's own Windows directory;
// under Wine it is the prefix's C:\windows.
bool windowsDirectory(char *out);

// ---- Temporary and fresh names ----------------------------------------------

// The platform's temporary directory into dir; false when it gives none,
// or a path of 260 characters or more.
bool tempDirectory(char *dir);

// The platform's temporary name: a new empty file with a unique name in
// dir, named after prefix (of which the platform uses at most three
// characters); its path goes to made.  False when the platform refuses,
// also for a dir of more than kPathRoom - 14 characters (which Windows
// refuses and Wine takes).  On a volume out of free directory entries the
// platform can give a name without having made its file: callers check.
bool tempFileName(const char *dir, const char *prefix, char *made);

// What a fresh name holds, which its prefix says (XXXX four hexadecimal
// digits): a copy of a rename's source on its way to the new name
// ("qvmXXXX.tmp"), or the old content of a file a rename replaces, kept
// until the rename is done ("qvbXXXX.tmp").
enum class Fresh { kCopy, kBackup };

// Gives the file `from` a fresh name of that kind in dir (which ends in a
// backslash, or is "" for the current directory) by moving it there, by
// copying it (`from` stays), or as a second name of the same file (a hard
// link: `from` stays), never replacing anything: a name that is taken is
// passed over for the next number, a hundred at most.  The name goes to
// made.  VME_OK, or the mapped error of the first other failure (a copy
// that failed half-way is removed); a volume without second names (FAT)
// refuses the link.
VMError moveToFreshName(const char *from, const char *dir, Fresh kind, char *made);
VMError copyToFreshName(const char *from, const char *dir, Fresh kind, char *made);
VMError linkToFreshName(const char *from, const char *dir, Fresh kind, char *made);

}  // namespace qelvm::os
