/*
 * qelvm32.h - the public interface of QELVM32.dll
 *
 * One portable layer between a 32-bit Windows host application and the
 * operating system: a file manager over caller-owned FileSpec records,
 * memory and clipboard files, a strip-wise LZW codec, language resource
 * modules, and small utilities.  Valid C (C99) and C++.
 *
 * Divisions of this file:
 *   1. Calling conventions and basic types
 *   2. Status words (the whole status space)
 *   3. Records shared with the host (packed, little-endian, checked below)
 *   4. Exports, by family, each below the comment that is its contract
 *   5. Layout checks
 *
 * Instruction set: the DLL is built for i686 with SSE2; on a processor
 * without SSE2 it refuses to load (its entry point returns FALSE, and
 * LoadLibrary fails with ERROR_DLL_INIT_FAILED).
 *
 * Conventions at the boundary:
 *   - Every export with a fixed argument list is __stdcall (QELVMAPI); the
 *     three variadic exports FMCreateSpec, lsprintf and DBPrintf are __cdecl
 *     (QELVMAPIV).  Every function the host hands in (SFMProcs entry points,
 *     the copy progress callback) is __stdcall.
 *   - Status words, file-system identifiers and single-transfer byte counts
 *     are 16-bit; positions, lengths, handles and tags are 32-bit.  A 16-bit
 *     argument still occupies a 4-byte stack slot.
 *   - No export throws, aborts, prints or logs: failures are status words or
 *     the failure value of the export's result (0, null, 0xFFFF).
 *   - Library state is process-wide and unguarded: call from one thread at
 *     a time.
 */
#ifndef QELVM32_H
#define QELVM32_H

/* QELVM32.dll is a 32-bit DLL: every record, handle and pointer at its
 * boundary is 32-bit, and a 64-bit process cannot load it.  Off Windows the
 * header serves only the library's platform-free cores (tests, fuzzing),
 * whose records hold no pointers. */
#if defined(_WIN64) || \
    (defined(_WIN32) && defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ != 4)
#  error "qelvm32.h: QELVM32.dll is a 32-bit DLL; build the host as 32-bit x86 (i686-w64-mingw32, or MSVC for x86)"
#endif

/* ---------------------------------------------------------------------- */
/* 1. Calling conventions and basic types                                 */
/* ---------------------------------------------------------------------- */

/* The library's version, written here only: VMRevision(), the DLL's version
 * resource (major.minor.build.0) and the build's version are made from it.
 * It is the interface's version, the same for every build of it, and what a
 * host compares.  Two builds are told apart by their build identity: the
 * source revision they were made from (12 hex digits, "-modified" when the
 * tree differed from it, "unknown" without one), the string "BuildIdentity"
 * of the DLL's version resource (`qelvm --version` shows it). */
#define QELVM_VERSION_MAJOR 2
#define QELVM_VERSION_MINOR 7
#define QELVM_VERSION_BUILD 65535
/* VMRevision(): high word major and minor (a byte each), low word build. */
#define QELVM_REVISION (QELVM_VERSION_MAJOR * 0x1000000UL + \
                        QELVM_VERSION_MINOR * 0x10000UL + QELVM_VERSION_BUILD)

#ifndef RC_INVOKED

#include <stddef.h>

#if defined(_WIN32)
#  define QELVMAPI  __stdcall
#  define QELVMAPIV __cdecl
#  define QELVMCALLBACK __stdcall
/* There is no static library: the DLL does work of its own when a process
 * loads it (the processor check, the registry script beside the host). */
#  if defined(QELVM_BUILD)
#    define QELVMEXTERN extern
#  else
#    define QELVMEXTERN extern __declspec(dllimport)
#  endif
#else
/* Off Windows only the platform-free cores and the file manager's logic
 * build (for their tests and fuzzing). */
#  define QELVMAPI
#  define QELVMAPIV
#  define QELVMCALLBACK
#  define QELVMEXTERN extern
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char  VMByte;
typedef unsigned short VMWord;    /* unsigned 16-bit */
typedef short          VMShort;   /* signed 16-bit */
typedef unsigned int   VMDWord;   /* unsigned 32-bit (int is 32-bit on every
                                     target of this library) */
typedef int            VMLong;    /* signed 32-bit */
typedef int            VMBool;    /* 32-bit truth value: nonzero is yes */

/* A movable Windows global memory block (HGLOBAL) and a module (HMODULE). */
typedef void *VMHandle;
typedef void *VMModule;

/* The 16-bit status word that nearly every export returns; 0 = success. */
typedef unsigned short VMError;

/* DosDateTime: packed MS-DOS date (high word) and time (low word), local
 * time.  time: bits 0-4 seconds/2, 5-10 minutes, 11-15 hours;
 * date: bits 0-4 day, 5-8 month, 9-15 years since 1980.  0 = no time. */
typedef unsigned int DosDateTime;

#endif /* !RC_INVOKED: the status codes below also key resource scripts */

/* ---------------------------------------------------------------------- */
/* 2. Status words                                                        */
/* ---------------------------------------------------------------------- */
/*
 *   0                 success
 *   1 .. 88           operating-system error number, passed through
 *   98                end of file: nothing more can be read
 *   99                disk full
 *   0xFFFF            failure without a code of its own (an OS error outside
 *                     1..88, a cancelled copy, refusals of the resource,
 *                     translation, time-setting and temporary-name calls)
 *   0x4000 .. 0x41FF  the library's own codes, below
 *
 * OS errors reach the status word through one mapping: 1..88 unchanged,
 * 110 (open failed) -> VME_OPEN, 112 (disk full) -> 99, else 0xFFFF; a call
 * that failed without setting an error (0) gives 0xFFFF too, never 0.
 */
#define VME_OK         0x0000
#define VME_EOF        0x0062  /* 98: end of file */
#define VME_DISKFULL   0x0063  /* 99: disk full */
#define VME_FAILED     0xFFFF  /* failure without a code of its own */

#define VME_NOMEM      0x4001  /* allocating a memory block failed */
#define VME_NOLOCK     0x4002  /* locking a movable block failed */
#define VME_NORESIZE   0x4004  /* resizing a movable block failed, or no block */
#define VME_CHANGED    0x4010  /* detached native file changed on disk meanwhile */
#define VME_TRANSFER   0x4011  /* short transfer, empty read, misplaced pointer,
                                  seek past the end */
#define VME_NOSPEC     0x4012  /* no FileSpec given, or its data is missing */
#define VME_CREATE     0x4013  /* creating a file failed */
#define VME_OPEN       0x4014  /* opening a file failed (also OS error 110) */
#define VME_ACCESS     0x4015  /* the write-access check lost the file */
#define VME_NOTRANS    0x4017  /* character translation is not active */
#define VME_NOPROC     0x4018  /* the file system lacks the operation */
#define VME_BADFS      0x4019  /* identifier of no installed file system */
#define VME_READONLY   0x401A  /* write or length change on a read-only file */
#define VME_TEMP       0x401B  /* making a temporary file failed */
#define VME_SAMEFILE   0x401F  /* copy source and destination are one file */
#define VME_NOSOURCE   0x4020  /* copy whose native source does not exist */
#define VME_COPIED     0x4022  /* rename across volumes: the file under both names */
#define VME_LZWLIMIT   0x4030  /* compressor cannot stay within its limits */
#define VME_LZWDATA    0x4031  /* compressed data inconsistent or too large */
#define VME_LZWHEADER  0x4032  /* compressed data do not start with a clear code */

#ifndef RC_INVOKED

/* ---------------------------------------------------------------------- */
/* 3. Records                                                             */
/* ---------------------------------------------------------------------- */

/* File-system identifiers: 0 native, 1.. installed, and two reserved ones. */
#define FS_NATIVE      0
#define FS_RESERVED    (-99)
#define FS_STORAGE     (-98)

/* FileSpec.flags */
#define FSF_DETACHED   0x01  /* give the OS handle up between operations */
#define FSF_WRITE      0x02  /* open for writing */
#define FSF_TEMP       0x04  /* no name of its own: a create makes a temp file */
#define FSF_OPEN       0x08  /* open */
#define FSF_MARK       0x20  /* the caller's mark, cleared at close */
#define FSF_SHAREWRITE 0x40  /* opened so that others may write too */

/* Open modes of FMOpen: read/write (others may read), read/write shared for
 * writing, anything else read only. */
#define FM_MODE_READ        0
#define FM_MODE_WRITE       1
#define FM_MODE_SHAREWRITE  300

#define FS_NAME_ROOM        32   /* name room of an installed file system */
#define FS_FIELDS_OFFSET    48   /* where a file system's own fields begin */

#pragma pack(push, 1)

/* The FileSpec record: owned by the host, 292 bytes, passed to every
 * file-manager call. */
typedef struct FileSpec {
  VMShort fsId;        /*   0: file-system identifier */
  VMDWord savedStamp;  /*   2: detached native file: last-write stamp at release */
  VMByte  flags;       /*   6: FSF_* */
  VMByte  bufSlot;     /*   7: buffering block number, 0 = none */
  VMDWord tag;         /*   8: the caller's value; native: temp-name prefix bytes */
  VMDWord curPos;      /*  12: current position */
  char    name[260];   /*  16: path (native, FS_STORAGE) or name of at most 31
                              characters; bytes 48.. then belong to the file system */
  VMDWord osHandle;    /* 276: native: the OS file handle while held, else 0 */
  VMByte  reserved[12];/* 280: untouched except that FMWInitFS clears it */
} FileSpec;

/* Memory-file fields, at byte 48 of a memory file's FileSpec. */
typedef struct MFSpecFields {
  VMDWord memHandle;   /* 48: the file's movable block, 0 = none */
  VMDWord memLength;   /* 52: the file's length in bytes */
} MFSpecFields;

