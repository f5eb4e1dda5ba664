// The file manager's platform room: everything the file manager asks of
// the platform (files, names, disks, times, memory) goes through the
// functions declared here.  os.cpp implements them with the Windows
// calls and is the only file of the file manager that includes the
// platform's headers; above it the file manager is platform-free and
// builds natively, where its tests give it a platform of their own.
//
// What every function here keeps to (an implementer's contract):
//   - A function that returns VMError gives VME_OK, or the platform's error
//     mapped to its status word at the point of failure (statusFromOsError
//     of the platform's error number).  Errors 1 to 88 are their own status
//     words, so the logic tells causes apart by comparing a status with the
//     kError numbers below.  A bool says only whether the call worked.
//   - Names are the platform's 8-bit paths, zero-terminated; callers check
//     a FileSpec's name with nameTerminated() first.  Output paths are
//     kPathRoom bytes, terminated.
//   - Times are FileTime values: 100-ns ticks since 1 January 1601, in
//     universal time unless a name says local.
//   - One function is one platform operation as the file manager uses it;
//     the number and order of the platform calls behind each is fixed
//     (the fault sweeps count them).
//
//   1. Types and the platform's error numbers the logic names
//   2. Open files: open, close, position, transfer, length, facts, identity
//   3. Files by name: attributes, search, delete, moves, copies
//   4. Names: full and short forms, comparison, lead bytes, directories
//   5. Temporary and fresh names
//   6. Disks: geometry, drive letters, connections
//   7. Times: conversions, calendar, the clock, text
//   8. Memory: movable global blocks
//   9. The error mode and waiting
#pragma once

#include "util/path_core.h"
#include "qelvm32.h"

