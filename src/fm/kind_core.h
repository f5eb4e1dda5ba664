// The kinds of file, and the one place that decides what a file's kind
// changes.  The cores of the exports (open_core, transfer_core,
// wholefile_core, times_core, queries_core) read the same for every kind
// of file: they take the steps every file takes (the buffering layer's,
// the flags, the positions) and ask the file's kind, found by kindOf(),
// for the rest.  Each slot's contract is written here, once.
//
//   kNativeFiles     fsId 0: the platform's files through the room, the
//                    handle held in the FileSpec, the detached mode
//                    (native_core.cpp)
//   kInstalledFiles  the file systems the host installs: their SFMProcs
//                    entry points through the dispatcher
//                    (installed_core.cpp)
//   kStorageFiles    FS_STORAGE, an installed file system whose names are
//                    native paths: its times and renames are the disk's
//                    (installed_core.cpp)
#pragma once

#include "qelvm32.h"

namespace qelvm::fm {

// How a file grows in setLength: by a space written at its new last byte
// (FMSetEOF, as hosts see it), or by reserving the space without writing
// (the copy, which writes every byte of the new length anyway).
enum class Growth { kLastByte, kReserve };

struct FileKind {
  // ---- Open files ------------------------------------------------------

  // Opens the file in `mode` (create false) or creates it, emptying what
  // is there, as mode 1 (create true).  VME_OK with FSF_OPEN set, or the
  // open's status with FSF_OPEN clear.  The buffering layer's steps are
  // the caller's.
  VMError (*open)(FileSpec *spec, bool create, VMDWord mode);

  // Closes a file that is open (FSF_OPEN set).  Nothing is reported; the
  // caller clears FSF_OPEN and FSF_MARK.
  void (*close)(FileSpec *spec);

  // FMCheckAccess's check: commits a file open for writing and opens it
  // again at curPos.  VME_OK (also when there is nothing to check) or the
  // status of the step that failed.
  VMError (*commit)(FileSpec *spec);

  // Takes back what a transfer needs and the file may have given up (a
  // native file's handle, by name, with the detached check).  VME_OK, or
  // the reason it cannot be had: the file then counts as closed.
  VMError (*hold)(FileSpec *spec);

  // Gives up what the file holds of the platform while it stays open (a
  // native file's handle, noting a detached file's stamp), and what a file
  // that counts as closed still holds (a handle a transfer took by name).
  void (*release)(FileSpec *spec);

  // Moves count bytes at pos beneath the buffering layer.  VME_OK with
  // curPos at pos + count, or the status (a short transfer VME_TRANSFER,
  // curPos then past what moved).  Counts above 65,535 only where spans()
  // says so; a write past the end grows the file.
  VMError (*read)(FileSpec *spec, VMDWord pos, VMDWord count, void *dst);
  VMError (*write)(FileSpec *spec, VMDWord pos, VMDWord count, const void *src);

  // The buffering layer's fill: at most count bytes at pos beneath the
  // layer, as many as the file holds there.  VME_OK with *got of them (at
  // least 1), or the status (a fill at or past the end fails); curPos is
  // the caller's.
  VMError (*readUpTo)(FileSpec *spec, VMDWord pos, VMDWord count, void *dst, VMDWord *got);

  // Whether the copy may move several of its steps in one transfer (no
  // host sees a native file's transfers; a detached file checks its stamp
  // at every step).
  bool (*spans)(const FileSpec *spec);

  // Whether others may change the file's end between the library's calls
  // (a native file shared for writing, or detached without a handle): the
  // buffering layer then asks for the end at every write, not once per
  // pending run.
  bool (*othersMayWrite)(const FileSpec *spec);

  // Whether the file's length is known without asking anyone (neither the
  // platform nor a file system's entry point), and nobody else may change
  // it: a read buffer's bytes then lie within the file.
  bool (*lengthKnown)(const FileSpec *spec);

  // The file's length, beneath the buffering layer: VME_OK with length
  // and curPos set to it, or the status with length 0 (curPos as
  // fileLength in transfer_core.h says).
  VMError (*length)(FileSpec *spec, VMDWord &length);

  // Cuts or grows the file to newLength, after the buffering layer's step.
  // VME_OK or the status; curPos is the caller's.
  VMError (*setLength)(FileSpec *spec, VMDWord newLength, Growth growth);

  // Commits what the platform or the file system holds, after the
  // buffering layer's write-out.  VME_OK or the status.
  VMError (*flush)(FileSpec *spec);

  // ---- Files by name -----------------------------------------------------

  // Removes the file, which is closed.  Nothing is reported.
  void (*remove)(FileSpec *spec);

  // Whether a and b (of this kind both) name one file: nonzero when they do.
  VMBool (*sameFile)(FileSpec *a, FileSpec *b);

  // The last-write stamp into *out (which is 0 on entry): VME_OK (a kind
  // without file times leaves 0), or the status.
  VMError (*time)(FileSpec *spec, DosDateTime *out);

  // Gives the file the last-write stamp value (not 0): VME_OK or the status.
  // Where setTimeOpens, a closed file is opened for writing first and
  // closed again afterwards, by the caller (FMOpen's and FMClose's cores,
  // the buffering layer's steps with them).
  VMError (*setTime)(FileSpec *spec, DosDateTime value);
  bool setTimeOpens;

  // Gives `from` the name held in `to`, after the buffering layer's
  // write-outs: VME_OK or the status, both files as they were after a
  // failure.  Where renameReopens, the caller closes an open `from` (and
  // an open `to`) first and opens `from` again afterwards, in the mode it
  // had (the outcome not reported).
  VMError (*rename)(FileSpec *from, FileSpec *to);
  bool renameReopens;

  // The bytes the file takes (its physical size), after the buffering
  // layer's write-out; 0 when it cannot be had.
  VMDWord (*physicalSize)(FileSpec *spec);

  // ---- The copy's source -----------------------------------------------------

  // Whether the file can be a copy's source at all (false: VME_NOSOURCE
  // before anything is opened).
  bool (*present)(FileSpec *spec);

  // The stamp a copy of the file carries: VME_OK or the status.
  VMError (*copyStamp)(FileSpec *spec, DosDateTime *stamp);
};

extern const FileKind kNativeFiles;
extern const FileKind kInstalledFiles;
extern const FileKind kStorageFiles;

inline const FileKind &kindOf(const FileSpec *spec) {
  return spec->fsId == FS_NATIVE    ? kNativeFiles
         : spec->fsId == FS_STORAGE ? kStorageFiles
                                    : kInstalledFiles;
}

}  // namespace qelvm::fm