/* Clipboard-file fields, at byte 48 of a clipboard file's FileSpec. */
typedef struct CFSpecFields {
  VMDWord memHandle;   /* 48: data block: the clipboard's (read) or own (write) */
  VMDWord memLength;   /* 52: length in bytes */
  VMWord  clipFormat;  /* 56: clipboard format, 0 = none */
  VMDWord clipOwner;   /* 58: window handle given to OpenClipboard (may be 0) */
} CFSpecFields;

#define MF_FIELDS(spec) ((MFSpecFields *)((char *)(spec) + FS_FIELDS_OFFSET))
#define CF_FIELDS(spec) ((CFSpecFields *)((char *)(spec) + FS_FIELDS_OFFSET))

/* Buffering request (14 bytes). */
typedef struct FMBufReqParms {
  VMDWord writeSize;   /* 0: write-behind buffer size, 0 = none */
  VMDWord readSize;    /* 4: size of each read buffer, 0 = none */
  VMWord  readCount;   /* 8: number of read buffers */
  VMDWord reserved;    /* 10: kept and compared with the request; no effect */
} FMBufReqParms;

/* The earlier record form written by FMNewToOld (136 bytes). */
typedef struct OldFileSpec {
  VMWord  flags;       /* 0: bits 0-2 = FSF_DETACHED, FSF_WRITE, FSF_TEMP */
  VMDWord tag;         /* 2 */
  VMWord  zero;        /* 6: 0 */
  char    path[128];   /* 8: zero-terminated */
} OldFileSpec;

/* The version-5 record read by FileSpec5to6 (142 bytes): the first 142
 * bytes of a FileSpec. */
typedef struct FileSpec5 {
  VMShort fsId;
  VMDWord savedStamp;
  VMByte  flags;
  VMByte  bufSlot;
  VMDWord tag;
  VMDWord curPos;
  char    name[126];
} FileSpec5;

#pragma pack(pop)

/*
 * SFMProcs - the eleven entry points of a file system, given to FMInstall
 * (which keeps a copy).  Every entry point is __stdcall and takes the
 * FileSpec first; an empty (null) slot is an operation the file system does
 * not provide, and the file manager answers VME_NOPROC for it.
 */
typedef struct SFMProcs {
  /* 0: FMCreateSpec.  args points at the first variable argument slot of
   *    the FMCreateSpec call (4-byte slots).  Bytes 0..47 are already
   *    cleared and fsId, tag and name set.  Result: the call's status. */
  VMError (QELVMCALLBACK *createSpec)(FileSpec *spec, const void *args);
  /* 1: FMOpenCreate: create or empty the file, open it for writing.
   *    FSF_WRITE is set before the call; FSF_OPEN set on 0, cleared else. */
  VMError (QELVMCALLBACK *openCreate)(FileSpec *spec);
  /* 2: FMOpen (and FMGetPhysSize with mode 0): open an existing file.
   *    FSF_WRITE is set for mode 1 or 300, cleared else, before the call. */
  VMError (QELVMCALLBACK *open)(FileSpec *spec, VMDWord mode);
  /* 3: FMDelete: remove the file.  Result ignored; FSF_OPEN and FSF_MARK
   *    are cleared afterwards. */
  VMError (QELVMCALLBACK *remove)(FileSpec *spec);
  /* 4: FMClose: close the file.  Result ignored, flags as for remove. */
  VMError (QELVMCALLBACK *close)(FileSpec *spec);
  /* 5: read count bytes (16-bit, widened) at pos into buffer.  Does not
   *    move curPos: the file manager sets it to pos + count on 0. */
  VMError (QELVMCALLBACK *read)(FileSpec *spec, VMDWord pos, VMDWord count, void *buffer);
  /* 6: write count bytes at pos.  Never has to grow the file: the file
   *    manager calls setEOF first for a write past the end. */
  VMError (QELVMCALLBACK *write)(FileSpec *spec, VMDWord pos, VMDWord count, const void *buffer);
  /* 7: FMFlush: commit what is pending.  Result: its status. */
  VMError (QELVMCALLBACK *flush)(FileSpec *spec);
  /* 8: FMSetEOF and writes past the end: set the length in bytes. */
  VMError (QELVMCALLBACK *setEOF)(FileSpec *spec, VMDWord newLength);
  /* 9: FMGetEOF: the length in bytes (no status; 0 when unknown). */
  VMDWord (QELVMCALLBACK *getEOF)(FileSpec *spec);
  /* 10: FMSameFile: nonzero when both name the same file. */
  VMBool  (QELVMCALLBACK *sameFile)(FileSpec *a, FileSpec *b);
} SFMProcs;

/* LZW compressor state: opaque to the host. */
typedef struct LzwCmState LzwCmState;

/* Descriptor that VDICheckFile compares a module file (PE32 or PE32+)
 * with.  The host stamps it from a known-good copy of the module: the
 * file's length and five fields of its PE headers, as they stand in the
 * file.  The size field comes first so that a later, longer record still
 * checks; a record with a smaller size is never read beyond it. */
#pragma pack(push, 1)
typedef struct VDIDescriptor {
  VMDWord size;              /* 0: sizeof(VDIDescriptor) (24) or more */
  VMDWord fileSize;          /* 4: length of the module file in bytes */
  VMWord  machine;           /* 8: PE file header: Machine */
  VMWord  numberOfSections;  /* 10: PE file header: NumberOfSections */
  VMDWord timeDateStamp;     /* 12: PE file header: TimeDateStamp */
  VMDWord sizeOfImage;       /* 16: PE optional header: SizeOfImage */
  VMDWord checkSum;          /* 20: PE optional header: CheckSum */
} VDIDescriptor;
#pragma pack(pop)

/* ---------------------------------------------------------------------- */
/* 4. Exports                                                             */
/* ---------------------------------------------------------------------- */
/* Each export's contract (its arguments, its result, the status words it can
 * return, and where it deliberately does something other than the plain
 * reading of its name would suggest, marked **Deliberately**) is written
 * once: in the comment above its declaration.  The reference doc/api.md is
 * made from these comments (cmake/exports.py).  A "see X" names the
 * family X below. */

/* --- Memory blocks ----------------------------------------------------- */
/* Fixed blocks carry their own handle in a 4-byte header and stay locked;
 * the caller deals in addresses.  Movable blocks are kept by handle.  Every
 * block is allocated `GMEM_MOVEABLE` only (not zeroed, not shared). */

/* A fixed block of `size` caller bytes (at most 65,531), locked.  Returns
 * its address, or null (size too large, no memory, lock failed; nothing
 * stays allocated). */
QELVMEXTERN void *  QELVMAPI MMGlobalFixAlloc(VMWord size);
/* Resizes a fixed block; contents up to the smaller size survive.  Returns
 * the new address (may differ), or null: over 65,531 bytes, no memory for
 * the new size, or an old block the platform cannot measure.  Null always
 * leaves the old block as it was: allocated, locked, at its address, with
 * its contents.  A null `addr` gives null.
 * **Deliberately**: the new size is a new fixed block, made and locked
 * before the old one is touched; the contents move over and only then is the
 * old block freed (a block resized in place may have moved and could not
 * always be locked again). */
QELVMEXTERN void *  QELVMAPI MMGlobalFixReAlloc(void *addr, VMWord size);
/* Unlocks and frees a fixed block.  A null address is ignored. */
QELVMEXTERN void    QELVMAPI MMGlobalFixFree(void *addr);
/* Resizes the movable block `*block` to `size` bytes and stores the new
 * handle through `block`.  0, or `VME_NORESIZE` (null `block`, or the resize
 * failed: `*block` unchanged).  A size of 0 leaves a discarded block, which
 * cannot be locked until it is resized to a nonzero size (as the platform's
 * own resize does). */
QELVMEXTERN VMError QELVMAPI MMResizeHandle(VMHandle *block, VMDWord size);
/* The largest movable block it can get: 63,488 bytes, or 2,048 less at each
 * refusal, down to 2,048 (a multiple of 2,048 always).  Returns it unlocked
 * with its size in `*sizeOut`; null and 0 when even 2,048 bytes fail.
 * `sizeOut` may be null. */
QELVMEXTERN VMHandle QELVMAPI MMAllocLargest(VMWord *sizeOut);
/* The current address of a movable block (locked and unlocked at once, so
 * its lock count is the same afterwards), or null.  The address stays
 * meaningful while the block is locked elsewhere or is not moved. */
QELVMEXTERN void *  QELVMAPI MMGetPointer(VMHandle block);

/* --- File-system registry ---------------------------------------------- */
/* A file system installs a table of entry points; the registry keeps a copy
 * and routes every operation on a `FileSpec` with its identifier to it.  The
 * table holds at most 936 file systems. */

/* `procs` is copied, its pointer never kept.  `*fsId` in: -99 or -98 to take
 * a reserved identifier (left unchanged), anything else for an ordinary one;
 * out: the new identifier (the lowest free, starting at 1).
 * Status: 0; `VME_NOMEM` (first table block); `VME_NOLOCK`; `VME_NORESIZE`
 * (the table cannot grow, or 936 file systems are installed); `VME_NOSPEC`
 * (null `procs` or `fsId`).  On failure the registry is unchanged. */
QELVMEXTERN VMError QELVMAPI FMInstall(const SFMProcs *procs, VMShort *fsId);
/* Frees the entry (for -99/-98 also the reserved identifier).  Trailing free
 * entries are dropped and the table shrinks; the last uninstall frees it.
 * An identifier of no installed file system is ignored.  The FileSpecs still
 * carrying the identifier are not looked at: their calls give `VME_BADFS`
 * (or `VME_NOPROC` while the entry lies free below another). */
