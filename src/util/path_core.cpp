// Path strings as plain bytes.
//
//   1. Bounded lengths
//   2. Taking paths apart
#include "util/path_core.h"

#include <cstring>

namespace qelvm {

// ---- 1. Bounded lengths ---------------------------------------------------

std::size_t boundedLength(const char *s, std::size_t room) {
  const void *zero = std::memchr(s, 0, room);
  return zero ? (std::size_t)((const char *)zero - s) : room;
}

// ---- 2. Taking paths apart -------------------------------------------------

namespace {

// A leading drive: a first character and a colon.  Checking the first byte
// for zero first keeps the test inside an empty string.
bool hasDrive(const char *path) { return path[0] != 0 && path[1] == ':'; }

// Bytes of the character at p: 2 for a lead byte with its trail byte, else 1.
std::size_t characterBytes(const char *p, LeadBytePredicate isLead) {
  return isLead && isLead((unsigned char)p[0]) && p[1] != 0 ? 2 : 1;
}

}  // namespace

std::size_t directoryLength(const char *path, LeadBytePredicate isLead, Separators separators) {
  const bool slashToo = separators == Separators::kBackslashOrSlash;
  std::size_t end = 0;
  for (std::size_t i = 0; path[i] != 0;) {
    std::size_t step = characterBytes(path + i, isLead);
    if (step == 1 && (path[i] == '\\' || (slashToo && path[i] == '/'))) end = i + 1;
    i += step;
  }
  return end;
}

const char *locateName(const char *path) {
  if (!path) return nullptr;
  const char *slash = std::strrchr(path, '\\');
  if (slash) return slash + 1;
  return hasDrive(path) ? path + 2 : path;
}

const char *locateExt(const char *path) {
  const char *name = locateName(path);
  if (!name) return nullptr;
  const char *dot = std::strrchr(name, '.');
  return dot ? dot + 1 : nullptr;
}

char *extractDirectory(const char *path, char *out, LeadBytePredicate isLead) {
  if (!out) return out;
  out[0] = 0;
  if (!path) return out;

  std::size_t drive = hasDrive(path) ? 2 : 0;
  const char *dir = path + drive;
  std::size_t end = directoryLength(dir, isLead, Separators::kBackslashOrSlash);
  if (end > kDirectoryPartMax) {
    // The longest prefix of whole characters within kDirectoryPartMax bytes.
    std::size_t cut = 0;
    for (std::size_t i = 0; i < end;) {
      i += characterBytes(dir + i, isLead);
      if (i <= kDirectoryPartMax) cut = i;
    }
    end = cut;
  }

  std::memcpy(out, path, drive);
  std::memcpy(out + drive, dir, end);
  out[drive + end] = 0;
  return out;
}

void rootPathName(const char *path, char *out, std::size_t size) {
  if (size < 4 || !out || !path) return;
  if (hasDrive(path) && path[2] == '\\') {
    std::memcpy(out, path, 3);
    out[3] = 0;
    return;
  }
  out[0] = 0;
  if (path[0] != '\\' || path[1] != '\\') return;
  const char *server = std::strchr(path + 2, '\\');
  if (!server) return;
  const char *share = std::strchr(server + 1, '\\');
  if (!share) return;
  std::size_t length = (std::size_t)(share - path) + 1;  // through the closing backslash
  if (length + 1 > size) return;
  std::memcpy(out, path, length);
  out[length] = 0;
}

void cutToDirectory(char *path, LeadBytePredicate isLead) {
  std::size_t n = std::strlen(path);
  std::size_t end = directoryLength(path, isLead, Separators::kBackslash);
  std::memset(path + end, 0, n - end);
}

std::size_t directoryPart(const char *path, char *dir, LeadBytePredicate isLead) {
  std::size_t end = directoryLength(path, isLead, Separators::kBackslash);
  std::memcpy(dir, path, end);
  dir[end] = 0;
  return end;
}

}  // namespace qelvm
