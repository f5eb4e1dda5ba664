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
 *   4. Exports, by family, each with its results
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
 * resource (2.7.65535.0) and the build's version are made from it. */
#define QELVM_VERSION_MAJOR 2
#define QELVM_VERSION_MINOR 7
#define QELVM_VERSION_BUILD 65535
/* VMRevision(): high word major.minor (0x0207), low word build (0xFFFF). */
#define QELVM_REVISION (QELVM_VERSION_MAJOR * 0x1000000UL + \
                        QELVM_VERSION_MINOR * 0x10000UL + QELVM_VERSION_BUILD)

#ifndef RC_INVOKED

#include <stddef.h>

#if defined(_WIN32)
#  define QELVMAPI  __stdcall
#  define QELVMAPIV __cdecl
#  define QELVMCALLBACK __stdcall
#  if defined(QELVM_BUILD) || defined(QELVM_STATIC)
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

/* FMCopyEx progress: (caller's value, total bytes, bytes copied so far);
 * returning 0 cancels the copy.  Called with 0 first, after every step of
 * up to 63,488 bytes, and once more with the total; between two native
 * files the steps of one 496 KiB transfer are reported together. */
typedef VMDWord (QELVMCALLBACK *FMCopyProgress)(VMDWord user, VMDWord total, VMDWord done);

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

/* --- Memory blocks ----------------------------------------------------- */
/* Address of a movable block's memory (lock count unchanged), or null. */
QELVMEXTERN void *  QELVMAPI MMGetPointer(VMHandle block);
/* Fixed block of size caller bytes (at most 65,531), locked; null on failure. */
QELVMEXTERN void *  QELVMAPI MMGlobalFixAlloc(VMWord size);
/* Free a block from MMGlobalFixAlloc. */
QELVMEXTERN void    QELVMAPI MMGlobalFixFree(void *addr);
/* Resize a fixed block; new address or null (old block then untouched:
 * allocated, locked, at its address, with its contents).  The new size is a
 * new block, made before the old one is freed. */
QELVMEXTERN void *  QELVMAPI MMGlobalFixReAlloc(void *addr, VMWord size);
/* Resize the movable block *block to size bytes: 0 (the new handle stored
 * through block) or VME_NORESIZE (null block, or the resize failed; *block
 * unchanged).  As with GlobalReAlloc, a size of 0 leaves a discarded block:
 * it cannot be locked until it is resized to a nonzero size. */
QELVMEXTERN VMError QELVMAPI MMResizeHandle(VMHandle *block, VMDWord size);
/* Largest movable block up to 63,488 bytes (multiple of 2,048), unlocked;
 * its size through sizeOut, 0 and null when none. */
QELVMEXTERN VMHandle QELVMAPI MMAllocLargest(VMWord *sizeOut);

/* --- File-system registry ---------------------------------------------- */
/* Install a file system.  *fsId in: -99 or -98 to take a reserved
 * identifier (left as it is), else anything; out: the new identifier.
 * 0, VME_NOMEM, VME_NOLOCK, VME_NORESIZE (the table cannot grow, or holds
 * 936 file systems already), VME_NOSPEC (null procs or fsId). */
QELVMEXTERN VMError QELVMAPI FMInstall(const SFMProcs *procs, VMShort *fsId);
QELVMEXTERN void    QELVMAPI FMUninstall(VMShort fsId);
/* Fill spec for an installed file system; further arguments go to its
 * createSpec.  0, VME_BADFS, VME_NOLOCK, VME_NOPROC, VME_NOSPEC (null FileSpec)
 * or createSpec's status.  A name longer than 31 characters (259 for
 * FS_STORAGE) is refused, not cut: 0xFFFF, createSpec not called, and spec
 * left with fsId -1 (no file system), so that every later open or copy of
 * it gives VME_BADFS. */
QELVMEXTERN VMError QELVMAPIV FMCreateSpec(FileSpec *spec, VMShort fsId, VMDWord tag,
                                           const char *name, ...);