QELVMEXTERN void    QELVMAPI FMUninstall(VMShort fsId);
/* Fills `spec` for an installed file system: clears bytes 0..47, sets
 * `fsId`, `tag` and `name` (a null or empty name sets `FSF_TEMP`), then
 * calls the file system's `createSpec` with the address of the first further
 * argument (4-byte slots).
 * Status: 0 or `createSpec`'s status; `VME_BADFS` (no such file system,
 * `spec` untouched; 0, native, is never served here); `VME_NOPROC` (no
 * `createSpec`); `VME_NOLOCK`; `VME_NOSPEC` (null `spec`).
 * **Deliberately**: a name of up to 31 characters (259 for `FS_STORAGE`,
 * whose names are paths filling the whole field) is stored whole and
 * terminated; a longer one is refused rather than cut (cut, it would name
 * another file): 0xFFFF, `createSpec` is not called, bytes 0..47 are cleared
 * with `tag` set and `fsId` -1, which names no file system, so that every
 * later open, create or copy of the record gives `VME_BADFS`.  Past the
 * name, `FMCreateSpec` itself never writes the file system's bytes from 48
 * on. */
QELVMEXTERN VMError QELVMAPIV FMCreateSpec(FileSpec *spec, VMShort fsId, VMDWord tag,
                                           const char *name, ...);

/* --- Open and close ---------------------------------------------------- */
/* Native files (`fsId` 0) are disk files served by the library itself; each
 * open FileSpec holds at most one OS handle in `osHandle`.  Open modes
 * (`FMOpen`): 1 `FM_MODE_WRITE` read and write, others may read; 300
 * `FM_MODE_SHAREWRITE` read and write, others may read and write; anything
 * else (0 `FM_MODE_READ`) read only.
 *
 * **Detached mode**: a host that sets `FSF_DETACHED` on an open native file
 * makes the library give the handle up after every operation and take it
 * back on the next one; a file another program changed meanwhile (newer
 * last-write stamp) is refused with `VME_CHANGED` and counts as closed.  The
 * stamp has the two-second resolution of the DOS format.
 * **Deliberately**: the stamps compared are the file's own (through its
 * handle, or a short open for attributes only), not its directory entry's,
 * which NTFS brings up to date only lazily while another program holds the
 * file open; and the comparison is made in universal time wherever the
 * library noted the release (the last 256 releases), so a change of the
 * clock to or from daylight saving time neither refuses an unchanged file
 * nor hides a change.  On FAT and FAT32 volumes, which store local time
 * (Windows converts it with the bias of the moment, so that a clock change
 * moves every file's universal time), the local stamps are compared.
 * `savedStamp` still holds the local stamp, as `FMTime` gives it.  Where the release was noted, a file whose length changed
 * meanwhile is refused as well, whatever its time says: Windows guarantees
 * the last-write time only once the handle that writes the file closes, so
 * a program that writes and keeps the file open can leave it where it was.
 *
 * **Deliberately**: antivirus scanners, indexers and sync clients open a
 * file right after another program closes it and can refuse it for that
 * moment, so every reopen of a file the library closed itself (the
 * take-back of a detached file, of `FMFlush` and after `FMRename`, and the
 * reopen of the write-access check) is tried again on a sharing violation
 * (32) or a lock violation (33): up to `QELVM_REOPEN_TRIES` (5) tries,
 * `QELVM_REOPEN_PAUSE_MS` (20 ms) apart, before that status is the
 * result: at most four pauses, each as long as the system timer makes it
 * (up to about 32 ms at its default resolution), under 150 ms in all. */
#define QELVM_REOPEN_TRIES 5
#define QELVM_REOPEN_PAUSE_MS 20

/* Creates the file (or empties it) and opens it for reading and writing,
 * then runs the write-access check (`FMCheckAccess`).  A native FileSpec
 * without a name gets a new temporary file in the temporary directory whose
 * name begins with the tag's first characters; its path goes into `name` and
 * `FSF_TEMP` stays set.  A successful open sets `curPos` to 0 and gets the
 * file's buffering block (see Buffering).
 * Status: 0; `VME_CREATE`; `VME_TEMP` (no usable temporary directory, or the
 * temporary file cannot be made); the check's status (the file is then
 * closed); `VME_NOSPEC`; for an installed file system its `openCreate`
 * status, `VME_BADFS`, `VME_NOPROC`.
 * **Deliberately**: when the open of a freshly made temporary file is
 * refused, that empty file is deleted and `name` is left as it was. */
QELVMEXTERN VMError QELVMAPI FMOpenCreate(FileSpec *spec);
/* Opens an existing file in `mode` (above); modes 1 and 300 run the
 * write-access check.  Status: 0; `VME_OPEN` (the platform refused; its own
 * error is not reported); the check's status; `VME_NOSPEC`; for an installed
 * file system its `open` status, `VME_BADFS`, `VME_NOPROC`.  A successful
 * open clears `FSF_DETACHED`, sets `curPos` to 0 and gets the file's
 * buffering block from its file system's defaults (see Buffering). */
QELVMEXTERN VMError QELVMAPI FMOpen(FileSpec *spec, VMDWord mode);
/* Closes the file (writes out pending buffered data, releases the buffering
 * block, gives up the handle or calls the file system's `close`); clears
 * `FSF_OPEN` and `FSF_MARK`.  A FileSpec that a failure left counting as
 * closed still has its buffering block released (nothing is written then).
 * Reports nothing: a host that must know whether pending data reached the
 * file calls `FMFlush` first.  A null FileSpec is ignored.
 * **Deliberately**: a native FileSpec that counts as closed but holds a
 * handle (a transfer on it opens the file by name and keeps the handle, as
 * a write after a failed `FMFlush` does) has that handle closed too;
 * `FMDelete` does the same before it deletes. */
QELVMEXTERN void    QELVMAPI FMClose(FileSpec *spec);
/* For a native file open for writing with a handle: commits it to disk
 * (writes out pending buffered data and drops the read buffers, re-stamps
 * its last-write time, closes and reopens it at the same position and
 * sharing).  Anything else: 0, nothing done.
 * Status: 0; a failed write-out's status (the check still runs); `FMTime`'s
 * status; the mapped OS error (stamp or reopen failed); `VME_ACCESS` (the
 * close failed: the file counts as closed); `VME_NOSPEC`.
 * **Deliberately**: the host's own error mode is restored afterwards (not
 * forced to 0). */
QELVMEXTERN VMError QELVMAPI FMCheckAccess(FileSpec *spec);

/* --- Transfers --------------------------------------------------------- */
/* A single transfer moves at most 65,535 bytes; positions and lengths are
 * 32-bit; native files are limited to positions below 2^31.
 * **Deliberately**: a native file of 2^31 bytes or more has no length in the
 * library: every call that measures it (`FMGetEOF` gives 0; `FMSeek`,
 * `FMSeqRead`, `FMSetEOF`, `FMCopy` give 0xFFFF, the status of a position
 * beyond the limit) refuses it rather than act on a cut length (a 4 GiB + 10
 * byte file is not 10 bytes long, as a query without the high word would say
 * under Wine).  Every successful transfer leaves `curPos` at its end.  Small
 * transfers go through the file's buffers when it has any (see Buffering).
 */

/* `FMRead` reads, `FMWrite` writes `count` bytes at `pos`.
 * Status: 0; `VME_TRANSFER` (fewer bytes than asked, with `curPos` after
 * what moved; a read of 0 bytes or at the end; the pointer did not land at
 * `pos`; an installed file system's transfer ending beyond 2^32); the mapped
 * OS error (99 for a full disk, 5 for a write to a native file opened for
 * reading); `VME_CHANGED` or the mapped error when a detached file cannot be
 * taken back; a failed write-out of pending buffered data; `VME_NOSPEC`; the
 * file system's status, `VME_BADFS`, `VME_NOPROC`.  A native write past the
 * end extends the file; for an installed file system the file manager first
 * grows the file with its `setEOF`.
 * **Deliberately**: a native write that the platform completes only partly
 * is continued, so a disk that fills gives 99 with every acknowledged byte
 * on disk. */
QELVMEXTERN VMError QELVMAPI FMRead(FileSpec *spec, VMDWord pos, VMWord count, void *dst);
QELVMEXTERN VMError QELVMAPI FMWrite(FileSpec *spec, VMDWord pos, VMWord count, const void *src);
/* `FMSeqRead` and `FMSeqWrite` transfer at `curPos`.  `FMSeqRead` cuts the
 * count to what is left and succeeds; only a read starting exactly at the
 * end gives 98.  `done` (may be null) receives the count on success and 0
 * after a failure, except after 98, which leaves `*done` as it was.  Status
 * as for `FMRead`/`FMWrite`, plus 98.
 * **Deliberately**: when `FMSeqRead` cannot measure the file (a detached
 * file that cannot be taken back, a refused end query, a file system no
 * longer installed: `VME_BADFS` or `VME_NOPROC`, as `FMRead` gets) it
 * returns that status rather than 98. */
QELVMEXTERN VMError QELVMAPI FMSeqRead(FileSpec *spec, VMWord count, void *dst, VMWord *done);
QELVMEXTERN VMError QELVMAPI FMSeqWrite(FileSpec *spec, VMWord count, const void *src, VMWord *done);
/* Sets `curPos` to `pos`.  Seeking exactly to the end is allowed; past it
 * gives `VME_TRANSFER` and leaves `curPos` at the end.  `VME_NOSPEC` for a
 * null FileSpec; the status of the length query when the file cannot be
 * measured. */
QELVMEXTERN VMError QELVMAPI FMSeek(FileSpec *spec, VMDWord pos);
/* `curPos`; 0 for a null FileSpec. */
QELVMEXTERN VMDWord QELVMAPI FMTell(FileSpec *spec);
/* The file's length (pending buffered bytes included), also stored in
 * `curPos`; 0 when it cannot be had (also for a file system no longer
 * installed, and one without `getEOF`), `curPos` then 0 too, except when a
 * detached file cannot be taken back or the file system is no longer
 * installed (`curPos` untouched).  A closed native FileSpec is opened by
 * name for the moment of the query.  Files of 2^31 bytes or more give 0 (see
 * Transfers). */
