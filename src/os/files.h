// Files: opening a file by name, and reading it through its handle.
//
// Names are the platform's 8-bit paths in the ANSI code page,
// zero-terminated.  A function that returns VMError gives VME_OK or the
// mapped error of the failed call (error.h).
#pragma once

#include "qelvm32.h"

namespace qelvm::os {

// An open file as a FileSpec's osHandle holds it; 0 is no file.
using FileHandle = VMDWord;

enum class Access { kRead, kReadWrite, kAttributes };  // kAttributes: no data access
enum class Sharing { kRead, kReadWrite, kAll };        // kAll: read, write and delete
enum class Disposition { kExisting, kCreateAlways };

// Opens (kExisting) or creates, emptying what is there (kCreateAlways),
// the file `name` with normal attributes.  0 with *file set, or the mapped
// error with *file 0.  An open for kAttributes takes no data access, so
// other programs' sharing never refuses it; a directory is refused.  A
// name of 260 characters or more is refused by Windows unless the host
// opts into long paths (Windows 10 and later).
VMError openFile(const char *name, Access access, Sharing sharing, Disposition disposition,
                 FileHandle *file);

// Closes the file: VME_OK or the mapped error (the handle is gone either way).
VMError closeFile(FileHandle file);

// Moves the file pointer to pos bytes from the start; *landed is where it
// went.  The distance is signed: pos at or above 2^31 is a negative seek,
// which the platform refuses (its mapped error).
VMError seek(FileHandle file, VMDWord pos, VMDWord *landed);

// One platform read of count bytes at the file pointer.  *moved is the
// number of bytes moved, 0 at the end of the file.
VMError read(FileHandle file, void *dst, VMDWord count, VMDWord *moved);

// The same at pos: the file pointer moved there first (as seek), then one
// read.  The mapped error of either step (pos at or above 2^31 is refused
// as seek refuses it), or VME_TRANSFER when the pointer lands elsewhere
// (nothing moved).
VMError readAt(FileHandle file, VMDWord pos, void *dst, VMDWord count, VMDWord *moved);

// The file's length, all 64 bits of it, from the handle.
VMError lengthOf(FileHandle file, unsigned long long *length);

}  // namespace qelvm::os
