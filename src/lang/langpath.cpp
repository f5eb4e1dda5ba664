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
#include <windows.h>

#include "frame/version.h"
#include "lang/langpath_core.h"

namespace qelvm::lang {
namespace {

constexpr char kSection[] = "CORVANE";
constexpr char kKey[] = "software\\corvane\\Kestrane65";
constexpr DWORD kScratch = 260;  // room of the language value

bool fromProfile(const char *dirValue, const char *langValue, char *out, VMWord size) {
  DWORD dirChars = GetProfileStringA(kSection, dirValue, "", out, size);
  if (dirChars == 0) return false;
  char lang[kScratch];
  DWORD langChars = GetProfileStringA(kSection, langValue, "", lang, kScratch);  // cut to 259
  return appendProfileLanguage(out, size, dirChars, lang, langChars);
}

// A plain string value (type 1) that fits in room bytes and ends with its
// terminator; its stored length, terminator included, through stored.
bool readString(HKEY key, const char *value, char *buffer, DWORD room, DWORD *stored) {
  DWORD type = 0;
  DWORD length = room;
  if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE *>(buffer), &length) !=
      ERROR_SUCCESS) {
    return false;  // missing, unreadable, or longer than room
  }
  if (type != REG_SZ || length == 0 || length > room || buffer[length - 1] != '\0') return false;
  *stored = length;
  return true;
}

bool fromRegistry(const char *dirValue, const char *langValue, char *out, VMWord size) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS &&
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  char lang[kScratch];
  DWORD dirStored = 0, langStored = 0;
  bool ok = readString(key, dirValue, out, size, &dirStored) &&
            readString(key, langValue, lang, kScratch, &langStored) &&
            appendRegistryLanguage(out, size, dirStored, lang, langStored);
  RegCloseKey(key);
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
  return ERROR_PATH_NOT_FOUND;
}
