/* hostfs.c - a host that installs a file system of its own.
 *
 * The file system keeps up to four small files in the host's memory.  Each
 * entry point is __stdcall (QELVMCALLBACK) and takes the FileSpec first; the
 * file system keeps its own state in the record from byte 48 on.  The host
 * then writes a file there, copies it onto a native file with FMCopy and
 * reads the native file back.  Run: hostfs.exe [native-file-name]
 */
#include <stdio.h>
#include <string.h>

#include "qelvm32.h"

#define SLOTS 4
#define ROOM 4096

static struct {
  char name[FS_NAME_ROOM];
  unsigned char data[ROOM];
  VMDWord length;
  int used;
} g_slots[SLOTS];

/* Our field in the record: the slot of the file, kept at byte 48. */
#define SLOT_OF(spec) (*(VMDWord *)((char *)(spec) + FS_FIELDS_OFFSET))

static int findSlot(const char *name) {
  int i;
  for (i = 0; i < SLOTS; ++i)
    if (g_slots[i].used && strcmp(g_slots[i].name, name) == 0) return i;
  return -1;
}

static VMError QELVMCALLBACK hfCreateSpec(FileSpec *spec, const void *args) {
  (void)args;        /* no further arguments for this file system */
  SLOT_OF(spec) = 0; /* FMCreateSpec has set fsId, tag and name */
  return VME_OK;
}

static VMError QELVMCALLBACK hfOpenCreate(FileSpec *spec) {
  int i = findSlot(spec->name); /* an existing file is emptied */
  if (i < 0)
    for (i = 0; i < SLOTS && g_slots[i].used; ++i) {
    }
  if (i == SLOTS) return VME_CREATE;
  strcpy(g_slots[i].name, spec->name);
  g_slots[i].used = 1;
  g_slots[i].length = 0;
  SLOT_OF(spec) = (VMDWord)i;
  return VME_OK;
}

static VMError QELVMCALLBACK hfOpen(FileSpec *spec, VMDWord mode) {
  int i = findSlot(spec->name);
  (void)mode; /* the file manager has already set FSF_WRITE for modes 1, 300 */
  if (i < 0) return VME_OPEN;
  SLOT_OF(spec) = (VMDWord)i;
  return VME_OK;
}

static VMError QELVMCALLBACK hfRemove(FileSpec *spec) {
  int i = findSlot(spec->name);
  if (i >= 0) g_slots[i].used = 0;
  return VME_OK;
}

static VMError QELVMCALLBACK hfClose(FileSpec *spec) {
  (void)spec;
  return VME_OK;
}

/* read and write never move curPos: the file manager does that. */
static VMError QELVMCALLBACK hfRead(FileSpec *spec, VMDWord pos, VMDWord count, void *buffer) {
  VMDWord i = SLOT_OF(spec);
  if (pos > g_slots[i].length || count > g_slots[i].length - pos) return VME_EOF;
  memcpy(buffer, g_slots[i].data + pos, count);
  return VME_OK;
}

/* The file manager grows the file with setEOF before a write past its end. */
static VMError QELVMCALLBACK hfWrite(FileSpec *spec, VMDWord pos, VMDWord count,
                                     const void *buffer) {
  VMDWord i = SLOT_OF(spec);
  if (!(spec->flags & FSF_WRITE)) return VME_READONLY;
  if (pos > g_slots[i].length || count > g_slots[i].length - pos) return VME_TRANSFER;
  memcpy(g_slots[i].data + pos, buffer, count);
  return VME_OK;
}

static VMError QELVMCALLBACK hfFlush(FileSpec *spec) {
  (void)spec;
  return VME_OK;
}

static VMError QELVMCALLBACK hfSetEOF(FileSpec *spec, VMDWord length) {
  VMDWord i = SLOT_OF(spec);
  if (!(spec->flags & FSF_WRITE)) return VME_READONLY;
  if (length > ROOM) return VME_DISKFULL;
  g_slots[i].length = length;
  return VME_OK;
}

static VMDWord QELVMCALLBACK hfGetEOF(FileSpec *spec) { return g_slots[SLOT_OF(spec)].length; }

static VMBool QELVMCALLBACK hfSameFile(FileSpec *a, FileSpec *b) {
  return strcmp(a->name, b->name) == 0;
}

static const SFMProcs hostfs = {
    hfCreateSpec, hfOpenCreate, hfOpen,     hfRemove, /* slots 0-3 */
    hfClose,      hfRead,       hfWrite,    hfFlush,  /* 4-7 */
    hfSetEOF,     hfGetEOF,     hfSameFile,           /* 8-10 */
};

/* Prints a failure with its text from the language module, if one is set. */
static int failed(const char *what, VMError status) {
  char text[128] = "";
  VMErrorStr((VMShort)status, text, sizeof text);
  fprintf(stderr, "%s: %s (0x%04X)\n", what, text, status);
  return 1;
}

int main(int argc, char **argv) {
  static const char message[] = "written into the host's own file system\n";
  const char *nativeName = argc > 1 ? argv[1] : "hostfs-copy.txt";
  FileSpec mine, native;
  char back[128];
  VMShort id = 0; /* anything but -99 or -98: an ordinary identifier */
  VMError st;

  if ((st = FMInstall(&hostfs, &id)) != VME_OK) return failed("FMInstall", st);

  /* A file of our file system: created, written, closed. */
  if ((st = FMCreateSpec(&mine, id, 0, "greeting")) != VME_OK) return failed("FMCreateSpec", st);
  if ((st = FMOpenCreate(&mine)) != VME_OK) return failed("FMOpenCreate", st);
  st = FMWrite(&mine, 0, (VMWord)(sizeof message - 1), message);
  FMClose(&mine);
  if (st != VME_OK) return failed("FMWrite", st);

  /* Copied onto a native file, then read back through the library. */
  FMWInitFS(&native, nativeName, 0);
  if ((st = FMCopy(&mine, &native)) != VME_OK) return failed("FMCopy", st);
  if ((st = FMOpen(&native, FM_MODE_READ)) != VME_OK) return failed("FMOpen", st);
  memset(back, 0, sizeof back);
  st = FMRead(&native, 0, (VMWord)FMGetEOF(&native), back);
  FMClose(&native);
  if (st != VME_OK) return failed("FMRead", st);
  printf("%s: %s", native.name, back);

  FMDelete(&mine);
  FMUninstall(id);
  return strcmp(back, message) != 0;
}