/* --- Open and close ---------------------------------------------------- */
QELVMEXTERN VMError QELVMAPI FMOpenCreate(FileSpec *spec);
QELVMEXTERN VMError QELVMAPI FMOpen(FileSpec *spec, VMDWord mode);
/* FMClose reports nothing; a host that must know whether pending buffered
 * data reached the file calls FMFlush first. */
QELVMEXTERN void    QELVMAPI FMClose(FileSpec *spec);
QELVMEXTERN VMError QELVMAPI FMCheckAccess(FileSpec *spec);

/* --- Transfers --------------------------------------------------------- */
QELVMEXTERN VMError QELVMAPI FMRead(FileSpec *spec, VMDWord pos, VMWord count, void *dst);
QELVMEXTERN VMError QELVMAPI FMWrite(FileSpec *spec, VMDWord pos, VMWord count, const void *src);
QELVMEXTERN VMError QELVMAPI FMSeqRead(FileSpec *spec, VMWord count, void *dst, VMWord *done);
QELVMEXTERN VMError QELVMAPI FMSeqWrite(FileSpec *spec, VMWord count, const void *src, VMWord *done);
QELVMEXTERN VMError QELVMAPI FMSeek(FileSpec *spec, VMDWord pos);
QELVMEXTERN VMDWord QELVMAPI FMTell(FileSpec *spec);
/* Length in bytes (also sets curPos to it); 0 when it cannot be had. */
QELVMEXTERN VMDWord QELVMAPI FMGetEOF(FileSpec *spec);
QELVMEXTERN VMError QELVMAPI FMSetEOF(FileSpec *spec, VMDWord newLength);
QELVMEXTERN VMError QELVMAPI FMFlush(FileSpec *spec);

/* --- Buffering --------------------------------------------------------- */
/* Transfers shorter than a file's buffers are served from them: up to
 * readCount read buffers reused least recently used first, and one
 * write-behind buffer holding a single contiguous run of pending bytes.
 * Sizes are capped at 65,535 bytes, readCount at 3,636; at most 255 files
 * are buffered at a time (others open unbuffered).  A write-out that fails
 * on the way to another call (a read, a direct write, FMSetEOF,
 * FMCheckAccess) is that call's result; FMClose cannot report one, so a
 * host that must know calls FMFlush first. */
/* Sets all four fields of *req to 0 (spec is not used). */
QELVMEXTERN void    QELVMAPI FMBufInitReqParms(FileSpec *spec, FMBufReqParms *req);
/* Sizes of the blocks that files of fsId get at open (0 = native files);
 * turns a permission on when they ask for its buffers, never off. */
QELVMEXTERN void    QELVMAPI FMBufSetDfltBuffering(VMShort fsId, const FMBufReqParms *dflt);
QELVMEXTERN void    QELVMAPI FMBufAllowBuffering(VMShort fsId, VMDWord allowWrite, VMDWord allowRead);
/* Buffers one file as *req asks (null: the file system's defaults, or keep
 * the block it has); an equal request keeps the block, another replaces
 * it.  Pending data are written out first.  0, the write-out's status,
 * VME_NOMEM (no block: not allowed, or no memory or table room),
 * VME_NOLOCK (no settings for its file system), VME_NOSPEC (null FileSpec). */
QELVMEXTERN VMError QELVMAPI FMBufRequestBuffering(FileSpec *spec, const FMBufReqParms *req);

/* --- Whole-file operations --------------------------------------------- */
/* A source whose file system is no longer installed gives VME_BADFS (or
 * VME_NOPROC, as its reads do) and no destination. */
QELVMEXTERN VMError QELVMAPI FMCopy(FileSpec *src, FileSpec *dst);
QELVMEXTERN VMError QELVMAPI FMCopyEx(FileSpec *src, FileSpec *dst,
                                      FMCopyProgress progress, VMDWord user);
QELVMEXTERN VMError QELVMAPI FMRename(FileSpec *from, FileSpec *to);
QELVMEXTERN void    QELVMAPI FMDelete(FileSpec *spec);
QELVMEXTERN VMBool  QELVMAPI FMSameFile(FileSpec *a, FileSpec *b);
QELVMEXTERN VMError QELVMAPI FMISetTime(FileSpec *spec, DosDateTime value);

