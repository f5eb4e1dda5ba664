// Start-up registry script, edge: finds the script beside the host's
// executable, feeds its bytes to the parser in regscript_core.h and
// answers the parser's requests with the registry's calls (os/registry.h).
//
//   FileSource     the script file
//   RegistrySink   keys and values
//   importStartupRegScript  paths, directories, the import
#include "frame/regscript.h"

#include <cstring>

#include "frame/regscript_core.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/registry.h"
#include "os/text.h"
#include "util/path_core.h"

namespace qelvm {

namespace {

// The executable's path, terminator included: 20 bytes more than a native
// path (kPathRoom), so that the script's name, 3 characters longer than
// the executable's for HOST.EXE, is formed whole from a path of up to 259
// characters; whether a name of 260 or more opens is the platform's
// answer (os::openFile).
constexpr std::size_t kExecutableRoom = kPathRoom + 20;
constexpr char kScriptSuffix[] = "reg.txt";

class FileSource final : public RegScriptSource {
 public:
  explicit FileSource(os::FileHandle file) : file_(file) {}
  unsigned read(void *buffer, unsigned size) override {
    VMDWord got = 0;
    if (os::read(file_, buffer, size, &got) != VME_OK) return 0;
    return got;
  }

 private:
  os::FileHandle file_;
};

os::Root rootOf(RegRoot root) {
  switch (root) {
    case RegRoot::kCurrentUser: return os::Root::kCurrentUser;
    case RegRoot::kClassesRoot: return os::Root::kClassesRoot;
    case RegRoot::kLocalMachine: return os::Root::kLocalMachine;
    case RegRoot::kUsers: return os::Root::kUsers;
  }
  return os::Root::kCurrentUser;
}

class RegistrySink final : public RegScriptSink {
 public:
  bool createKey(RegRoot root, const char *subkey) override {
    return os::createKey(rootOf(root), subkey, &key_);
  }

  void closeKey() override {
    if (key_) os::closeKey(key_);
    key_ = nullptr;
  }

  // A named value exists when the key holds a value of that name, of any
  // type.  The default value exists unless it is absent or empty text: the
  // first two bytes are enough to tell.  Only "not found" means missing: a
  // query the registry refuses for another reason may hide a value that
  // exists, and writing then would overwrite the host's setting.
  bool valueExists(const char *name) override {
    if (name) return os::queryValue(key_, name, nullptr, nullptr, nullptr) != os::Lookup::kMissing;
    VMDWord type = 0;
    VMByte head[2] = {0, 0};
    VMDWord size = sizeof head;
    const os::Lookup found = os::queryValue(key_, "", &type, head, &size);
    if (found == os::Lookup::kMissing) return false;
    if (found == os::Lookup::kRefused) return true;
    if (type != os::kTypeString && type != os::kTypeExpandString) return true;
    return size > 0 && head[0] != 0;
  }

  void setString(const char *name, const char *text) override {
    os::setString(key_, name ? name : "", text);
  }

  void setDword(const char *name, VMLong value) override {
    os::setDword(key_, name ? name : "", static_cast<VMDWord>(value));
  }

 private:
  os::Key key_ = nullptr;
};

}  // namespace

void importStartupRegScript() {
  // The executable of the process, not this library.  A path that does not
  // fit is not guessed at: cut short it could name another file.
  char path[kExecutableRoom];
  if (!os::executablePath(path, sizeof path)) return;

  // HOST.EXE -> HOSTreg.txt: the extension starts at the last '.' of the
  // file name (a '.' in a directory name is no extension).  The host's
  // directory is the path up to, not including, its last backslash.
  const std::size_t dirEnd = directoryLength(path, os::isLeadByte, Separators::kBackslash);
  char *dot = std::strrchr(path + dirEnd, '.');
  if (!dot || static_cast<std::size_t>(dot - path) + sizeof kScriptSuffix > sizeof path) return;

  char hostDir[kExecutableRoom];
  const std::size_t dirLength = dirEnd > 0 ? dirEnd - 1 : 0;
  std::memcpy(hostDir, path, dirLength);
  hostDir[dirLength] = 0;
  char windowsDir[kPathRoom];
  const bool haveWindows = os::windowsDirectory(windowsDir);
  const RegScriptDirs dirs = {hostDir, haveWindows ? windowsDir : nullptr};

  std::memcpy(dot, kScriptSuffix, sizeof kScriptSuffix);
  os::FileHandle file = 0;
  if (os::openFile(path, os::Access::kRead, os::Sharing::kRead, os::Disposition::kExisting,
                   &file) != VME_OK) {
    return;
  }
  FileSource source(file);
  RegistrySink sink;
  importRegScript(source, sink, dirs);
  os::closeFile(file);
}

}  // namespace qelvm