QELVMEXTERN VMDWord QELVMAPI FMGetEOF(FileSpec *spec);
/* Cuts or lengthens the file to exactly `newLength` (a native file grows by
 * a space, 0x20, written at `newLength - 1`); `curPos` becomes `newLength`.
 * Status: 0; the mapped OS error (a native file opened for reading: 5,
 * access denied, where Wine gives 87 for a cut); `VME_CHANGED` (a detached
 * file changed meanwhile); a failed write-out; `VME_NOSPEC`; the file
 * system's `setEOF` status (`VME_READONLY` for a memory or clipboard file
 * opened for reading).
 * **Deliberately**: when the current length cannot be had, that failure is
 * the result and the file is left alone (it is not taken for an empty file).
 */
QELVMEXTERN VMError QELVMAPI FMSetEOF(FileSpec *spec, VMDWord newLength);
/* Writes out pending buffered data and commits the file: a native file's
 * handle is closed and (unless detached) taken back at `curPos`, that
 * reopen's status being the result; an installed file system's `flush` is
 * called.  The write-out's status wins when it fails.  `FMFlush` on a file
 * that was just set detached lets go of its handle at once.  `VME_NOSPEC`
 * for a null FileSpec. */
QELVMEXTERN VMError QELVMAPI FMFlush(FileSpec *spec);

/* --- Buffering --------------------------------------------------------- */
/* A file with a buffering block gets, for transfers smaller than its
 * buffers, up to `readCount` read buffers reused least recently used first
 * and one write-behind buffer holding a single contiguous run of pending
 * bytes; larger transfers go straight through.  Sizes are capped at 65,535
 * bytes, `readCount` at 3,636; at most 255 files are buffered at a time
 * (others open unbuffered).  Native files are allowed buffering without
 * default sizes (buffered only on request); memory files have a 512-byte
 * write buffer by default; every other file system starts with buffering not
 * allowed.
 *
 * **Deliberately**: a write-out that fails on the way to another call (a
 * read, a direct write, `FMSetEOF`, `FMCheckAccess`, `FMFlush`) is that
 * call's result and the pending bytes are then given up; `FMClose` cannot
 * report one, so a host that must know calls `FMFlush` first.  Buffers serve
 * only an open file, and the write buffer only a file open for writing; a
 * file opened again drops stale read buffers and pending runs; no block
 * stays on a file whose open failed; a write-out never moves the host's
 * `curPos`. */

/* Sets all four fields of `*req` to 0; `spec` is not used.  A null `req` is
 * ignored. */
QELVMEXTERN void    QELVMAPI FMBufInitReqParms(FileSpec *spec, FMBufReqParms *req);
/* The sizes that files of `fsId` (0 = native) get at open.  Turns a
 * permission on when the defaults ask for its buffers, never off.  Blocks
 * that exist already are not touched.  Unknown identifiers and a null `dflt`
 * are ignored. */
QELVMEXTERN void    QELVMAPI FMBufSetDfltBuffering(VMShort fsId, const FMBufReqParms *dflt);
/* Stores both permissions of `fsId` as given.  A block can be made while at
 * least one is on; it then gets whatever buffers its request or defaults ask
 * for.  Unknown identifiers are ignored. */
QELVMEXTERN void    QELVMAPI FMBufAllowBuffering(VMShort fsId, VMDWord allowWrite, VMDWord allowRead);
/* Buffers one file as `*req` asks (null: the file system's defaults, or keep
 * the block it has).  An equal request keeps the block, another replaces it;
 * pending data are written out first.  On a closed file the buffers come at
 * open.
 * Status: 0; the write-out's status; `VME_NOMEM` (no block: not allowed, no
 * memory, or no table room); `VME_NOLOCK` (no settings for its file system);
 * `VME_NOSPEC` (null FileSpec). */
QELVMEXTERN VMError QELVMAPI FMBufRequestBuffering(FileSpec *spec, const FMBufReqParms *req);

/* --- Whole-file operations --------------------------------------------- */

/* `FMCopyEx` copies `src` onto `dst`, across file systems if need be, in
 * steps of up to 63,488 bytes beneath the buffering layer (pending data of
 * open files are written out first); `FMCopy` is `FMCopyEx` without
 * progress: `FMCopyEx(src, dst, NULL, 0)`. Between two native files that
 * hold their handles (not detached) the platform transfers are spans of 8
 * steps (496 KiB, through one block of that fixed size; the step-sized
 * buffer when it cannot be had); the steps stay what the host sees: their
 * progress calls come in bursts of up to 8 after each span, and a cancel
 * ends the copy at its step (a span that fails is done again step by step,
 * so the failure and the calls before it are those of the steps).  A closed
 * `dst` is created or emptied; an open one is used and set to the source's
 * length.  A closed `src` is opened read only and closed again.  The copy
 * gets the source's last-write time (native source) or the current time
 * (other file systems).
 *
 * `progress` (may be null) is called with (`user`, total, 0), after every
 * step with the bytes copied so far, and once more with (`user`, total,
 * total), also after a failure or a cancel: the last call is no sign of
 * success, the status is; returning 0 from a step's call cancels.
 *
 * Status: 0; `VME_NOSOURCE` (native source missing); `VME_SAMEFILE`; 0xFFFF
 * (cancelled); `VME_NOMEM`, `VME_NOLOCK` (copy buffer); the open, read,
 * write or length status; `FMISetTime`'s status (the copy stays);
 * `VME_NOSPEC`; the status of the source's length query when it cannot be
 * measured.  Any other failure after the destination was opened (a cancel
 * included) deletes it, and with it whatever file had its name before: to
 * keep an existing file until a copy is whole, copy to a temporary name
 * beside it (`FMCreateTempName`) and `FMRename` that onto it on success.
 *
 * **Deliberately**: an empty source also sets an open destination's length
 * to 0, so the destination always equals the source.  A source whose file
 * system is no longer installed (uninstalled while the source was open)
 * cannot be measured: the copy gives the status a read of it gets
 * (`VME_BADFS`, or `VME_NOPROC` while its registry entry lies free below
 * another) and leaves no destination, where taking its length for 0 made an
 * empty copy reported as a good one.  A native destination is lengthened by
 * reserving its space (`SetEndOfFile`: a full disk still shows before any
 * byte is copied), not by writing its last byte as `FMSetEOF` does, which
 * would have NTFS write zeros over the whole file before the copy writes it
 * again. */
typedef VMDWord (QELVMCALLBACK *FMCopyProgress)(VMDWord user, VMDWord total, VMDWord done);
QELVMEXTERN VMError QELVMAPI FMCopyEx(FileSpec *src, FileSpec *dst,
                                      FMCopyProgress progress, VMDWord user);
QELVMEXTERN VMError QELVMAPI FMCopy(FileSpec *src, FileSpec *dst);
/* Gives the file of `from` the name in `to` (`from`'s `name` is updated and
 * `FSF_TEMP` cleared).  Native and `FS_STORAGE` files are moved on disk; an
 * open `from` stays open.  For other file systems only the name in `from`
 * changes (cut to 31 characters, in `to` too): 0.  Status: 0 (the rename
 * happened); the mapped OS error (both files as they were); `VME_COPIED`
 * (across volumes only, below); 0xFFFF (a native or `FS_STORAGE` name
 * without its zero inside the field); a failed write-out of either
 * FileSpec's pending buffered data (nothing is then moved or renamed);
 * `VME_NOSPEC`.
 * **Deliberately**: an existing file at the new name is replaced only when
 * the move succeeds; a failed rename leaves both files as they were. Moves
 * across volumes are allowed, and keep that rule: the platform's own move
 * copies over the target in place and can then fail (the target volume
 * fills, the source is read-only or held open), leaving the target holding
 * part of the source.  So across volumes the library copies the source
 * beside the new name as `qvmXXXX.tmp` (XXXX: four hexadecimal digits),
 * keeps a file at the new name under a second name beside it,
 * `qvbXXXX.tmp` (a hard link, or a copy on a volume without them), gives
 * the copy the new name in one step, then deletes the source and last the
 * `qvb` name.  At every instant each of the two names holds either its old
 * content or the rename's result, so a process ended half-way loses
 * neither file (what it can leave, and how to finish or undo it: the host
 * guide, "Renames across volumes").  The status says which state the files
 * are in: 0, the rename happened (a `qvb` file that could not be deleted
 * stays beside the new name); `VME_COPIED`, the file stands under both
 * names: the source could not be deleted (held open without delete
 * sharing) nor the new name given back its old content, which stays beside
 * it as `qvbXXXX.tmp` where there was one, and `from` keeps its old name;
 * any other status, both files as they were (99 for a full volume, 5 for a
 * read-only source or target, 32 for a source held open without delete
 * sharing; a `qvm` or `qvb` file stays only where removing it failed too).
 * The moved file keeps its last-write time and attributes. */
QELVMEXTERN VMError QELVMAPI FMRename(FileSpec *from, FileSpec *to);
/* Closes the file if open, then deletes it (native) or calls the file
 * system's `remove`.  Reports nothing; a host that must know asks
 * `FMFileExists` afterwards.  A null FileSpec is ignored. */
QELVMEXTERN void    QELVMAPI FMDelete(FileSpec *spec);
/* Nonzero when both name one file; installed file systems answer through
 * their `sameFile` (0 when they have none).  Different file systems, or a
 * null FileSpec: 0.
 * **Deliberately**: two native files that both exist are one when they have
 * the same volume serial number and file index (so a relative spelling,
 * another letter case, a short name, a second hard link or a substituted
 * drive is recognised, also on volumes without 8.3 names); where one does
 * not exist (or a file system gives no index) the full paths are compared,
 * then the short forms, ignoring case character by character in the ANSI
 * code page.  A linguistic comparison (`lstrcmpiA`, which `vstrcmpi` keeps)
 * would take distinct names for one (a name with the sharp s, U+00DF, and
 * the same with "ss"; a name with a soft hyphen and one without; the
 * ligature U+00E6 and "ae") and answer by the user's locale. */
