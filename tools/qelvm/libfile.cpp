// Native files through the library's file manager.
#include "libfile.h"

#include <cstring>

#include <algorithm>

#include <windows.h>

#include "cli.h"

namespace qelvm::tool {

// --- 1. Transfers in pieces ---------------------------------------------------

VMError readPieces(FileSpec *spec, std::uint32_t pos, void *dst, std::uint32_t count) {
  // Moves at most kPieceBytes per call, so the cast to the 16-bit count loses nothing: 100000
  // bytes take pieces of 61440 and 38560. The first error ends the transfer, with earlier pieces
  // already in dst. A count of 0 makes no call and succeeds.
  auto *p = static_cast<char *>(dst);
  while (count) {
    std::uint32_t n = std::min(count, kPieceBytes);
    VMError status = FMRead(spec, pos, static_cast<VMWord>(n), p);
    if (status) return status;
    pos += n, p += n, count -= n;
  }
  return VME_OK;
}

// After an error the pieces already written stay in the file. The commands write only to a
// temporary, which is dropped as a whole.
VMError writePieces(FileSpec *spec, std::uint32_t pos, const void *src, std::uint32_t count) {
  auto *p = static_cast<const char *>(src);
  while (count) {
    std::uint32_t n = std::min(count, kPieceBytes);
    VMError status = FMWrite(spec, pos, static_cast<VMWord>(n), p);
    if (status) return status;
    pos += n, p += n, count -= n;
  }
  return VME_OK;
}

// --- 2. LibFile ------------------------------------------------------------------

bool LibFile::init(const std::string &path, VMDWord tag) {
  path_ = path;
  FMWInitFS(&spec_, path.c_str(), tag);
  // A path whose full form does not fit leaves a name without a zero.
  bool fits = std::memchr(spec_.name, 0, sizeof spec_.name) != nullptr;
  // The order matters: only a name known to hold a zero is usable as a string. The flag test
  // refuses a spec that the library has marked as temporary.
  return fits && spec_.name[0] != 0 && !(spec_.flags & FSF_TEMP);
}

VMError LibFile::open(VMDWord mode) {
  VMError status = FMOpen(&spec_, mode);
  // Remembering success here is what keeps close(), and with it the destructor, from calling
  // FMClose on a file that did not open.
  open_ = status == VME_OK;
  return status;
}

VMError LibFile::create() {
  VMError status = FMOpenCreate(&spec_);
  open_ = status == VME_OK;
  return status;
}

// May be called repeatedly: the flag is cleared, so the destructor does nothing after an explicit
// close.
void LibFile::close() {
  if (open_) FMClose(&spec_);
  open_ = false;
}

void LibFile::remove() {
  // FMDelete closes the file as well, so the flag is cleared without a call to FMClose.
  FMDelete(&spec_);
  open_ = false;
}

VMError LibFile::measure(std::uint32_t *length) {
  *length = FMGetEOF(&spec_);
  if (*length != 0) return VME_OK;
  const bool wasOpen = open_;
  if (!wasOpen) {
    if (VMError status = open(FM_MODE_READ)) return status;
  }
  VMError status = FMSeek(&spec_, 0);
  if (!wasOpen) close();
  return status;
}

bool LibFile::platformSize(std::uint64_t *size) const {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(spec_.name, GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  *size = std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
  return true;
}

bool LibFile::isDirectory() const {
  DWORD attributes = GetFileAttributesA(spec_.name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool LibFile::isReadOnly() const {
  DWORD attributes = GetFileAttributesA(spec_.name);
  // Directories are left out, so this attribute on a directory does not count as a read-only file.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (attributes & FILE_ATTRIBUTE_READONLY);
}

namespace {

// '*' or '?' outside a leading "\\?\" (the platform's prefix of long paths).
bool isPattern(const std::string &path) {
  // Searching backwards from position 0 tests for the prefix only. Its own '?' would otherwise
  // turn every long path into a pattern, so the search starts at index 4 behind it.
  std::size_t from = path.rfind("\\\\?\\", 0) == 0 ? 4 : 0;
  return path.find_first_of("*?", from) != std::string::npos;
}

// The directory part of a full name, with its last backslash.
std::string directoryOf(const char *name) {
  // "C:\a\b.txt" gives "C:\a\"; a name without a backslash gives an empty string.
  const char *slash = std::strrchr(name, '\\');
  return slash ? std::string(name, slash + 1) : std::string();
}

}  // namespace

bool initPath(LibFile &file, const std::string &cmd, const std::string &path) {
  const std::string what = cmd + " " + shownArgument(path);
  if (path.find(kNotInCodePage) != std::string::npos) {
    failText(what, "the name holds characters that the ANSI code page of this system (" +
                       std::to_string(GetACP()) +
                       ") lacks; the library takes file names in that code page only");
    return false;
  }
  if (isPattern(path)) {
    failText(what, cmd + " takes file names, not patterns ('*', '?')");
    return false;
  }
  if (file.init(path)) return true;
  failText(what, "not a usable file name");
  return false;
}

// --- 3. Inputs ----------------------------------------------------------------------

int openInput(const std::string &cmd, const std::string &path, LibFile &in) {
  if (!initPath(in, cmd, path)) return kExitFailure;
  const std::string what = cmd + " " + path;
  VMError st = VME_OK;
  if (!FMFileExists(in.spec(), &st)) {
    bool missing = st == ERROR_FILE_NOT_FOUND || st == ERROR_PATH_NOT_FOUND;
    return fail(what, missing ? "the input does not exist" : "the input cannot be reached", st);
  }
  if (in.isDirectory()) return failText(what, "the input is a directory, not a file");
  if ((st = in.open(FM_MODE_READ))) return fail(what, "the input cannot be opened", st);
  std::uint32_t length;
  if ((st = in.measure(&length))) return failUnmeasured(what, in, st);
  return kExitOk;
}

int failUnmeasured(const std::string &what, const LibFile &file, VMError status) {
  std::uint64_t size;
  if (file.platformSize(&size) && size >= kLibraryLimit)
    return failText(what,
                    "larger than the 2 GiB the library handles (" + groupDigits(size) + " bytes)");
  return fail(what, "its length cannot be had", status);
}

// --- 4. OutputFile -------------------------------------------------------------------

bool OutputFile::init(const std::string &cmd, const std::string &path) {
  // Kept because begin() and commit() build their messages from it later.
  cmd_ = cmd;
  if (!initPath(target_, cmd, path)) return false;
  if (target_.isDirectory()) {
    failText(cmd + " " + path, "a directory; the output needs a file name");
    return false;
  }
  if (target_.isReadOnly()) {
    failText(cmd + " " + path, "the file is read-only; it is not replaced");
    return false;
  }
  return true;
}

int OutputFile::begin() {
  const std::string what = cmd_ + " " + target_.path();
  VMError st = VME_OK;
  // Recorded before anything is made. It only selects the wording of later messages, not whether
  // OUT may be replaced.
  existed_ = FMFileExists(target_.spec(), &st) != 0;

  // OUT's directory must exist: the library would otherwise make the
  // temporary elsewhere (beside the program).
  const std::string dir = directoryOf(target_.spec()->name);
  DWORD attributes = GetFileAttributesA(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return failText(what, "the directory " + dir + " does not exist");

  // The temporary's spec starts from OUT's full name, which gives it OUT's directory;
  // FMCreateTempName then replaces the name itself, guided by the flag and the prefix.
  temp_.init(target_.spec()->name, kTempPrefix);
  temp_.spec()->flags |= FSF_TEMP;
  if ((st = FMCreateTempName(temp_.spec()))) return fail(what, "no file can be made in " + dir, st);
  // Set as soon as the temporary has its name, so that each failure from here on can remove it
  // through discard().
  begun_ = true;
  // Checks where the temporary really landed, since the final rename must stay within one
  // directory.
  if (directoryOf(temp_.spec()->name) != dir) {
    discard();
    return failText(what, "no file can be made in " + dir);
  }
  if ((st = temp_.open(FM_MODE_WRITE))) {
    discard();
    return fail(what, "no file can be written in " + dir, st);
  }
  return kExitOk;
}

int OutputFile::commit() {
  const std::string what = cmd_ + " " + target_.path();
  // Flushing first brings a late write error to light while OUT is still untouched.
  VMError st = FMFlush(temp_.spec());
  if (st) {
    discard();
    return fail(what, st);
  }
  // The temporary must be closed before the rename, and after it begun_ still holds, so a failed
  // rename can delete it.
  temp_.close();
  if ((st = FMRename(temp_.spec(), target_.spec()))) {
    discard();
    return fail(what, existed_ ? "cannot be replaced" : "cannot be made", st);
  }
  // The temporary's file is now OUT. Without this line the destructor's discard() would go on to
  // delete through temp_.
  begun_ = false;
  return kExitOk;
}

void OutputFile::discard() {
  // Makes the call harmless before begin(), after commit() and when repeated.
  if (!begun_) return;
  temp_.remove();
  begun_ = false;
}

std::string OutputFile::untouched() const {
  // Relies on existed_, which begin() sets; before that it would say "not made" even of an
  // existing file.
  return target_.path() + (existed_ ? " unchanged" : " not made");
}

int openInOut(const std::string &cmd, const std::string &inPath, const std::string &outPath,
              LibFile &in, OutputFile &out) {
  if (int rc = openInput(cmd, inPath, in)) return rc;
  if (!out.init(cmd, outPath)) return kExitFailure;
  // Both specs must be filled before this comparison, which asks the library instead of comparing
  // the texts of the paths. It comes before begin(), so nothing has been made yet when it refuses.
  if (FMSameFile(in.spec(), out.target().spec()))
    return failText(cmd + " " + inPath, "input and output are the same file");
  return kExitOk;
}

}  // namespace qelvm::tool