/* --- Times ------------------------------------------------------------- */
QELVMEXTERN VMError QELVMAPI FMTime(FileSpec *spec, DosDateTime *out);
QELVMEXTERN void    QELVMAPI FMSysTime(DosDateTime *out);
/* Short date, ", ", time without seconds, in the user's locale.  Always 0. */
QELVMEXTERN VMError QELVMAPI FormatDateTime(const DosDateTime *value, char *out, VMLong size);

/* --- Names and paths --------------------------------------------------- */
/* A path whose full form does not fit in 260 bytes fills name with '|' and
 * no zero: the record names no file, so its opens and creates fail
 * (VME_OPEN, VME_CREATE) rather than make a temporary file. */
QELVMEXTERN void    QELVMAPI FMWInitFS(FileSpec *spec, const char *path, VMDWord tag);
QELVMEXTERN VMError QELVMAPI FMFullName(FileSpec *spec, VMBool dirOnly, VMHandle *out);
QELVMEXTERN void    QELVMAPI FMNewToOld(const FileSpec *spec, OldFileSpec *old);
QELVMEXTERN void    QELVMAPI FileSpec5to6(const FileSpec5 *old5, FileSpec *spec);
QELVMEXTERN char *  QELVMAPI FMLocateName(const char *path);
QELVMEXTERN char *  QELVMAPI FMLocateExt(const char *path);
QELVMEXTERN VMBool  QELVMAPI FMFileHasExt(const char *path, const char *ext);
/* out must hold at least 258 bytes; returns out. */
QELVMEXTERN char *  QELVMAPI FMExtractDirectory(const char *path, char *out);
QELVMEXTERN void    QELVMAPI FMGetRootPathName(const char *path, char *out, VMWord size);

/* --- Queries ----------------------------------------------------------- */
/* 1 for a file or a directory (a drive root "C:\" and a directory written
 * with its trailing backslash included) or, with wildcards, anything that
 * matches; else 0 and the reason in *status (may be null). */
QELVMEXTERN VMBool  QELVMAPI FMFileExists(FileSpec *spec, VMError *status);
QELVMEXTERN VMDWord QELVMAPI FMGetPhysSize(FileSpec *spec);
QELVMEXTERN VMError QELVMAPI FMCreateTempName(FileSpec *spec);
QELVMEXTERN VMBool  QELVMAPI FMGetDiskFreeSpace(const char *path, VMDWord *sectorsPerCluster,
                                                VMDWord *bytesPerSector, VMDWord *freeClusters,
                                                VMDWord *totalClusters);

/* --- Memory files and clipboard files ---------------------------------- */
/* Memory files: the file is a movable global block (FMCreateSpec's one
 * further argument: an existing block to open, or 0 to create one).  The
 * install is counted and every caller gets the same identifier; 0 or
 * FMInstall's status (then -1 is stored).  Files get a 512-byte write
 * buffer by default, so the block holds the data after a write-out
 * (FMFlush, FMClose, a read, ...). */
QELVMEXTERN VMError QELVMAPI MFInstallSFM(VMShort *idOut);
QELVMEXTERN void    QELVMAPI MFUninstallSFM(void);
/* The block of a memory file (the host's to keep and free after FMClose;
 * FMDelete frees it and the record forgets it), else null. */
QELVMEXTERN VMHandle QELVMAPI MFHandle(FileSpec *spec);
/* Clipboard files open the clipboard when they are opened or created and
 * keep it open until FMClose.  Another program may hold it for a moment
 * (clipboard history, remote desktop, clipboard managers), so the open is
 * tried up to QELVM_CLIPBOARD_TRIES times, QELVM_CLIPBOARD_PAUSE_MS apart:
 * a clipboard that stays busy gives VME_CREATE or VME_OPEN after at most
 * 4 pauses of 10 ms (each as long as the system timer makes it, up to
 * about 16 ms with its default resolution: under 70 ms in all). */
#define QELVM_CLIPBOARD_TRIES 5
#define QELVM_CLIPBOARD_PAUSE_MS 10
QELVMEXTERN VMError QELVMAPI CFInstallSFM(VMShort *idOut);
QELVMEXTERN void    QELVMAPI CFUninstallSFM(void);
QELVMEXTERN VMWord  QELVMAPI CFFormat(FileSpec *spec);

