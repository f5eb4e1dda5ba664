// The language directory, the cache of loaded language modules and the
// texts of status words.
//
//   1. State: the language directory and the 8-entry module cache
//   2. VMGetDLLResHdl, VMFreeDLLResHdl and the text loader
//   3. VMSetDLLLanguage
//   4. VMErrorStr
//
// Modules are loaded as data (LOAD_LIBRARY_AS_DATAFILE): a module found
// through the loader's search, or planted in a language directory, runs no
// code in the host's process.  String tables and raw-data resources read
// from such a handle as from a module loaded for execution; the texts are
// read through loadString (resource.h), which trusts no count the module
// states.
#include "lang/langmod.h"

#include <cstring>

#include "fm/native_core.h"
#include "fm/queries_core.h"
#include "frame/status_core.h"
#include "lang/resource.h"
#include "os/error.h"
#include "os/modules.h"
#include "os/paths.h"
#include "os/text.h"
#include "util/path_core.h"

namespace qelvm::lang {
namespace {

// ---- 1. State ---------------------------------------------------------

// A cached module name: 255 characters and the zero.  Smaller than a path
// (kPathRoom): a name is joined to the language directory within one.
constexpr std::size_t kNameRoom = 256;
constexpr int kCacheEntries = 8;
constexpr std::size_t kLangModuleLength = sizeof kLangModule - 1;  // 12

// Empty (no language set: names go to the loader bare) or the full path of
// a directory followed by exactly one backslash; terminated within its room.
char g_langDir[kPathRoom];

struct CacheEntry {
  char name[kNameRoom];  // "" for a free entry
  os::Module handle;     // null = entry free
};
CacheEntry g_cache[kCacheEntries];

// Module names and directories compare as vstrcmpi compares: ignoring
// case, by the user's locale.
bool sameName(const char *a, const char *b) { return os::compareIgnoringCase(a, b) == 0; }

CacheEntry *findCached(const char *name) {
  for (CacheEntry &e : g_cache) {
    if (e.handle != nullptr && sameName(e.name, name)) return &e;
  }
  return nullptr;
}

// Releases every cached module and clears all entries.
void releaseCache() {
  for (CacheEntry &e : g_cache) {
    if (e.handle != nullptr) os::freeModule(e.handle);
    e = CacheEntry{};
  }
}

// Length of path without one trailing backslash: a whole character, by the
// one directory rule, so that the trail byte 0x5C of a double-byte
// character at the end stays.
std::size_t lengthWithoutSeparator(const char *path) {
  std::size_t n = std::strlen(path);
  return n > 0 && directoryLength(path, os::isLeadByte, Separators::kBackslash) == n ? n - 1 : n;
}

// Whether the module path `candidate` (a directory, one backslash, the
// module name) lies in the current language directory, letter case aside.
// Compared in the full form the platform resolves, as the directory is
// stored; as given when it cannot be resolved within 260 bytes.
bool inCurrentDirectory(const char *candidate) {
  char full[kPathRoom];
  if (!os::fullPath(candidate, full)) std::memcpy(full, candidate, std::strlen(candidate) + 1);
  std::size_t dirLength = std::strlen(full) - kLangModuleLength;  // keeps the backslash
  full[dirLength] = '\0';
  return sameName(full, g_langDir);
}

// ---- 2. Loading and freeing ---------------------------------------------

os::Module getModule(const char *name) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  if (CacheEntry *e = findCached(name)) return e->handle;  // no disk access
  std::size_t nameLength = std::strlen(name);
  if (nameLength >= kNameRoom) return nullptr;  // the entry cannot hold it
  CacheEntry *free = nullptr;
  for (CacheEntry &e : g_cache) {
    if (e.handle == nullptr) {
      free = &e;
      break;
    }
  }
  if (free == nullptr) return nullptr;  // full: never evicts
  std::size_t dirLength = std::strlen(g_langDir);
  if (dirLength + nameLength + 1 > kPathRoom) return nullptr;

