// Start-up registry script, Windows edge: finds the script beside the
// host's executable, feeds its bytes to the parser in regscript_core.h and
// answers the parser's requests with the registry's ANSI calls.
//
//   FileSource     the script file through ReadFile
//   RegistrySink   keys and values through RegCreateKeyExA and friends
//   importStartupRegScript  paths, directories, the import
#include "frame/regscript.h"

#include <cstring>

#include <windows.h>

#include "frame/regscript_core.h"
#include "util/path.h"
#include "util/path_core.h"

namespace qelvm {

namespace {

constexpr DWORD kPathBuffer = 280;  // the executable's path, terminator included
constexpr char kScriptSuffix[] = "reg.txt";

class FileSource final : public RegScriptSource {
 public:
  explicit FileSource(HANDLE file) : file_(file) {}
  unsigned read(void *buffer, unsigned size) override {
    DWORD got = 0;
    if (!ReadFile(file_, buffer, size, &got, nullptr)) return 0;
    return got;
  }

 private:
  HANDLE file_;
};

class RegistrySink final : public RegScriptSink {
 public:
  bool createKey(RegRoot root, const char *subkey) override {
    static const HKEY kRoots[] = {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE,
                                  HKEY_USERS};
    char noClass[] = "";
    DWORD disposition;
    key_ = nullptr;
    return RegCreateKeyExA(kRoots[static_cast<int>(root)], subkey, 0, noClass,
                           REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key_,
                           &disposition) == ERROR_SUCCESS;
  }

  void closeKey() override {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
  }

  // A named value exists when the key holds a value of that name, of any
  // type.  The default value exists unless it is absent or empty text: the
  // first two bytes are enough to tell.  Only "not found" means missing: a
  // query the registry refuses for another reason may hide a value that
  // exists, and writing then would overwrite the host's setting.
  bool valueExists(const char *name) override {
    if (name)
      return RegQueryValueExA(key_, name, nullptr, nullptr, nullptr, nullptr) !=
             ERROR_FILE_NOT_FOUND;
    DWORD type = 0;
    BYTE head[2] = {0, 0};
    DWORD size = sizeof head;
    const LONG r = RegQueryValueExA(key_, "", nullptr, &type, head, &size);
    if (r == ERROR_FILE_NOT_FOUND) return false;
    if (r != ERROR_SUCCESS) return true;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return true;
    return size > 0 && head[0] != 0;
  }

  void setString(const char *name, const char *text) override {
    RegSetValueExA(key_, name ? name : "", 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                   static_cast<DWORD>(std::strlen(text) + 1));
  }

  void setDword(const char *name, VMLong value) override {
    const DWORD data = static_cast<DWORD>(value);
    RegSetValueExA(key_, name ? name : "", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&data),
                   sizeof data);
  }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

void importStartupRegScript() {
  // The executable of the process, not this library.  A path that does not
  // fit is not guessed at: cut short it could name another file.
  char path[kPathBuffer];
  const DWORD length = GetModuleFileNameA(nullptr, path, kPathBuffer);
  if (length == 0 || length >= kPathBuffer) return;
  path[length] = 0;

  // HOST.EXE -> HOSTreg.txt: the extension starts at the last '.' of the
  // file name (a '.' in a directory name is no extension).  The host's
  // directory is the path up to, not including, its last backslash.
  const std::size_t dirEnd = directoryLength(path, ansiLeadByte, Separators::kBackslash);
  char *dot = std::strrchr(path + dirEnd, '.');
  if (!dot || static_cast<DWORD>(dot - path) + sizeof kScriptSuffix > kPathBuffer) return;

  char hostDir[kPathBuffer];
  const std::size_t dirLength = dirEnd > 0 ? dirEnd - 1 : 0;
  std::memcpy(hostDir, path, dirLength);
  hostDir[dirLength] = 0;
  char windowsDir[MAX_PATH];
  const UINT windowsLength = GetWindowsDirectoryA(windowsDir, MAX_PATH);
  const bool haveWindows = windowsLength > 0 && windowsLength < MAX_PATH;
  const RegScriptDirs dirs = {hostDir, haveWindows ? windowsDir : nullptr};

  std::memcpy(dot, kScriptSuffix, sizeof kScriptSuffix);
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  FileSource source(file);
  RegistrySink sink;
  importRegScript(source, sink, dirs);
  CloseHandle(file);
}

}  // namespace qelvm