/* --- LZW codec --------------------------------------------------------- */
/* A null state or out-parameter (or null data with a length) is
 * VME_NOSPEC, as for a null FileSpec: nothing allocated or written.
 * LzwDeChunk locks every block before it measures it (VME_NOLOCK for one
 * that cannot be locked, whatever its size) and reads the streams of other
 * TIFF encoders as libtiff does: a generation may go on at 12 bits past
 * entry 4093, up to 4862 codes; strings of any length. */
QELVMEXTERN VMError QELVMAPI LzwCmOpen(LzwCmState **state, VMDWord maxLength, VMHandle *outputBlock);
QELVMEXTERN VMError QELVMAPI LzwCmStrip(LzwCmState *state, VMDWord length, const void *data,
                                        VMDWord *compressedLength);
QELVMEXTERN VMError QELVMAPI LzwCmClose(LzwCmState *state);
QELVMEXTERN VMError QELVMAPI LzwDeOpen(VMDWord n, VMHandle *dictionary, VMHandle *codes);
QELVMEXTERN VMError QELVMAPI LzwDeChunk(VMHandle chunk, VMDWord chunkBytes, VMHandle codes,
                                        VMHandle dictionary, VMDWord capacity, VMHandle output);
QELVMEXTERN VMError QELVMAPI LzwDeClose(VMHandle dictionary, VMHandle codes);

/* --- Language modules and status texts --------------------------------- */
/* The language resource module's file name inside a language directory. */
#define QELVM_LANG_MODULE "QELVMR32.RSL"
QELVMEXTERN VMError QELVMAPI VMBuildLangPath(const char *dirValue, const char *langValue,
                                             char *out, VMWord size);
QELVMEXTERN VMError QELVMAPI VMSetDLLLanguage(const char *dir);
QELVMEXTERN VMModule QELVMAPI VMGetDLLResHdl(const char *name);
QELVMEXTERN VMError QELVMAPI VMFreeDLLResHdl(const char *name);
/* String tables (here and in vrLoadString) are read within the size the
 * module states for the block and within the module's mapping; an entry
 * whose count runs past its block, or follows one that does, gives no
 * text. */
QELVMEXTERN VMBool  QELVMAPI VMErrorStr(VMShort code, char *out, VMWord size);

/* --- Resource access --------------------------------------------------- */
/* type and name: a string pointer, or an integer identifier in the low word
 * (MAKEINTRESOURCE). */
QELVMEXTERN VMWord  QELVMAPI vrGetResource(VMModule module, const char *type, const char *name);
QELVMEXTERN void *  QELVMAPI vrLockResource(VMShort handle);
QELVMEXTERN VMDWord QELVMAPI vrUnlockResource(VMShort handle);
QELVMEXTERN VMError QELVMAPI vrGetItLockIt(VMModule module, const char *type, const char *name,
                                           VMWord *outHandle, void **outData);
QELVMEXTERN VMWord  QELVMAPI vrLoadString(VMModule module, const char *type, VMWord id,
                                          char *buffer, VMWord size);
QELVMEXTERN VMError QELVMAPI vrGetShortInt(VMModule module, const char *type, VMWord id,
                                           VMShort *outValue);

/* --- Character translation --------------------------------------------- */
QELVMEXTERN VMError QELVMAPI StartTranslation(const FileSpec *tmpl);
QELVMEXTERN VMError QELVMAPI EndTranslation(void);
QELVMEXTERN VMError QELVMAPI TransText(const void *src, void *dst, VMWord count);
QELVMEXTERN VMError QELVMAPI TransFileSpec(FileSpec *spec);
QELVMEXTERN VMError QELVMAPI FMTransFSpec(const FileSpec *tmpl, FileSpec *spec);