namespace qelvm::fm::os {

// ---- 1. Types and error numbers ------------------------------------------

// An open file as a FileSpec's osHandle holds it; 0 is no file.
using FileHandle = VMDWord;

// 100-ns ticks since 1 January 1601.
using FileTime = unsigned long long;

// What a file says of itself (or what its directory entry says: see
// findFirst).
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

// A disk as the platform measures it; the allocation unit is
// sectorsPerCluster x bytesPerSector bytes.
struct DiskGeometry {
  VMDWord sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
};

// A time in calendar form (the fields of the platform's SYSTEMTIME).
struct Calendar {
  VMWord year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

// A movable block of the platform's global memory (an HGLOBAL).
using Block = VMHandle;

// The platform's error numbers the logic names (os.cpp checks each).
inline constexpr unsigned long kErrorFileNotFound = 2;          // ERROR_FILE_NOT_FOUND
inline constexpr unsigned long kErrorPathNotFound = 3;          // ERROR_PATH_NOT_FOUND
inline constexpr unsigned long kErrorAccessDenied = 5;          // ERROR_ACCESS_DENIED
inline constexpr unsigned long kErrorNotSameDevice = 17;        // ERROR_NOT_SAME_DEVICE
inline constexpr unsigned long kErrorSharingViolation = 32;     // ERROR_SHARING_VIOLATION
inline constexpr unsigned long kErrorLockViolation = 33;        // ERROR_LOCK_VIOLATION
inline constexpr unsigned long kErrorNegativeSeek = 131;        // ERROR_NEGATIVE_SEEK
inline constexpr unsigned long kErrorFilenameExcedRange = 206;  // ERROR_FILENAME_EXCED_RANGE

// File attributes the logic reads.
inline constexpr VMDWord kAttributeReadOnly = 0x1;    // FILE_ATTRIBUTE_READONLY
inline constexpr VMDWord kAttributeDirectory = 0x10;  // FILE_ATTRIBUTE_DIRECTORY

// ---- 2. Open files -------------------------------------------------------

enum class Access { kRead, kReadWrite, kAttributes };  // kAttributes: no data access
enum class Sharing { kRead, kReadWrite, kAll };        // kAll: read, write and delete
enum class Disposition { kExisting, kCreateAlways };

// Opens (kExisting) or creates, emptying what is there (kCreateAlways),
// the file `name` with normal attributes.  0 with *file set, or the mapped
// error with *file 0.  An open for kAttributes takes no data access, so
// other programs' sharing never refuses it; a directory is refused.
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
// a write can report success with fewer bytes than asked (some platforms
// pass a short write of the file system underneath through, e.g. as a
// disk fills).  A full disk gives VME_DISKFULL.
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

// ---- 3. Files by name ----------------------------------------------------

// The attributes of a file or directory; kErrorFileNotFound or
// kErrorPathNotFound when nothing is there.
VMError attributesOf(const char *name, VMDWord *attributes);

// What a file or directory holds of itself, by name: every name of one
// file gives the same (they are read from the file's own record, not from
// its directory entry, which lags behind a file open elsewhere).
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
// wildcard characters) matches, with what the entry records.  NTFS brings
// an entry up to date lazily while the file is open, so its length and
// time can be older than the file's own.  A drive root and a directory
// written with its trailing backslash match nothing.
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
// last-write time `lastWrite` (universal).  False when it refuses.
bool setStorageTime(const char *name, FileTime lastWrite);

// ---- 4. Names --------------------------------------------------------------

// The full form of path, resolved against the current directory, into out
// (kPathRoom bytes).  False when the platform cannot form it or it does
// not fit; out is then not to be used.
bool fullPath(const char *path, char *out);

// The short (8.3) form of an existing path into out (kPathRoom bytes);
// false when there is none that fits.
bool shortPath(const char *path, char *out);

// Whether two paths are equal ignoring case, character by character in the
// ANSI code page (each character upper-cased on its own, as file systems
// compare names), not by the locale's linguistic rules.
bool sameName(const char *a, const char *b);

// Whether a byte opens a double-byte character of the ANSI code page.
bool isLeadByte(unsigned char byte);

// The host executable's path and the current directory into out (kPathRoom
// bytes); false when the platform gives none or it does not fit.
bool modulePath(char *out);
bool currentDirectory(char *out);

// ---- 5. Temporary and fresh names ------------------------------------------

// The platform's temporary directory into dir (kPathRoom bytes); false
// when it gives none, or a path of 260 characters or more.
bool tempDirectory(char *dir);

// The platform's temporary name: a new empty file with a unique name in
// dir, named after prefix (of which the platform uses at most three
// characters); its path goes to made (kPathRoom bytes).  False when the
// platform refuses, also for a dir of more than kPathRoom - 14 characters
// (which Windows refuses and some platforms take).  The platform can give
// a name without having made its file (a volume out of free directory
// entries): callers check.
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
// made (kPathRoom bytes).  0, or the mapped error of the first other
// failure (a copy that failed half-way is removed); a volume without
// second names (FAT) refuses the link.
VMError moveToFreshName(const char *from, const char *dir, Fresh kind, char *made);
VMError copyToFreshName(const char *from, const char *dir, Fresh kind, char *made);
VMError linkToFreshName(const char *from, const char *dir, Fresh kind, char *made);

// ---- 6. Disks ----------------------------------------------------------------

// Measures the disk of root ("X:\" or "\\server\share\"; null for the
// current drive).  False when the platform cannot.
bool diskGeometry(const char *root, DiskGeometry *geometry);

// The name of the file system of the volume that holds `path` ("NTFS",
// "FAT32", ...) into name (kFileSystemRoom bytes); false when the platform
// cannot tell.
inline constexpr unsigned kFileSystemRoom = 32;
bool fileSystemOf(const char *path, char *name);

// The drive letters in use: bit 0 for A, bit 1 for B, ...
VMDWord drivesInUse();

// Connects the network name `remote` to the local drive `local` ("x:")
// without a password, for the moment only (never remembered for later
// logons), and removes that connection again (forced, even with files open
// on it).
bool connectDrive(const char *remote, const char *local);
void disconnectDrive(const char *local);

// ---- 7. Times ----------------------------------------------------------------

// A packed MS-DOS date and time to a file time, without a change of zone.
VMError dosToFileTime(DosDateTime value, FileTime *out);

// A packed MS-DOS date and time from a file time (years 1980 to 2107; not
// every platform refuses one beyond, some wrap it).  False when it does
// not convert.
bool fileTimeToDos(FileTime time, DosDateTime *out);

// Local and universal time, with the bias in effect at the moment of the
// call (so across a change to or from daylight saving time the same
// universal time converts to another local time).
VMError localToUniversal(FileTime local, FileTime *universal);
VMError universalToLocal(FileTime universal, FileTime *local);

// A file time in calendar form; false only beyond the year 30,000.
bool calendarOf(FileTime time, Calendar *calendar);

// The current time (universal); false when it does not convert.
bool now(FileTime *universal);

// The date (short form) and the time (without seconds) of calendar in the
// user's locale into out (size characters, terminator included): the
// characters written with the terminator, or 0 when it does not fit.
int dateText(const Calendar &calendar, char *out, int size);
int timeText(const Calendar &calendar, char *out, int size);

// ---- 8. Memory ----------------------------------------------------------------

// Movable blocks of global memory, locked only while in use: null when
// the platform has none to give.
Block allocBlock(VMDWord size);
void *lockBlock(Block block);  // null when it cannot be locked
void unlockBlock(Block block);
void freeBlock(Block block);

// MMResizeHandle: 0 with *block the resized block, else its status and
// *block as it was.
VMError resizeBlock(Block *block, VMDWord size);

// MMAllocLargest: the largest movable block of at most 63,488 bytes to be
// had, unlocked; *size its size (0 with null).
Block allocLargestBlock(VMWord *size);

// The buffering layer's memory: shared movable blocks, cleared when zero
// is set, locked from allocation until freed (one address for life).
void *allocLocked(VMDWord size, bool zero);
void freeLocked(void *memory);

// ---- 9. The error mode and waiting -------------------------------------------------

// Turns the platform's critical-error boxes off (a closed and reopened
// file must not show one); restoreErrorMode gives back what was before.
unsigned quietErrorMode();
void restoreErrorMode(unsigned previous);

// Waits about `milliseconds` (the platform's timer rounds it up to its own
// tick).
void pause(unsigned milliseconds);

}  // namespace qelvm::fm::os
