// qelvm mv, rm, same, stat: whole files and what the library knows about
// them.
//
// Divisions: 1. mv  2. rm  3. same  4. stat  5. the command records.
#include <cstdio>

#include <windows.h>

#include "cancel.h"
#include "cli.h"
#include "commands.h"
#include "libfile.h"

namespace qelvm::tool {

namespace {

// --- 1. mv ----------------------------------------------------------------------

int runMv(Invocation &inv) {
  CancelScope cancel;
  LibFile from, to;
  if (!initPath(from, "mv", inv.args[0]) || !initPath(to, "mv", inv.args[1])) return kExitFailure;
  const std::string what = "mv " + inv.args[0] + " -> " + inv.args[1];
  // A missing source is reported before the library is asked to move it.
  VMError st = VME_OK;
  if (!FMFileExists(from.spec(), &st)) return fail(what, inv.args[0] + " does not exist", st);
  if (to.isDirectory())
    return failText(what, inv.args[1] + " is a directory; mv needs the new file name");
  // Windows refuses to replace a read-only file, Wine does not: the tool
  // refuses it on both.
  if (to.isReadOnly()) return failText(what, inv.args[1] + " is read-only; it is not replaced");
  // The move itself is one call of the library, which either replaces DST
  // or leaves both as they were: a Ctrl+C is heard only before it.
  if (cancelRequested()) return reportCancelled(what, "nothing moved");
  if ((st = FMRename(from.spec(), to.spec()))) {
    // Across volumes the library copies the file, which it cannot do for
    // one it cannot measure.
    std::uint64_t size;
    if (from.platformSize(&size) && size >= kLibraryLimit)
      return failText(what, inv.args[0] + " is larger than the 2 GiB the library handles (" +
                                groupDigits(size) + " bytes), and a move to another volume " +
                                "copies it: " + describeStatus(st));
    return fail(what, st);
  }
  std::printf("moved %s -> %s\n", inv.args[0].c_str(), inv.args[1].c_str());
  return kExitOk;
}

// --- 2. rm ----------------------------------------------------------------------
// FMDelete reports nothing, so the tool asks before and after.  Ctrl+C is
// heard between two files.

int runRm(Invocation &inv) {
  CancelScope cancel;
  // Failures set this and nothing sets it back, so one bad PATH among several good ones still
  // gives exit code 1 after the rest have been handled.
  int result = kExitOk;
  for (const std::string &path : inv.args) {
    // A cancel ends the loop at once and drops the result gathered so far. If Ctrl+C arrives while
    // the first of three files is being removed, the second is named here, and it and the third
    // stay; the first is already gone.
    if (cancelRequested()) return reportCancelled("rm " + path, "it and the rest not removed");
    LibFile file;
    if (!initPath(file, "rm", path)) {
      result = kExitFailure;
      continue;
    }
    VMError st = VME_OK;
    // Without this check a name that never existed would also be absent after the delete, and
    // would be printed as removed.
    if (!FMFileExists(file.spec(), &st)) {
      result = fail("rm " + path, "no such file", st);
      continue;
    }
    // Told apart before the delete, since a directory that stayed would otherwise be reported
    // below as in use or access denied.
    if (file.isDirectory()) {
      result = failText("rm " + path, "a directory; rm removes files, not directories");
      continue;
    }
    file.remove();
    // Absence after the call is the only evidence of success. The status is not reported this
    // time; the file's attributes give the reason instead.
    if (FMFileExists(file.spec(), &st)) {
      DWORD attributes = GetFileAttributesA(file.spec()->name);
      // INVALID_FILE_ATTRIBUTES has every bit set, the read-only bit included, so it must be ruled
      // out before the bit is tested.
      bool readOnly =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
      result = failText("rm " + path, readOnly ? "the file is read-only; it stays"
                                               : "the file stays (in use, or access denied)");
      continue;
    }
    std::printf("removed %s\n", path.c_str());
  }
  return result;
}

// --- 3. same ----------------------------------------------------------------------
// Exit 0 for one file, kExitNotSame for two; a name that names no file is a
// failure of its own (kExitSameFailed), never taken for "not the same".

constexpr int kExitNotSame = 1;
constexpr int kExitSameFailed = 3;

int runSame(Invocation &inv) {
  LibFile files[2];
  for (int i = 0; i < 2; ++i) {
    if (!initPath(files[i], "same", inv.args[i])) return kExitSameFailed;
    VMError st = VME_OK;
    if (!FMFileExists(files[i].spec(), &st)) {
      fail("same " + inv.args[i], "does not exist", st);
      return kExitSameFailed;
    }
  }
  bool same = FMSameFile(files[0].spec(), files[1].spec()) != 0;
  std::printf("%s and %s: %s\n", inv.args[0].c_str(), inv.args[1].c_str(),
              same ? "the same file" : "not the same file");
  return same ? kExitOk : kExitNotSame;
}

// --- 4. stat ----------------------------------------------------------------------

void printDiskFree(const FileSpec &spec) {
  // The root serves the messages only; the query below is given the path itself. When the root
  // comes back empty, each message uses a general phrase in its place.
  char root[260];
  FMGetRootPathName(spec.name, root, sizeof root);
  VMDWord perCluster = 0, perSector = 0, freeClusters = 0, totalClusters = 0;
  if (!FMGetDiskFreeSpace(spec.name, &perCluster, &perSector, &freeClusters, &totalClusters)) {
    std::printf("  disk free      (not available for %s)\n", *root ? root : "this path");
    return;
  }
  // Widening the first factor makes this and the products below 64-bit. With 8 sectors of 512
  // bytes a cluster has 4096 bytes, and 2,000,000 clusters make 8,192,000,000 bytes, more than 32
  // bits can hold.
  std::uint64_t unit = std::uint64_t{perCluster} * perSector;
  std::printf("  disk free      %s of %s bytes on %s\n", groupDigits(unit * freeClusters).c_str(),
              groupDigits(unit * totalClusters).c_str(), *root ? root : "the current drive");
}

void printLastWrite(FileSpec *spec, bool root) {
  DosDateTime stamp = 0;
  if (VMError st = FMTime(spec, &stamp)) {
    // The root of a drive is no entry of a directory: it has no time.
    if (root) std::printf("  last write     (none: the root of a drive has no time of its own)\n");
    else std::printf("  last write     (%s)\n", describeStatus(st).c_str());
    return;
  }
  char text[64] = "";
  FormatDateTime(&stamp, text, sizeof text);
  std::printf("  last write     %s\n", text);
}

int statOne(const std::string &path) {
  LibFile file;
  if (!initPath(file, "stat", path)) return kExitFailure;
  FileSpec *spec = file.spec();
  VMError st = VME_OK;
  if (!FMFileExists(spec, &st)) return fail("stat " + path, "does not exist", st);
  if (file.isDirectory()) {
    char root[260] = "";
    FMGetRootPathName(spec->name, root, sizeof root);
    const bool isRoot = *root && lstrcmpiA(root, spec->name) == 0;
    std::printf("%s\n  full name      %s\n", path.c_str(), spec->name);
    std::printf("  exists         yes, %s\n",
                isRoot ? "the root directory of a drive" : "a directory");
    printLastWrite(spec, isRoot);
    printDiskFree(*spec);
    return kExitOk;
  }
  std::uint32_t length = 0;
  if ((st = file.measure(&length))) return failUnmeasured("stat " + path, file, st);
  std::printf("%s\n  full name      %s\n", path.c_str(), spec->name);
  std::printf("  exists         yes, a file\n");
  std::printf("  length         %s bytes\n", groupDigits(length).c_str());
  std::printf("  physical size  %s bytes\n", groupDigits(FMGetPhysSize(spec)).c_str());
  printLastWrite(spec, false);
  printDiskFree(*spec);
  return kExitOk;
}

// Goes through all the paths even after a failure; one failing PATH is enough for exit code 1.
int runStat(Invocation &inv) {
  int result = kExitOk;
  for (const std::string &path : inv.args)
    if (statOne(path) != kExitOk) result = kExitFailure;
  return result;
}

}  // namespace

// --- 5. The command records ----------------------------------------------------------

const Command kMvCommand{
    "mv",
    "SRC DST",
    "give a file a new name (replacing DST)",
    "Moves SRC to the name DST with the library's rename; an existing DST is\n"
    "replaced.  A missing SRC, or a DST that is a directory or a read-only\n"
    "file, is reported and leaves both alone.  Ctrl+C before the move cancels\n"
    "it.\n",
    {},
    2,
    2,
    runMv,
    "both files as they were"};

// The minimum of 1 and the limit of -1 match runRm, which loops over however many operands it is
// given.
const Command kRmCommand{"rm",
                         "PATH...",
                         "delete files",
                         "Deletes each PATH with the library; a missing one, a directory, or one\n"
                         "that stays (read-only, in use) is reported and the rest go on.  Ctrl+C\n"
                         "stops before the next PATH.\n",
                         {},
                         1,
                         -1,
                         runRm,
                         "the PATHs not yet reached"};

const Command kSameCommand{
    "same",
    "A B",
    "whether two paths name the same file",
    "Asks the library whether A and B name one file (also through another\n"
    "spelling, letter case or a short name).  Exit 0 when they do, 1 when not,\n"
    "3 when A or B names no file (or no usable name), 2 for a usage error.\n",
    {},
    2,
    2,
    runSame,
    nullptr,
    "Exit status: 0 the same file, 1 not the same file, 2 usage error, 3 a name "
    "that names no file"};

const Command kStatCommand{
    "stat",
    "PATH...",
    "existence, length, physical size, last write, disk free space",
    "For each PATH: its full name, whether it is a file or a directory, a\n"
    "file's length and size on disk (whole allocation units), the last-write\n"
    "time in the user's date and time format (the root of a drive has none),\n"
    "and the free and total space of its disk.  A missing PATH, and a file of\n"
    "2 GiB or more (beyond what the library measures), fail.  PATH is a name,\n"
    "not a pattern: '*' and '?' are refused.\n",
    {},
    1,
    -1,
    runStat};

}  // namespace qelvm::tool