QELVMEXTERN VMBool  QELVMAPI FMSameFile(FileSpec *a, FileSpec *b);
/* Sets the last-write time (local time).  0 for `value` 0 (nothing touched)
 * and for file systems without times.  Native: a closed file is opened for
 * writing and closed again (the file keeps the open state it had);
 * `FS_STORAGE`: the compound file's modification time.  Status: 0;
 * `FMOpen`'s status; 0xFFFF (the value is no date, or the platform refused);
 * `VME_CHANGED` or the mapped OS error (an open detached file that cannot be
 * taken back); `VME_NOSPEC`.
 * **Deliberately**: an open detached file's handle is taken back for the
 * call and given up again. */
QELVMEXTERN VMError QELVMAPI FMISetTime(FileSpec *spec, DosDateTime value);

/* --- Times ------------------------------------------------------------- */

/* The last-write time of a native or `FS_STORAGE` file (it need not be
 * open), in local time.  Other file systems: 0 and time 0.  A name with
 * wildcard characters gives the time of the first match, a directory its own
 * time.  Status: 0; 2 (`ERROR_FILE_NOT_FOUND`, an empty name); the mapped OS
 * error; `VME_NOSPEC` (null `spec` or `out`).  `*out` is 0 after every
 * failure.
 * **Deliberately**: times before 1980 are given as 1 Jan 1980 00:00:00,
 * times after 2107 as 31 Dec 2107 23:59:58, so stamps stay in order.  The
 * time is the file's own: through the FileSpec's handle when it holds one,
 * else a short open for attributes only (shared for everything, so it never
 * stands in another program's way); the directory search (whose entry can
 * lag behind a file open elsewhere) only for wildcards, directories, and
 * files even that open is refused for. */
QELVMEXTERN VMError QELVMAPI FMTime(FileSpec *spec, DosDateTime *out);
/* The current local date and time (0 if the platform cannot convert the
 * clock).  A null `out` is ignored. */
QELVMEXTERN void    QELVMAPI FMSysTime(DosDateTime *out);
/* The user's short date, ", " and the time without seconds, in the user's
 * locale (e.g. `12/31/99, 11:59 PM`), in `size` bytes terminator included.
 * Always 0.
 * **Deliberately**: never writes past `size`; without room for the time the
 * text is the date alone, without room for the date (or for a value that is
 * no date) it is empty. */
QELVMEXTERN VMError QELVMAPI FormatDateTime(const DosDateTime *value, char *out, VMLong size);

/* --- Names and paths --------------------------------------------------- */
/* Paths are ANSI strings; the backslash is the separator, a drive is a
 * letter and a colon. */

/* Clears all 292 bytes and fills a native FileSpec: `tag`, and in `name` the
 * full form of `path` resolved against the current directory.  A null or
 * empty path, or a bare drive (`C:`, copied as it is), sets `FSF_TEMP`. A
 * null `spec` is ignored.
 * **Deliberately**: a full form that does not fit in 260 bytes fills all of
 * `name` with `|` (a character no file name holds) and leaves no zero in it:
 * such a name names no file, so every later open or create of the record
 * fails (`VME_OPEN`, `VME_CREATE`; a copy onto it gives `VME_CREATE`)
 * instead of making a temporary file, as an empty name would. */
QELVMEXTERN void    QELVMAPI FMWInitFS(FileSpec *spec, const char *path, VMDWord tag);
/* A new movable block holding `name` (with `dirOnly`: up to and including
 * its last backslash, or empty; a name without its zero inside the field is
 * taken as the whole field).  The host frees the block.  Status: 0,
 * `VME_NOMEM`, `VME_NOLOCK`, `VME_NOSPEC` (null `spec` or `out`); `*out` is
 * 0 after every failure. */
QELVMEXTERN VMError QELVMAPI FMFullName(FileSpec *spec, VMBool dirOnly, VMHandle *out);
/* `FMNewToOld` converts to the earlier 136-byte record (three lowest flag
 * bits, tag, path; a path over 127 characters is cut to 127), `FileSpec5to6`
 * from the version-5 142-byte record (copied over a cleared `FileSpec`).
 * Null records are ignored. */
QELVMEXTERN void    QELVMAPI FMNewToOld(const FileSpec *spec, OldFileSpec *old);
QELVMEXTERN void    QELVMAPI FileSpec5to6(const FileSpec5 *old5, FileSpec *spec);
/* `FMLocateName`: where the file name begins (after the last backslash, else
 * after a drive, else the start; null for a null path).  `FMLocateExt`: just after the last dot of
 * the file name (an ending dot gives an empty extension; null without a dot
 * or for a null path).  `FMFileHasExt`: whether the extension equals `ext`
 * ignoring case by the user's locale, as `vstrcmpi` compares (a null `ext`,
 * or no extension, matches nothing).  The scan is byte by byte. */
QELVMEXTERN char *  QELVMAPI FMLocateName(const char *path);
QELVMEXTERN char *  QELVMAPI FMLocateExt(const char *path);
QELVMEXTERN VMBool  QELVMAPI FMFileHasExt(const char *path, const char *ext);
/* Drive and directory part (up to and including the last slash or backslash,
 * cut to 255 characters, never inside a double-byte character) into `out`,
 * which holds at least 258 bytes.  Returns `out` (null for a null `out`). */
QELVMEXTERN char *  QELVMAPI FMExtractDirectory(const char *path, char *out);
/* `C:\` for a local absolute path (`C:\...`), `\\server\share\` for a
 * network path (`\\server\share` without a backslash after it gives the
 * empty string), else the empty string, also for a root that does not fit.
 * Does nothing for `size` below 4 or null pointers; never writes at or past
 * `size`. */
QELVMEXTERN void    QELVMAPI FMGetRootPathName(const char *path, char *out, VMWord size);

/* --- Queries ----------------------------------------------------------- */

/* 1 when `name` exists (a directory counts; wildcards match), `*status` then
 * left as it was; else 0 with the reason in `*status` (may be null): 2
 * (`ERROR_FILE_NOT_FOUND`) for an empty name, 0xFFFF for a name without its
 * zero inside the field, else the mapped OS error; `VME_NOSPEC` for a null
 * FileSpec.  `fsId` plays no part.
 * **Deliberately**: a name without wildcards is looked up by its attributes,
 * so a drive root (`C:\`) and a directory written with its trailing
 * backslash (as `GetTempPathA` gives it) exist, which the directory search
 * cannot find; where the attributes are refused for a file that is there (a
 * file the system holds open, a directory that may be listed but not opened)
 * the directory search answers, as it does for every name with wildcards. */
QELVMEXTERN VMBool  QELVMAPI FMFileExists(FileSpec *spec, VMError *status);
/* Native: the size in whole allocation units of its disk (0 for an empty
 * file).  Other file systems: the length (a closed file is opened and closed
 * again, an open one keeps its position).  0 when it cannot be had, also
 * when pending buffered data cannot be written out.
 * **Deliberately**: the length is the file's own, read as `FMTime` reads its
 * time, in all its bits: a native file of 2^31 bytes or more (beyond the
 * native limit, see Transfers) gives 0, not the size of its low 32 bits. */
QELVMEXTERN VMDWord QELVMAPI FMGetPhysSize(FileSpec *spec);
/* For a FileSpec with `FSF_TEMP`: creates an empty file with a unique name
 * (prefix from the tag) in the directory of `name` (or the temporary
 * directory when `name` is empty; failing that, the program's directory) and
 * puts its path in `name`.  Status: 0; 0xFFFF (`FSF_TEMP` clear); `VME_TEMP`
 * (no directory was usable); `VME_NOSPEC`.  On failure the FileSpec is
 * unchanged.
 * **Deliberately**: the directory of a name keeps its last backslash, so
 * `C:\x` makes the file in `C:\`, not in drive C's current directory; a
 * name without a backslash is itself the directory.  A name the platform
 * gives counts only when its file is there (on a volume out of free
 * directory entries `GetTempFileNameA` can give a number without making
 * the file): otherwise the next directory is tried, then `VME_TEMP`.
 * The same holds for the temporary file of `FMOpenCreate`. */
QELVMEXTERN VMError QELVMAPI FMCreateTempName(FileSpec *spec);
/* The geometry of the disk holding `path` (its root; null: the current
 * drive).  A network share the platform cannot measure directly is connected
 * to a free drive letter for the call and disconnected again.  1 when the
 * four values were delivered (through each non-null pointer), else 0.  Null
 * out pointers are allowed.  A relative path gives 0 (pass null for the
 * current drive). */
QELVMEXTERN VMBool  QELVMAPI FMGetDiskFreeSpace(const char *path, VMDWord *sectorsPerCluster,
                                                VMDWord *bytesPerSector, VMDWord *freeClusters,
                                                VMDWord *totalClusters);

/* --- Memory files ------------------------------------------------------ */
/* A memory file is a movable global block used as a file with the ordinary
 * file-manager calls.
 *
 * Use: `FMCreateSpec(&spec, id, tag, name, (VMDWord)block)` with an existing
 * block to read it, or 0; then `FMOpen`, or `FMOpenCreate` for a new empty
 * file.  Status words of the transfers: 98 for a transfer passing the length
 * (nothing copied), `VME_NOSPEC` (no block), `VME_NOLOCK`, `VME_READONLY`
 * (write or `FMSetEOF` on a file opened for reading), 99 (the block cannot
 * grow), `VME_OPEN` (opening an empty or discarded block), `VME_NOMEM`
 * (`FMOpenCreate`).  `FMSameFile` is true for two FileSpecs over one block.
 * Files get a 512-byte write buffer by default, so the block holds the data
 * after a write-out (`FMFlush`, `FMClose`, a read, ...).
 *
 * **Deliberately**: the length of a memory file is the one the library set
 * (`FMOpenCreate`, `FMSetEOF`, writes past the end), kept in `memLength`
 * also when the FileSpec is closed and opened again; only a FileSpec with no
 * length yet (just made by `FMCreateSpec` over a block) takes the block's
 * size from `GlobalSize`.  Windows may report a larger size than was asked
 * for (seen for a block grown from length 0), so the block handed over by
 * `MFHandle` can be longer than the file: a host that passes it on keeps the
 * file's length itself; a host that resizes a block makes a new FileSpec
 * over it. */

