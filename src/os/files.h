// Files: open files through their handles, and files by name.
//
// Names are the platform's 8-bit paths in the ANSI code page,
// zero-terminated; callers holding a FileSpec check its name with
// nameTerminated() first.  A function that returns VMError gives VME_OK or
// the mapped error of the failed call (error.h), whose number the caller
// can compare with the kError numbers there to tell causes apart.
//
//   1. Open files: open, close, position, transfer, length, facts, identity
//   2. Files by name: attributes, facts, search, delete, moves
//
// The lagging directory entry.  NTFS brings a file's directory entry (the
// length and last-write time a directory search reports) up to date
// lazily while a handle to the file is open, so that while another program
// holds a file open and writes it, a search reports a length and time
// older than the file's own; the entry catches up when the last handle
// closes.  A query of the file itself (factsOf through a handle,
// attributeFacts by name) reads the file's own record and is never behind.
// Wine updates the entry at once; the tests play the lag
// (StaleDirectoryEntry).  Every mention of this elsewhere points here.
#pragma once

#include "os/time.h"
#include "qelvm32.h"

namespace qelvm::os {

// ---- 1. Open files -------------------------------------------------------

// An open file as a FileSpec's osHandle holds it; 0 is no file.
using FileHandle = VMDWord;

// What a file says of itself (or what its directory entry says: findFirst).
struct FileFacts {
  FileTime lastWrite;         // universal time
  unsigned long long length;  // bytes, all 64 bits
};

// Which file it is: its volume's serial number and its index there (0 when
// the file system gives files none).
struct FileIdentity {
  VMDWord volume;
  unsigned long long index;
};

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

// Moves the file pointer to the end: *length is the file's length, all 64
// bits of it.
VMError seekEnd(FileHandle file, unsigned long long *length);

// One platform read or write of count bytes at the file pointer.  *moved
// is the number of bytes moved: a read gives 0 at the end of the file, and
// a write can report success with fewer bytes than asked (Wine passes a
// short write of the file system underneath through, as when a disk fills
// mid-write, where Windows fails the call).  A full disk gives
// VME_DISKFULL.
VMError read(FileHandle file, void *dst, VMDWord count, VMDWord *moved);
VMError write(FileHandle file, const void *src, VMDWord count, VMDWord *moved);

// The same at pos: the file pointer moved there first (as seek), then one
// read or write.  The mapped error of either step (pos at or above 2^31 is
// refused as seek refuses it), or VME_TRANSFER when the pointer lands
// elsewhere (nothing moved).  One operation, so that a platform with a
// cheaper positioned transfer can use it; where the file pointer is
// already at pos, read and write alone do.
VMError readAt(FileHandle file, VMDWord pos, void *dst, VMDWord count, VMDWord *moved);
VMError writeAt(FileHandle file, VMDWord pos, const void *src, VMDWord count, VMDWord *moved);

// Ends the file at the file pointer, cutting or reserving (a grown file
// reads as zeros; its space is taken, not written).
VMError setEnd(FileHandle file);

// The file's length, all 64 bits of it, from the handle.
VMError lengthOf(FileHandle file, unsigned long long *length);

// The file's length and last-write time, from the handle.
VMError factsOf(FileHandle file, FileFacts *facts);

// The file's volume and index, from the handle.
VMError identityOf(FileHandle file, FileIdentity *identity);

// The file's index on its volume alone (0 when the file system gives
// none), from the handle: far cheaper than identityOf on some platforms,
// which ask the volume too (about 250 us a call under Wine).
VMError indexOf(FileHandle file, unsigned long long *index);

// Gives the file the last-write time `lastWrite` (universal).
VMError setLastWrite(FileHandle file, FileTime lastWrite);

// ---- 2. Files by name ----------------------------------------------------

// File attributes the library reads.
inline constexpr VMDWord kAttributeReadOnly = 0x1;    // FILE_ATTRIBUTE_READONLY
inline constexpr VMDWord kAttributeDirectory = 0x10;  // FILE_ATTRIBUTE_DIRECTORY

// The attributes of a file or directory; kErrorFileNotFound or
// kErrorPathNotFound when nothing is there.  A file can be there although
// its attributes are refused: on Windows a file the system holds open
// (pagefile.sys) gives kErrorSharingViolation, and a file in a directory
// that may be listed but not opened kErrorAccessDenied.
VMError attributesOf(const char *name, VMDWord *attributes);

// What a file or directory holds of itself, by name: every name of one
// file gives the same (they are read from the file's own record, not from
// its directory entry, which can lag: above).
struct NameFacts {
  VMDWord attributes;
  FileTime created, lastWrite;  // universal time
  unsigned long long length;    // bytes, all 64 bits
};

// NameFacts of name; failures as attributesOf's.
VMError attributeFacts(const char *name, NameFacts *facts);

// Clears a file's attributes (read-only among them).
VMError clearAttributes(const char *name);

// The directory search: the first entry that name (which may hold
// wildcard characters) matches, with what the entry records, which can
// lag behind the file (above).  A drive root and a directory written with
// its trailing backslash match nothing.
VMError findFirst(const char *name, FileFacts *entry);

VMError deleteFile(const char *name);

// Moves a file to a name that is free, also across volumes (a copy and a
// delete there).
VMError moveFile(const char *from, const char *to);

// Moves a file onto `to`, replacing a file there, on one volume: it
// happens wholly or not at all.  kErrorNotSameDevice across volumes (no
// leave to copy is given); VME_NOPROC where the platform has no replacing
// move (the Windows 95 family).
VMError moveReplacing(const char *from, const char *to);

// The structured-storage service: gives the compound file `name` the
// last-write time `lastWrite` (universal).  False when it refuses, as it
// always does under Wine 8 (0x800300FF); Windows sets the time.
bool setStorageTime(const char *name, FileTime lastWrite);

}  // namespace qelvm::os
