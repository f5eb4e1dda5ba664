// VMBuildLangPath: a language directory composed from two stored settings,
// the directory value and the language value, as "<directory>\<language>".
// On the Win32s platform they come from the section "CORVANE" of the
// Windows initialization file, elsewhere from the registry key
// "software\corvane\Kestrane65" under HKEY_CURRENT_USER, or under
// HKEY_LOCAL_MACHINE when the key cannot be opened there.  The fitting
// rules of both branches are in langpath_core.
//
// The key is opened for reading only: nothing here writes, and write
// access to HKEY_LOCAL_MACHINE is refused to ordinary users.
#include "frame/status_core.h"
#include "frame/version.h"
#include "lang/langpath_core.h"
#include "os/error.h"
#include "os/registry.h"
#include "util/path_core.h"

namespace qelvm::lang {
namespace {

constexpr char kSection[] = "CORVANE";
constexpr char kKey[] = "software\\corvane\\Kestrane65";
// Room of the language value: a directory name, bounded as a path is.
constexpr VMDWord kScratch = kPathRoom;

bool fromProfile(const char *dirValue, const char *langValue, char *out, VMWord size) {
  VMDWord dirChars = os::profileString(kSection, dirValue, out, size);
  if (dirChars == 0) return false;
  char lang[kScratch];
  VMDWord langChars = os::profileString(kSection, langValue, lang, kScratch);  // cut to 259
  return appendProfileLanguage(out, size, dirChars, lang, langChars);
}

// A plain string value (type 1) that fits in room bytes and ends with its
// terminator; its stored length, terminator included, through stored.
bool readString(os::Key key, const char *value, char *buffer, VMDWord room, VMDWord *stored) {
  VMDWord type = 0;
  VMDWord length = room;
  if (os::queryValue(key, value, &type, buffer, &length) != os::Lookup::kFound) {
    return false;  // missing, unreadable, or longer than room
  }
  if (type != os::kTypeString || length == 0 || length > room || buffer[length - 1] != '\0')
    return false;
  *stored = length;
  return true;
}

bool fromRegistry(const char *dirValue, const char *langValue, char *out, VMWord size) {
  os::Key key = nullptr;
  if (!os::openKeyToRead(os::Root::kCurrentUser, kKey, &key) &&
      !os::openKeyToRead(os::Root::kLocalMachine, kKey, &key)) {
    return false;
  }
  char lang[kScratch];
  VMDWord dirStored = 0, langStored = 0;
  bool ok = readString(key, dirValue, out, size, &dirStored) &&
            readString(key, langValue, lang, kScratch, &langStored) &&
            appendRegistryLanguage(out, size, dirStored, lang, langStored);
  os::closeKey(key);
  return ok;
}

}  // namespace
}  // namespace qelvm::lang

/* ===== VMBuildLangPath (QELVM32.@144) ===== */
// Win32s keeps its settings in the initialization file, every other
// platform in the registry; either way one failure status, 3.
extern "C" VMError QELVMAPI VMBuildLangPath(const char *dirValue, const char *langValue, char *out,
                                            VMWord size) {
  using namespace qelvm::lang;
  bool ok = false;
  if (out != nullptr && dirValue != nullptr && langValue != nullptr && dirValue[0] != '\0' &&
      langValue[0] != '\0' && size > 0) {
    ok = qelvm::systemVersion() == qelvm::kWin32s ? fromProfile(dirValue, langValue, out, size)
                                                  : fromRegistry(dirValue, langValue, out, size);
  }
  if (ok) return VME_OK;
  if (out != nullptr && size > 0) out[0] = '\0';
  return qelvm::statusFromOsError(qelvm::os::kErrorPathNotFound);
}