/* `MFInstallSFM` installs the memory-file system, counted: the first call
 * installs, later ones only count, and every caller gets the same
 * identifier.  `MFUninstallSFM` counts one install off; the last one removes
 * the system (with none left, it does nothing).  Status: 0, or `FMInstall`'s
 * status when the first install fails: the system stays uninstalled and -1,
 * the identifier of no file system, is stored through `idOut`.  `idOut` may
 * be null. */
QELVMEXTERN VMError QELVMAPI MFInstallSFM(VMShort *idOut);
QELVMEXTERN void    QELVMAPI MFUninstallSFM(void);
/* The block of a memory file, else null (also for a null FileSpec and while
 * the system is not installed).  After `FMClose` the block is the host's to
 * keep and free; `FMDelete` frees it.
 * **Deliberately**: after `FMDelete` the record forgets the block
 * (`MFHandle` gives null, transfers `VME_NOSPEC`). */
QELVMEXTERN VMHandle QELVMAPI MFHandle(FileSpec *spec);

/* --- Clipboard files --------------------------------------------------- */
/* A clipboard file reads the clipboard's data of one format, or writes a
 * file that is placed on the clipboard in one format when it is closed. The
 * clipboard is opened when the file is opened or created and stays open
 * until `FMClose`.
 *
 * Use:
 * `FMCreateSpec(&spec, id, tag, name, (VMDWord)format, (VMDWord)ownerWindow)`
 * (the low 16 bits of the format serve); then `FMOpen` in a read mode to
 * read, or `FMOpenCreate`, writes and `FMClose` to put data on the
 * clipboard.  The library adds its format to what is on the clipboard: a
 * host that replaces the contents empties the clipboard first (the platform
 * refuses data until someone has emptied it).  Status words: `VME_CREATE`
 * (`FMOpenCreate` with format 0, the clipboard then untouched, or the
 * clipboard cannot be opened), `VME_OPEN` (`FMOpen` when the clipboard
 * cannot be opened, holds no data of the format, its block is discarded or
 * empty, or a write mode, 1 or 300, is asked), `VME_NOMEM` (the clipboard
 * closed again), and those of the memory files; the clipboard is closed
 * again whenever an open or create fails.  `FMDelete` only closes: the
 * clipboard's data stays.  `FMSameFile` compares formats.  Clipboard files
 * are unbuffered.  Data read from the clipboard is as long as its block's
 * size (`GlobalSize`), the only length the clipboard gives: on Windows it
 * can exceed what was placed there, so formats without their own length or
 * terminator carry it themselves.
 *
 * **Deliberately**: a refused open leaves no block in the record, so a later
 * `FMClose` cannot hand the clipboard's own data back to it; data the
 * clipboard refuses at close is freed, not leaked.  Since clipboard history,
 * remote desktop and clipboard managers hold the clipboard for a moment,
 * opening it is tried up to `QELVM_CLIPBOARD_TRIES` (5) times,
 * `QELVM_CLIPBOARD_PAUSE_MS` (10 ms) apart, before `VME_CREATE` or
 * `VME_OPEN`: at most four pauses, each as long as the system timer makes it
 * (up to about 16 ms at its default resolution), under 70 ms in all. */
#define QELVM_CLIPBOARD_TRIES 5
#define QELVM_CLIPBOARD_PAUSE_MS 10

/* `CFInstallSFM` and `CFUninstallSFM` are counted as `MFInstallSFM` and
 * `MFUninstallSFM` are, every caller getting the same identifier.  Status:
 * 0, or `FMInstall`'s status when the first install fails: the system stays
 * uninstalled and `*idOut` is left as it was.  `idOut` may be null. */
QELVMEXTERN VMError QELVMAPI CFInstallSFM(VMShort *idOut);
QELVMEXTERN void    QELVMAPI CFUninstallSFM(void);
/* The format of a clipboard file, else 0 (also for a null FileSpec and while
 * the system is not installed). */
QELVMEXTERN VMWord  QELVMAPI CFFormat(FileSpec *spec);

/* --- LZW codec --------------------------------------------------------- */
/* Data are compressed strip by strip; each strip becomes one self-contained
 * LZW stream (the LZW of the TIFF format: codes of 9 to 12 bits, most
 * significant bit first, 256 clear, 257 end, the width growing one code
 * early), so any strip can be expanded alone.  A strip holds at most 23,309
 * bytes.  The stream has no length field: the host keeps each strip's plain
 * and packed length.
 *
 * Null records: a null state or a null out-parameter (and null data with a
 * non-zero length) is `VME_NOSPEC`, as the file manager answers a null
 * `FileSpec`; nothing is allocated or written. */

/* Allocates all working memory for strips of up to `maxLength` bytes.
 * `*state` (opaque) and `*outputBlock` (the block that receives each strip's
 * stream; it belongs to the state) are written only on success.
 * Status: 0; `VME_NOSPEC` (null `state` or `outputBlock`); `VME_NOMEM`;
 * `VME_LZWLIMIT` (`maxLength` above 23,309).  On failure nothing stays
 * allocated. */
QELVMEXTERN VMError QELVMAPI LzwCmOpen(LzwCmState **state, VMDWord maxLength, VMHandle *outputBlock);
/* Compresses one strip into the output block (lock it to read the stream
 * from its start; the next strip replaces it).  `*compressedLength` is
 * written only on success; an odd-length stream is followed by a 0 byte.
 * Status: 0; `VME_NOSPEC` (null `state` or `compressedLength`, or null
 * `data` with a `length`); `VME_NOLOCK`; `VME_LZWLIMIT`.
 * **Deliberately**: a strip longer than the state's maximum is refused with
 * `VME_LZWLIMIT` and nothing is written. */
QELVMEXTERN VMError QELVMAPI LzwCmStrip(LzwCmState *state, VMDWord length, const void *data,
                                        VMDWord *compressedLength);
/* Frees the state and its blocks (the output block included).  A null state
 * is ignored.  Always 0. */
QELVMEXTERN VMError QELVMAPI LzwCmClose(LzwCmState *state);
/* Allocates the dictionary block (16,384 bytes) and a code block for chunks
 * of up to n + 1 codes (2n + 2 bytes; n = the longest chunk's length in
 * bytes always suffices).  The host holds both handles.  Status: 0;
 * `VME_NOSPEC` (a null out-parameter; nothing allocated); `VME_NOMEM`;
 * `VME_NOLOCK` (the dictionary cannot be locked to be set); on failure
 * nothing stays allocated and the out-parameters are untouched. */
QELVMEXTERN VMError QELVMAPI LzwDeOpen(VMDWord n, VMHandle *dictionary, VMHandle *codes);
/* Expands the chunk (a movable block holding the stream at its start;
 * `chunkBytes` is its length, low 16 bits used) into `output`, at most
 * `capacity` bytes (and at most the output block's size).  The number of
 * bytes written is not returned: the host knows the plain length.  The chunk
 * block is left byte-swapped in 16-bit words; for an odd length the byte
 * after the chunk takes part, so the block must hold it.  Streams of other
 * TIFF encoders are read as libtiff reads them: a generation may go on at 12
 * bits after entry 4093 (clear codes after 3838 or 3839 codes), up to 4862
 * codes, and strings may be of any length.
 * Status: 0; `VME_NOLOCK` (a block that cannot be locked, whatever its
 * size); `VME_LZWHEADER` (does not begin with a clear code; nothing
 * written); `VME_LZWDATA` (malformed: a code above the entry being defined,
 * a generation of more than 4862 codes, no end code within the chunk, more
 * codes than the code block holds, a string code after a first code above
 * 255, more than `capacity` bytes; the output then holds the whole strings
 * written before the fault).
 * **Deliberately**: every block the call reads or writes (chunk, dictionary,
 * output) is locked first, then measured, so none smaller than the call says
 * is read or written past its end (`VME_LZWDATA`); the code block, which
 * only gives the room for codes, is measured (a freed or discarded one is
 * `VME_NOLOCK`); what the chunk's codes alone show (`VME_LZWHEADER`, no end
 * code, too many codes) wins over an unusable dictionary. */
QELVMEXTERN VMError QELVMAPI LzwDeChunk(VMHandle chunk, VMDWord chunkBytes, VMHandle codes,
                                        VMHandle dictionary, VMDWord capacity, VMHandle output);
/* Frees both blocks (a null handle is skipped).  Always 0. */
QELVMEXTERN VMError QELVMAPI LzwDeClose(VMHandle dictionary, VMHandle codes);

/* --- Language modules and status texts --------------------------------- */
/* The texts of the status words, the default file name (string 10000) and
 * the character-translation table (raw data 130) live in a resource-only
 * module `QELVMR32.RSL` in a language directory (the release ships `lang/en`
 * and `lang/de`).  Modules are loaded as data (`LOAD_LIBRARY_AS_DATAFILE`):
 * no module code ever runs.  The library keeps a cache of up to 8 loaded
 * modules. */
#define QELVM_LANG_MODULE "QELVMR32.RSL"

/* Composes `<directory>\<language>` from two string values of the settings
 * key `software\corvane\Kestrane65` under `HKEY_CURRENT_USER` (else
 * `HKEY_LOCAL_MACHINE`), or, on Win32s, from section `CORVANE` of the
 * initialization file.  The value names are the caller's.  Status: 0, or 3
 * (`ERROR_PATH_NOT_FOUND`) with an empty `out` for every failure (a null
 * argument, an empty value name, a missing key or value, a value that is not
 * a plain string, not terminated or longer than its buffer, a result that
 * does not fit in `size` bytes).
 * **Deliberately**: the key is opened for reading only (`KEY_READ`), so
 * ordinary users can use the `HKEY_LOCAL_MACHINE` fallback; never writes
 * past `size` bytes, and with `size` 0 nothing is written. */
