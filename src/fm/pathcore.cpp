// Path strings and FileSpec records as plain bytes.
//
//   1. Bounded lengths
//   2. Taking paths apart
//   3. Record conversions
#include "fm/pathcore.h"

#include <string.h>

namespace qelvm::fm {

// ---- 1. Bounded lengths ---------------------------------------------------

size_t boundedLength(const char *s, size_t room) {
  const void *zero = memchr(s, 0, room);
  return zero ? (size_t)((const char *)zero - s) : room;
}

// ---- 2. Taking paths apart -------------------------------------------------

namespace {

// A leading drive: a first character and a colon.  Checking the first byte
// for zero first keeps the test inside an empty string.
bool hasDrive(const char *path) { return path[0] != 0 && path[1] == ':'; }

}  // namespace

const char *locateName(const char *path) {
  if (!path) return nullptr;
  const char *slash = strrchr(path, '\\');
  if (slash) return slash + 1;
  return hasDrive(path) ? path + 2 : path;
}

const char *locateExt(const char *path) {
  const char *name = locateName(path);
  if (!name) return nullptr;
  const char *dot = strrchr(name, '.');
  return dot ? dot + 1 : nullptr;
}

char *extractDirectory(const char *path, char *out, LeadBytePredicate isLead) {
  if (!out) return out;
  out[0] = 0;
  if (!path) return out;

  size_t drive = hasDrive(path) ? 2 : 0;
  const char *dir = path + drive;

  // End of the directory part: one past the last separator, found by
  // stepping over whole characters so that a trail byte equal to '\' or
  // '/' is never taken for one.  `cut` is the longest prefix of whole
  // characters that fits in kDirectoryPartMax bytes.
  size_t end = 0, cut = 0, i = 0;
  while (dir[i] != 0) {
    size_t step = (isLead && isLead((unsigned char)dir[i]) && dir[i + 1] != 0) ? 2 : 1;
    if (step == 1 && (dir[i] == '\\' || dir[i] == '/')) end = i + 1;
    i += step;
    if (i <= kDirectoryPartMax) cut = i;
  }
  if (end > cut) end = cut;

  memcpy(out, path, drive);
  memcpy(out + drive, dir, end);
  out[drive + end] = 0;
  return out;
}

void rootPathName(const char *path, char *out, size_t size) {
  if (size < 4 || !out || !path) return;
  if (hasDrive(path) && path[2] == '\\') {
    memcpy(out, path, 3);
    out[3] = 0;
    return;
  }
  out[0] = 0;
  if (path[0] != '\\' || path[1] != '\\') return;
  const char *server = strchr(path + 2, '\\');
  if (!server) return;
  const char *share = strchr(server + 1, '\\');
  if (!share) return;
  size_t length = (size_t)(share - path) + 1;  // through the closing backslash
  if (length + 1 > size) return;
  memcpy(out, path, length);
  out[length] = 0;
}

void cutToDirectory(char *path) {
  size_t n = strlen(path);
  while (n > 0 && path[n - 1] != '\\') path[--n] = 0;
}

// ---- 3. Record conversions -------------------------------------------------

namespace {
constexpr VMByte kOldFlagBits = FSF_DETACHED | FSF_WRITE | FSF_TEMP;
}  // namespace

void newToOld(const FileSpec &spec, OldFileSpec &old) {
  memset(&old, 0, sizeof old);
  old.flags = spec.flags & kOldFlagBits;
  old.tag = spec.tag;
  // The earlier record holds 127 characters; a longer name is cut there.
  size_t n = boundedLength(spec.name, sizeof old.path - 1);
  memcpy(old.path, spec.name, n);
}

void fileSpec5to6(const FileSpec5 &old5, FileSpec &spec) {
  memset(&spec, 0, sizeof spec);
  memcpy(&spec, &old5, sizeof old5);
}

}  // namespace qelvm::fm
