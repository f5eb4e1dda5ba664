// Native files: giving up and taking back a file's operating-system handle
// (the detached mode), the platform calls on a FileSpec's name, and
// temporary files.
#pragma once

#include <windows.h>

#include "qelvm32.h"

namespace qelvm::fm {

// The operating-system handle held in osHandle (0 = none).
inline HANDLE handleOf(const FileSpec *spec) {
  return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(spec->osHandle));
}

// Closes osHandle if held; a detached file also records its last-write
// stamp in savedStamp.  FSF_OPEN is not touched.
void releaseHandle(FileSpec *spec);

// Opens the file again by name with the access and sharing its flags say,
// positions at curPos and, when detached, refuses a file changed since the
// release (VME_CHANGED).  On failure the file counts as closed.
VMError acquireHandle(FileSpec *spec);

// The platform calls on a native FileSpec's name (CreateFileA with
// normal attributes, FindFirstFileA).  A name without its terminator inside
// the field names no file: the call fails as the platform fails an
// over-long path (ERROR_FILENAME_EXCED_RANGE).
HANDLE openByName(const FileSpec *spec, DWORD access, DWORD share, DWORD disposition);
HANDLE findByName(const FileSpec *spec, WIN32_FIND_DATAA *entry);

// Moves the file pointer to pos from the start: 0, the mapped error (also
// for pos at or above 2^31, which the platform's signed distance cannot
// reach), or VME_TRANSFER when the pointer lands elsewhere.
VMError seekTo(HANDLE file, VMDWord pos);

// Native positions and lengths stay below 2^31 (kNativeLimit), where the
// platform's signed distance stops.  A longer file gives the status of a
// position beyond that (ERROR_NEGATIVE_SEEK, mapped), never a cut length.
inline constexpr unsigned long long kNativeLimit = 0x80000000ull;
VMError tooLongStatus();

// What a file says of itself: its length and last-write time.  Not what
// its directory entry says: NTFS brings an entry up to date lazily while
// the file is open, so a search can report an old size and time.
struct FileFacts {
  FILETIME lastWrite;        // universal time
  unsigned long long length; // bytes, all 64 bits
};

// The facts of a native FileSpec's file, from its handle when it holds
// one, else from a short open of its name for attributes only, shared for
// reading, writing and deleting: such an open takes no data access, so the
// sharing of other programs' handles never refuses it and it never refuses
// them.  The directory search stands in (its entry's values) for a name
// with wildcard characters (the first match), for a directory (which
// reports its own time), and wherever the short open is refused (a file
// denied even attribute access): what the search finds today is still
// found.  False, with the search's last error, when nothing is found.
bool factsOf(const FileSpec *spec, FileFacts &facts);

// Which file a name leads to: its volume's serial number and its index on
// that volume, through the same short open.  False when the open is
// refused or the file system gives files no index (0).
struct FileIdentity {
  DWORD volume;
  unsigned long long index;
};
bool identityOf(const char *name, FileIdentity &identity);

// The platform's temporary directory into dir (MAX_PATH bytes); false when
// it gives none, or a path of 260 characters or more.
bool tempDirectory(char *dir);

// Has the platform make a new, empty file with a unique name in dir, named
// after the prefix in tag (its bytes up to the first zero, of which the
// platform uses at most three); its full path goes to made (MAX_PATH
// bytes).  False when the platform refuses, or names a file it did not
// make.
bool makeTempFileIn(const char *dir, VMDWord tag, char *made);

}  // namespace qelvm::fm