QELVMEXTERN VMError QELVMAPI VMBuildLangPath(const char *dirValue, const char *langValue,
                                             char *out, VMWord size);
/* Makes `dir` the language directory when it holds `QELVMR32.RSL`: the
 * module cache is released and the directory kept (in full form, ending in
 * one backslash).  The same directory again (another case, a relative form,
 * with or without the backslash) changes nothing.  Null releases the cache
 * and keeps the directory.  Status: 0, or the existence test's status
 * (`FMFileExists`: 2 or 3 for a missing module or directory, or another
 * mapped error); on failure nothing changes.
 * **Deliberately**: a directory over 246 characters is refused with 3, and
 * so is one whose module path has a full form over 259 characters; the
 * directory is kept in the full form the existence test resolved, so a
 * relative directory keeps naming the module that was tested. */
QELVMEXTERN VMError QELVMAPI VMSetDLLLanguage(const char *dir);
/* The handle of module `name` from the language directory, loaded as data on
 * the first request and cached (case-insensitive names).  0 when the cache
 * is full (it never evicts), the path does not fit in 260 bytes, the load
 * fails, or the name is null, empty or over 255 characters. */
QELVMEXTERN VMModule QELVMAPI VMGetDLLResHdl(const char *name);
/* Unloads a cached module.  0, or 2 (`ERROR_FILE_NOT_FOUND`) when `name` is
 * not cached (or null). */
QELVMEXTERN VMError QELVMAPI VMFreeDLLResHdl(const char *name);
/* The text of a status word from the current language module, at most
 * `size - 1` characters: ANSI bytes in the system's ANSI code page,
 * converted from the module's Unicode string table as `LoadStringA` converts
 * it (Windows-1252 on Western systems, so the German texts' umlauts are
 * single bytes such as 0xF6; under another code page a letter it lacks comes
 * out as its nearest letter or `?`).  A host that writes them to a UTF-8
 * file or shows them on a console converts them or sets the console's code
 * page.  1 when a text was delivered; 0 with an empty string for 0, negative
 * codes (0xFFFF among them), 100..0x3FFF, 0x4200 and above, or a missing
 * module or text.  Null `out` or `size` 0: 0, nothing written.  There is no
 * built-in fallback text.
 * **Deliberately**: the string table is read by the library as
 * `vrLoadString` reads it (see Resource access): within the size the module
 * states for the block and within the module's mapping, so a module that
 * lies about its lengths gives no text for the entries it lies about and is
 * never read outside. */
QELVMEXTERN VMBool  QELVMAPI VMErrorStr(VMShort code, char *out, VMWord size);

/* --- Resource access --------------------------------------------------- */
/* Resource handles are small numbers 1..7 (slots); a null module means the
 * host's executable.  Types and names are string pointers or integer
 * identifiers in the low word (`MAKEINTRESOURCE`). */

/* Finds and loads a resource into a free slot; its handle 1..7, or 0 (all
 * slots taken, not found, not loadable; no slot used). */
QELVMEXTERN VMWord  QELVMAPI vrGetResource(VMModule module, const char *type, const char *name);
/* `vrLockResource`: the resource's bytes (null for a free slot or a handle
 * outside 1..7).  `vrUnlockResource`: releases the slot (always 0; the
 * resource stays mapped while its module is loaded). */
QELVMEXTERN void *  QELVMAPI vrLockResource(VMShort handle);
QELVMEXTERN VMDWord QELVMAPI vrUnlockResource(VMShort handle);
/* Both at once.  0, or 0xFFFF: no slot (`*outHandle` 0, `*outData`
 * untouched), or a lock failure (`*outHandle` set and `*outData` null: the
 * slot stays taken until `vrUnlockResource`).  Null out pointers are
 * allowed. */
QELVMEXTERN VMError QELVMAPI vrGetItLockIt(VMModule module, const char *type, const char *name,
                                           VMWord *outHandle, void **outData);
/* String-table entry `id` (at most `size - 1` characters, terminated); the
 * number of characters, 0 when missing (the buffer then holds an empty
 * string).  `type` is ignored.
 * **Deliberately**: a null buffer or `size` 0 gives 0, nothing written. The
 * block of 16 counted strings is read by the library, not by `LoadStringA`:
 * its size is what the module states for it, cut to the readable pages of
 * the module's mapping, and every count is checked against what is left of
 * the block.  An entry that the block does not hold whole (its text runs
 * past the block, or a count before it does) gives 0 and an empty string.
 * Texts are converted with the ANSI code page as `LoadStringA` converts them
 * (never half of a double-byte character), so a well-formed module gives the
 * same bytes. */
QELVMEXTERN VMWord  QELVMAPI vrLoadString(VMModule module, const char *type, VMWord id,
                                          char *buffer, VMWord size);
/* A signed 16-bit number read from the first 7 characters of string entry
 * `id`: decimal digits accumulate (wrapping at 16 bits), any `-` makes it
 * negative, everything else is skipped.  0, or 0xFFFF for a missing or empty
 * entry (`*outValue` unchanged).  A null `outValue` is allowed. */
QELVMEXTERN VMError QELVMAPI vrGetShortInt(VMModule module, const char *type, VMWord id,
                                           VMShort *outValue);

/* --- Character translation --------------------------------------------- */
/* A 256-byte table from the language module (the shipped modules convert Mac
 * OS Roman to Windows-1252; characters Windows-1252 lacks become `_`). */

/* Begin translation: load the table (from the language module, or the host's
 * executable when there is none); a non-null `tmpl` is kept as the template
 * whose directory receives translated names (kept across `EndTranslation`).
 * Translation is active afterwards even without a table.  `StartTranslation`
 * gives 0, or 0xFFFF when the table is not available (no resource 130, one
 * shorter than 256 bytes, the size counted being the one the module states
 * cut to the readable pages of its mapping, or no free resource slot): the
 * calls then answer `VME_NOTRANS`, unless a table an earlier
 * `StartTranslation` loaded is still in use. `EndTranslation` releases the
 * table and always returns 0.
 * **Deliberately**: the table is copied at start, so translation goes on
 * unharmed when the language directory changes or the module is freed
 * meanwhile. */
QELVMEXTERN VMError QELVMAPI StartTranslation(const FileSpec *tmpl);
QELVMEXTERN VMError QELVMAPI EndTranslation(void);
/* Translates `count` bytes (in place allowed).  0, or `VME_NOTRANS` (not
 * active or no table; nothing written). */
QELVMEXTERN VMError QELVMAPI TransText(const void *src, void *dst, VMWord count);
/* `FMTransFSpec` makes a native FileSpec from a foreign file name in `spec`,
 * with the template `tmpl`: translate `name`, drop bytes below 32 and
 * `\ " / : | < > ? *`, use string 10000 of the module ("Untitled" without
 * one) when nothing is left, and place the result in the template's
 * directory (replacing the template's file name).  The record becomes native
 * and closed (`fsId`, `savedStamp`, `curPos`, `osHandle` and `bufSlot` 0,
 * the library's flag bits cleared); flags 0x10 and 0x80 and the tag stay.
 * `TransFileSpec` uses the template of `StartTranslation`.  Status: 0,
 * `VME_NOTRANS` (not active or no table; spec unchanged), `VME_NOSPEC` (null
 * FileSpec; a null template counts as an empty one).
 * **Deliberately**: the name is cut to 31 characters and to what fits after
 * the template's directory in the 260-byte field. */
QELVMEXTERN VMError QELVMAPI TransFileSpec(FileSpec *spec);
QELVMEXTERN VMError QELVMAPI FMTransFSpec(const FileSpec *tmpl, FileSpec *spec);

/* --- Formatted output -------------------------------------------------- */

/* Format into `buffer` (no size: the caller provides the room) from the
 * variable arguments (`lsprintf`) or from an argument block (`lvsprintf`:
 * `args` points at the first 4-byte slot, laid out as a 32-bit caller pushes
 * them; a double takes 8 bytes, `%s` without `l` 2).  Returns the number of
 * characters stored, without the terminator, which is always stored.
 * Directives: `%[-][+][0][width][.precision][l]conversion`, the flags only
 * in that order.
 *
 * The directives are the formatter's own, not printf's.  Above all, `%s`
 * takes a 2-BYTE slot: the low 16 bits of the string's address, the high
 * bits being taken from the format's address.  A C caller's variable
 * argument is 4 bytes, so `lsprintf(buf, "%s %d", name, n)` reads the wrong
 * string and shifts every later argument by 2 bytes: pass strings with
 * `%ls` (a 4-byte address).  Deliberately no printf format attribute: a compiler checking
 * against printf would accept the wrong `%s` and flag the right `%ls`.
 *
 * | Conversion | Output |
 * |---|---|
 * | `c` | the character, no field |
 * | `d`, `u` | decimal (signed, unsigned) as a field; precision ignored |
 * | `x`, `o` | lowercase hexadecimal (`o` too) |
 * | `e`, `f`, `g` | fixed point, truncated, precision decimals (absent or 0: 10; at most 10) |
 * | `p`, `lp` | hexadecimal in a field of 4, right-justified; `lp`: second slot `:` first slot |
 * | `s`, `ls` | a string (`ls`: 4-byte address; `s`: 2-byte slot, the rest of the address taken from the format's), "(null)" for null, precision = most characters, always space-padded |
 * | any other | the character itself, no argument (`%%` gives `%`) |
 *
 * A `0` pad also fills the right side of a left-justified field and goes in
 * front of a minus sign; `+` is accepted and has no effect; a line feed in a
 * string argument is written as carriage return and line feed.
 * **Deliberately**: a format ending inside a directive stops at its
 * terminator (the cut directive prints nothing); values of 2^32 or more
 * print `overflow` (`-overflow`), infinities `inf` (`-inf`), not-a-number
 * `nan`. */
