// Whole-file operations on FileSpecs that need not be open: the cores of
// FMCopyEx, FMRename, FMDelete, FMSameFile and FMISetTime (wholefile.cpp),
// the same for every kind of file, and the moves and same-file test of
// native paths that native and FS_STORAGE files share.
#pragma once

#include <cstddef>

#include "qelvm32.h"

namespace qelvm::fm {

// ---- The exports' cores (FileSpecs not null) ------------------------------------

VMBool fmSameFile(FileSpec *a, FileSpec *b);
VMError fmISetTime(FileSpec *spec, DosDateTime value);
void fmDelete(FileSpec *spec);
VMError fmCopyEx(FileSpec *src, FileSpec *dst, FMCopyProgress progress, VMDWord user);
VMError fmRename(FileSpec *from, FileSpec *to);

// ---- Native paths -------------------------------------------------------------------

// Whether two native paths name one file: one volume and file index where
// both files can be opened, else equal full paths ignoring case (character
// by character), else equal short paths (which only existing files have).
bool sameNativeFile(const char *a, const char *b);

// Moves the file `from` to the name `to`, replacing a file there only when
// the move succeeds: VME_OK, or the mapped error with both files as they
// were, or (across volumes only) VME_COPIED: `to` holds the file and
// `from` could not be removed, nor `to` given back its old content, which
// stays beside it under a fresh name (os::Fresh::kBackup).  Uses the
// platform's replacing rename on one volume; across volumes a copy beside
// `to` that takes its name in one step with the old file kept, the source
// deleted last; where the platform has no replacing move, moveAside.
VMError moveReplacing(const char *from, const char *to);

// The same with plain moves only: a file at `to` is parked under a unique
// name beside it, and put back when the move fails.
VMError moveAside(const char *from, const char *to);

// Moves the disk file named by from onto to's name (moveReplacing); on
// success from takes that name and is no longer a temporary FileSpec.
// VME_FAILED for a name without its terminator.
VMError moveOnDisk(FileSpec *from, const FileSpec *to);

// Copies a name into a field of `room` bytes: at most room - 1 characters,
// zero-filled behind.
void copyName(char *field, const char *name, std::size_t room);

}  // namespace qelvm::fm