/* --- Formatted output -------------------------------------------------- */
/* Formats into buffer, which must hold the whole result (there is no size
 * argument); returns the characters stored, without the terminator (always
 * stored).  args of lvsprintf points at the first argument slot.
 *
 * The directives are the formatter's own, not printf's.  Above all, "%s"
 * takes a 2-BYTE slot: the low 16 bits of the string's address, the high
 * bits being taken from the format's address.  A C caller's variable
 * argument is 4 bytes, so lsprintf(buf, "%s %d", name, n) reads the wrong
 * string and shifts every later argument: pass strings with "%ls" (a 4-byte
 * address).  "%o" prints hexadecimal; "%e", "%f", "%g" print fixed point,
 * truncated.  Deliberately no printf format attribute: a compiler checking
 * against printf would accept the wrong "%s" and flag the right "%ls". */
QELVMEXTERN VMLong  QELVMAPIV lsprintf(char *buffer, const char *format, ...);
QELVMEXTERN VMLong  QELVMAPI  lvsprintf(char *buffer, const char *format, const void *args);

/* --- Byte order and bit fields ----------------------------------------- */
QELVMEXTERN VMError QELVMAPI swapb(const void *src, void *dst, VMWord count);
QELVMEXTERN VMError QELVMAPI swapw(const void *src, void *dst, VMWord count);
QELVMEXTERN void    QELVMAPI SwapBitField(VMWord *field);

/* --- String and memory primitives -------------------------------------- */
QELVMEXTERN void *  QELVMAPI vmemset(void *dest, VMLong value, VMDWord count);
QELVMEXTERN void *  QELVMAPI vmemcpy(void *dest, const void *src, VMDWord count);
QELVMEXTERN VMLong  QELVMAPI vmemcmp(const void *a, const void *b, VMDWord count);
QELVMEXTERN void *  QELVMAPI vwordset(void *dest, VMWord value, VMDWord count);
QELVMEXTERN VMLong  QELVMAPI vstrcmp(const char *a, const char *b);
QELVMEXTERN VMLong  QELVMAPI vstrcmpi(const char *a, const char *b);
QELVMEXTERN VMShort QELVMAPI vstrncmp(const char *a, const char *b, VMWord count);
QELVMEXTERN VMShort QELVMAPI vstrncmpi(const char *a, const char *b, VMWord count);
QELVMEXTERN VMDWord QELVMAPI vstrlen(const char *s);
QELVMEXTERN char *  QELVMAPI vstrcpy(char *dest, const char *src);
QELVMEXTERN char *  QELVMAPI vstrncpy(char *dest, const char *src, VMWord count);
QELVMEXTERN char *  QELVMAPI vstrcat(char *dest, const char *src);

/* --- Scaled arithmetic ------------------------------------------------- */
QELVMEXTERN VMShort QELVMAPI addABC(VMShort a, VMShort b, VMShort c);
QELVMEXTERN VMShort QELVMAPI ABdivC(VMShort a, VMShort b, VMShort c, VMShort bias);
QELVMEXTERN VMShort QELVMAPI LABdivCpZ(VMLong a, VMShort b, VMShort c, VMShort z, VMShort *result);

/* --- Frame: revision, platform kind, debug hooks, module check --------- */
QELVMEXTERN VMDWord QELVMAPI VMRevision(void);
/* 2 = Win32s, 3 = Windows NT, 4 = Windows 95 family (or query failed). */
QELVMEXTERN VMDWord QELVMAPI VMGetSystemVersion(void);
QELVMEXTERN void    QELVMAPI DBFile(VMDWord a);
QELVMEXTERN void    QELVMAPI DBPort(VMDWord a);
QELVMEXTERN void    QELVMAPI DBHeap(VMDWord a);
QELVMEXTERN void    QELVMAPI DBCallBack(VMDWord a, VMDWord b);
QELVMEXTERN void    QELVMAPIV DBPrintf(const char *format, ...);
QELVMEXTERN void    QELVMAPI DBVPrintf(VMDWord a, VMDWord b);
QELVMEXTERN void    QELVMAPI DBAppend(VMDWord a);
/* Compares the module file at path with desc: 0 when every field matches;
 * VME_NOSPEC for a null path or desc; the mapped OS error (e.g. 2) when the
 * file cannot be opened or measured; VME_TRANSFER when the file is too short
 * for its headers or is not a PE file; 0xFFFF when a field differs or
 * desc->size is below 24.  Reads nothing outside the file or the record. */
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
