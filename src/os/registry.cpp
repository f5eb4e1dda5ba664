// Settings on Windows.
#include "os/registry.h"

#include <cstring>

#include <windows.h>

namespace qelvm::os {

static_assert(kTypeString == REG_SZ);
static_assert(kTypeExpandString == REG_EXPAND_SZ);
static_assert(kTypeDword == REG_DWORD);

namespace {

HKEY rootKey(Root root) {
  static const HKEY kRoots[] = {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE,
                                HKEY_USERS};
  return kRoots[static_cast<int>(root)];
}

HKEY keyOf(Key key) { return static_cast<HKEY>(key); }

}  // namespace

bool createKey(Root root, const char *subkey, Key *key) {
  char noClass[] = "";
  DWORD disposition;
  HKEY opened = nullptr;
  const bool done =
      RegCreateKeyExA(rootKey(root), subkey, 0, noClass, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_WRITE, nullptr, &opened, &disposition) == ERROR_SUCCESS;
  *key = done ? opened : nullptr;
  return done;
}

bool openKeyToRead(Root root, const char *subkey, Key *key) {
  HKEY opened = nullptr;
  const bool done = RegOpenKeyExA(rootKey(root), subkey, 0, KEY_READ, &opened) == ERROR_SUCCESS;
  *key = done ? opened : nullptr;
  return done;
}

void closeKey(Key key) { RegCloseKey(keyOf(key)); }

Lookup queryValue(Key key, const char *name, VMDWord *type, void *data, VMDWord *size) {
  DWORD stored = size ? *size : 0;
  DWORD kind = 0;
  const LONG r = RegQueryValueExA(keyOf(key), name, nullptr, type ? &kind : nullptr,
                                  static_cast<BYTE *>(data), size ? &stored : nullptr);
  if (type) *type = kind;
  if (size) *size = stored;
  if (r == ERROR_SUCCESS) return Lookup::kFound;
  return r == ERROR_FILE_NOT_FOUND ? Lookup::kMissing : Lookup::kRefused;
}

bool setString(Key key, const char *name, const char *text) {
  return RegSetValueExA(keyOf(key), name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                        static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

bool setDword(Key key, const char *name, VMDWord value) {
  const DWORD data = value;
  return RegSetValueExA(keyOf(key), name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&data),
                        sizeof data) == ERROR_SUCCESS;
}

VMDWord profileString(const char *section, const char *name, char *out, VMDWord size) {
  return GetProfileStringA(section, name, "", out, size);
}

}  // namespace qelvm::os
