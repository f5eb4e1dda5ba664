// Native files: the kind of file whose FileSpec has fsId 0 (kNativeFiles in
// kind_core.h), reached through the platform room (os/files.h).  An open native
// file holds at most one handle, in osHandle (0: none); a detached file
// gives it up after every operation and takes it back by name, refusing
// a file another program changed meanwhile.
#pragma once

#include "os/files.h"
#include "qelvm32.h"

namespace qelvm::fm {

using os::FileFacts;
using os::FileIdentity;

// ---- A FileSpec's name and the platform --------------------------------------

// FMWInitFS with spec not null: a native FileSpec of path (its full form)
// and tag.
void fmWInitFS(FileSpec *spec, const char *path, VMDWord tag);

// The platform's directory search on a native FileSpec's name
// (os::findFirst).  A name without its terminator inside the field names
// no file: the call fails as the platform fails an over-long path
// (kErrorFilenameExcedRange, mapped).
VMError findByName(const FileSpec *spec, FileFacts *entry);

// What a file says of itself: its length and last-write time, not what its
// directory entry says, which can lag behind the file (os/files.h).
//
// factsByName: from a short open of the name for attributes only, shared
// for reading, writing and deleting: such an open takes no data access, so
// the sharing of other programs' handles never refuses it and it never
// refuses them.  The directory search stands in (its entry's values) for a
// name with wildcard characters (the first match), for a directory (which
// reports its own time), and wherever the short open is refused (a file
// denied even attribute access): what the search finds today is still
// found.  VME_OK, or the search's status when nothing is found.
// factsOf: the same, from the FileSpec's handle first when it holds one.
VMError factsByName(const FileSpec *spec, FileFacts &facts);
VMError factsOf(const FileSpec *spec, FileFacts &facts);

// A disk file's last-write time as a local stamp, from factsOf, or from
// factsByName where the record's handle field is not the library's (an
// FS_STORAGE record's own fields lie there).  ERROR_FILE_NOT_FOUND for an
// empty name.
VMError diskTime(FileSpec *spec, bool byHandle, DosDateTime *out);

// Whether the names a and b (both there) lead to one file, through the
// same short open of each: by their indexes on their volumes, the volumes
// (a far dearer query) asked only where the indexes agree.  *known is
// false when an open is refused or the file system gives files no index
// (0): the answer is then no answer.
bool oneFile(const char *a, const char *b, bool *known);

// Has the platform make a new, empty file with a unique name in dir, named
// after the prefix in tag (its bytes up to the first zero, of which the
// platform uses at most three); its full path goes to made (kPathRoom
// bytes).  False when the platform refuses, or names a file it did not
// make.
bool makeTempFileIn(const char *dir, VMDWord tag, char *made);

// ---- The handle ----------------------------------------------------------------

// Closes osHandle if held; a detached file also records its last-write
// stamp in savedStamp.  FSF_OPEN is not touched.
void releaseHandle(FileSpec *spec);

// Opens the file again by name with the access and sharing its flags say,
// positions at curPos and, when detached, refuses a file changed since the
// release (VME_CHANGED).  On failure the file counts as closed.
VMError acquireHandle(FileSpec *spec);

// Native positions and lengths stay below 2^31 (kNativeLimit), where the
// platform's signed distance stops.  A longer file gives the status of a
// position beyond that (kErrorNegativeSeek, mapped), never a cut length.
inline constexpr unsigned long long kNativeLimit = 0x80000000ull;

}  // namespace qelvm::fm