  char path[kPathRoom];
  std::memcpy(path, g_langDir, dirLength);
  std::memcpy(path + dirLength, name, nameLength + 1);
  os::Module handle = os::loadDataModule(path);
  if (handle == nullptr) return nullptr;

  free->handle = handle;
  std::memcpy(free->name, name, nameLength + 1);
  return handle;
}

}  // namespace

VMModule languageModule() { return getModule(kLangModule); }

VMWord loadLanguageText(VMWord id, char *out, VMWord size) {
  if (out == nullptr || size == 0) return 0;
  os::Module module = getModule(kLangModule);
  if (module == nullptr) return 0;
  return loadString(module, id, out, size);
}

}  // namespace qelvm::lang

using namespace qelvm;
using namespace qelvm::lang;

extern "C" {

/* ===== VMGetDLLResHdl (QELVM32.@143) ===== */
VMModule QELVMAPI VMGetDLLResHdl(const char *name) { return getModule(name); }

/* ===== VMFreeDLLResHdl (QELVM32.@145) ===== */
VMError QELVMAPI VMFreeDLLResHdl(const char *name) {
  CacheEntry *e = name != nullptr ? findCached(name) : nullptr;
  if (e == nullptr) return statusFromOsError(os::kErrorFileNotFound);
  os::freeModule(e->handle);
  *e = CacheEntry{};
  return VME_OK;
}

// ---- 3. The language directory ------------------------------------------

/* ===== VMSetDLLLanguage (QELVM32.@142) ===== */
// The candidate is the module's path in dir: the existence test and the
// comparison with the current directory both look at it, so that spellings
// of one directory (case, trailing backslash, relative form) are one.
VMError QELVMAPI VMSetDLLLanguage(const char *dir) {
  if (dir == nullptr) {
    releaseCache();
    return VME_OK;
  }
  std::size_t dirLength = lengthWithoutSeparator(dir);
  // dir, one backslash, the module name and the zero within 260 bytes; a
  // longer dir cannot be the current one either.
  if (dirLength + 1 + kLangModuleLength + 1 > kPathRoom)
    return statusFromOsError(os::kErrorPathNotFound);

  char candidate[kPathRoom];
  std::memcpy(candidate, dir, dirLength);
  candidate[dirLength] = '\\';
  std::memcpy(candidate + dirLength + 1, kLangModule, kLangModuleLength + 1);
  if (dirLength == 0 ? g_langDir[0] == '\0' : inCurrentDirectory(candidate)) return VME_OK;

  FileSpec spec;
  fm::fmWInitFS(&spec, candidate, 0);
  if (!qelvm::nameTerminated(spec))  // its full form does not fit either
    return statusFromOsError(os::kErrorPathNotFound);
  VMError status = VME_OK;
  if (!fm::fmFileExists(&spec, &status)) return status;

  // The directory becomes the full path that the existence test resolved
  // (up to and including the backslash before the module name): the module
  // loaded later is then the one found here, wherever the current directory
  // moves meanwhile and whatever the loader's search would try first for a
  // relative path.
  releaseCache();
  std::size_t fullLength = std::strlen(spec.name) - kLangModuleLength;
  std::memcpy(g_langDir, spec.name, fullLength);
  g_langDir[fullLength] = '\0';
  return VME_OK;
}

// ---- 4. Status texts ----------------------------------------------------

/* ===== VMErrorStr (QELVM32.@94) ===== */
// The text of status word n is string n of the language module.
VMBool QELVMAPI VMErrorStr(VMShort code, char *out, VMWord size) {
  if (out == nullptr || size == 0) return 0;
  bool accepted = (code >= 1 && code <= 99) || (code >= 0x4000 && code <= 0x41FF);
  if (accepted && loadLanguageText(static_cast<VMWord>(code), out, size) > 0) return 1;
  out[0] = '\0';
  return 0;
}

}  // extern "C"