QELVMEXTERN VMLong  QELVMAPIV lsprintf(char *buffer, const char *format, ...);
QELVMEXTERN VMLong  QELVMAPI  lvsprintf(char *buffer, const char *format, const void *args);

/* --- Byte order and bit fields ----------------------------------------- */

/* Write the `count / 2` 16-bit words (`swapb`) or `count / 4` 32-bit groups
 * (`swapw`) of `src` to `dst` with their bytes reversed; the odd bytes at
 * the end are neither read nor written.  Source first, destination second.
 * Overlapping ranges work as if the source were read first.  Always 0. */
QELVMEXTERN VMError QELVMAPI swapb(const void *src, void *dst, VMWord count);
QELVMEXTERN VMError QELVMAPI swapw(const void *src, void *dst, VMWord count);
/* Mirrors the bits within each of the field's two bytes (0x0102 becomes
 * 0x8040). */
QELVMEXTERN void    QELVMAPI SwapBitField(VMWord *field);

/* --- String and memory primitives -------------------------------------- */
/* Destination first; counts are unsigned 32-bit unless marked 16-bit;
 * comparisons look at bytes as unsigned. */

/* Fills `count` bytes with the low byte of `value`; returns `dest`. */
QELVMEXTERN void *  QELVMAPI vmemset(void *dest, VMLong value, VMDWord count);
/* Copies `count` bytes; overlap allowed (as if `src` were read in full
 * first); returns `dest`. */
QELVMEXTERN void *  QELVMAPI vmemcpy(void *dest, const void *src, VMDWord count);
/* -1, 0 or 1 over exactly `count` bytes. */
QELVMEXTERN VMLong  QELVMAPI vmemcmp(const void *a, const void *b, VMDWord count);
/* Fills `count` 16-bit words with `value`; returns `dest`. */
QELVMEXTERN void *  QELVMAPI vwordset(void *dest, VMWord value, VMDWord count);
/* The system's locale-aware comparison (`lstrcmpA`): the user's locale
 * decides the order, not the byte values. */
QELVMEXTERN VMLong  QELVMAPI vstrcmp(const char *a, const char *b);
/* The same ignoring case (`lstrcmpiA`).  Linguistic, like `vstrcmp`: on
 * Windows (and Wine) distinct strings can compare equal (the sharp s,
 * U+00DF, and "ss"; a soft hyphen and none; U+00E6 and "ae"), and the result
 * follows the user's locale (`FMSameFile` tells file names apart character
 * by character instead). */
QELVMEXTERN VMLong  QELVMAPI vstrcmpi(const char *a, const char *b);
/* -1, 0 or 1 over at most `count` (16-bit) bytes, stopping at a zero. */
QELVMEXTERN VMShort QELVMAPI vstrncmp(const char *a, const char *b, VMWord count);
/* The same on lowercased copies (`CharLowerA`); -1 when the copies cannot be
 * made (no memory or no lock).
 * **Deliberately**: at most `count` bytes of each string are copied, so
 * strings of any length work (the result is the same). */
QELVMEXTERN VMShort QELVMAPI vstrncmpi(const char *a, const char *b, VMWord count);
/* Bytes before the terminator. */
QELVMEXTERN VMDWord QELVMAPI vstrlen(const char *s);
/* Copies with the terminator; returns `dest`. */
QELVMEXTERN char *  QELVMAPI vstrcpy(char *dest, const char *src);
/* Copies at most `count` bytes, a shorter `src` padded with zeros to
 * `count`; no terminator when `src` has `count` or more.  Returns `dest`. */
QELVMEXTERN char *  QELVMAPI vstrncpy(char *dest, const char *src, VMWord count);
/* Appends with the terminator; returns `dest`. */
QELVMEXTERN char *  QELVMAPI vstrcat(char *dest, const char *src);

/* --- Scaled arithmetic ------------------------------------------------- */
/* Results saturate to the symmetric range -32767..32767. */

/* a + b + c, saturated. */
QELVMEXTERN VMShort QELVMAPI addABC(VMShort a, VMShort b, VMShort c);
/* (|a*b| + bias) / |c| in 32 bits, capped at 32767, negative when exactly
 * one of c and a*b is.
 * **Deliberately**: c = 0 saturates toward the sign of the product (0 for a
 * zero product) instead of trapping. */
QELVMEXTERN VMShort QELVMAPI ABdivC(VMShort a, VMShort b, VMShort c, VMShort bias);
/* a*b / c rounded to nearest (halves away from zero), plus z, saturated into
 * `*result`.  Returns 0 in range, 1 clamped to 32767, -1 clamped to -32767.
 * **Deliberately**: the product is formed in 64 bits, so products beyond 32
 * bits saturate correctly; c = 0 saturates as in `ABdivC`. */
QELVMEXTERN VMShort QELVMAPI LABdivCpZ(VMLong a, VMShort b, VMShort c, VMShort z, VMShort *result);

/* --- Frame: revision, platform, debug hooks, module check -------------- */

/* 0x0207FFFF (`QELVM_REVISION`: 2.7, build 65535).  The DLL's version
 * resource says 2.7.65535.0. */
QELVMEXTERN VMDWord QELVMAPI VMRevision(void);
/* 2 Win32s, 3 Windows NT, 4 Windows 95 family (also when the query fails).
 * Asked afresh on every call. */
QELVMEXTERN VMDWord QELVMAPI VMGetSystemVersion(void);
/* `DBFile`, `DBPort`, `DBHeap`, `DBCallBack`, `DBPrintf`, `DBVPrintf` and
 * `DBAppend` accept their arguments and do nothing; each pops exactly its
 * arguments (`DBPrintf`, cdecl, leaves that to its caller). */
QELVMEXTERN void    QELVMAPI DBFile(VMDWord a);
QELVMEXTERN void    QELVMAPI DBPort(VMDWord a);
QELVMEXTERN void    QELVMAPI DBHeap(VMDWord a);
QELVMEXTERN void    QELVMAPI DBCallBack(VMDWord a, VMDWord b);
QELVMEXTERN void    QELVMAPIV DBPrintf(const char *format, ...);
QELVMEXTERN void    QELVMAPI DBVPrintf(VMDWord a, VMDWord b);
QELVMEXTERN void    QELVMAPI DBAppend(VMDWord a);
/* An integrity check of an executable module file (PE32 or PE32+) against a
 * descriptor stamped for it (`VDIDescriptor`, among the records): file size
 * and five header fields.  Status: 0 (every field matches); `VME_NOSPEC`
 * (null `path` or `desc`); the mapped OS error (e.g. 2,
 * `ERROR_FILE_NOT_FOUND`) when the file cannot be opened or measured;
 * `VME_TRANSFER` (too short for its headers, or not a PE file); 0xFFFF (a
 * field differs, or `desc->size` below 24).  Reads nothing outside the file,
 * and nothing of the record beyond `size`. */
QELVMEXTERN VMError QELVMAPI VDICheckFile(const char *path, const VDIDescriptor *desc);

/* ---------------------------------------------------------------------- */
/* 5. Layout checks: one list of facts, compiled as C and as C++          */
/* ---------------------------------------------------------------------- */
#define QELVM_CHECK_(name, cond) typedef char qelvm_check_##name[(cond) ? 1 : -1]
#define QELVM_CHECK_SIZE(type, size) QELVM_CHECK_(size_##type, sizeof(type) == (size))
#define QELVM_CHECK_OFFSET(type, field, off) \
  QELVM_CHECK_(off_##type##_##field, offsetof(type, field) == (off))

QELVM_CHECK_SIZE(FileSpec, 292);
QELVM_CHECK_OFFSET(FileSpec, fsId, 0);
QELVM_CHECK_OFFSET(FileSpec, savedStamp, 2);
QELVM_CHECK_OFFSET(FileSpec, flags, 6);
QELVM_CHECK_OFFSET(FileSpec, bufSlot, 7);
QELVM_CHECK_OFFSET(FileSpec, tag, 8);
QELVM_CHECK_OFFSET(FileSpec, curPos, 12);
QELVM_CHECK_OFFSET(FileSpec, name, 16);
QELVM_CHECK_OFFSET(FileSpec, osHandle, 276);
QELVM_CHECK_OFFSET(FileSpec, reserved, 280);
QELVM_CHECK_SIZE(MFSpecFields, 8);
QELVM_CHECK_SIZE(CFSpecFields, 14);
QELVM_CHECK_OFFSET(CFSpecFields, clipFormat, 8);
QELVM_CHECK_OFFSET(CFSpecFields, clipOwner, 10);
QELVM_CHECK_SIZE(FMBufReqParms, 14);
QELVM_CHECK_OFFSET(FMBufReqParms, readSize, 4);
QELVM_CHECK_OFFSET(FMBufReqParms, readCount, 8);
QELVM_CHECK_OFFSET(FMBufReqParms, reserved, 10);
QELVM_CHECK_SIZE(OldFileSpec, 136);
QELVM_CHECK_OFFSET(OldFileSpec, tag, 2);
QELVM_CHECK_OFFSET(OldFileSpec, zero, 6);
QELVM_CHECK_OFFSET(OldFileSpec, path, 8);
QELVM_CHECK_SIZE(FileSpec5, 142);
QELVM_CHECK_OFFSET(FileSpec5, name, 16);
QELVM_CHECK_SIZE(VDIDescriptor, 24);
QELVM_CHECK_OFFSET(VDIDescriptor, machine, 8);
QELVM_CHECK_OFFSET(VDIDescriptor, timeDateStamp, 12);
QELVM_CHECK_OFFSET(VDIDescriptor, checkSum, 20);
#if defined(_WIN32) && !defined(_WIN64)
QELVM_CHECK_SIZE(SFMProcs, 44);
#endif

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* !RC_INVOKED */
#endif /* QELVM32_H */
