// qelvm info, qelvm err: what the library is and says.
#include <cstdio>

#include <string>
#include <vector>

#include <windows.h>

#include "cli.h"
#include "commands.h"
#include "qelvm_identity.h"

namespace qelvm::tool {

namespace {

// The path of the QELVM32.dll this process loaded, or "".
std::string libraryPath() {
  // The handle comes without a reference of its own, so there is nothing to free here.
  char dll[MAX_PATH];
  HMODULE module = GetModuleHandleA("QELVM32.dll");
  DWORD n = module ? GetModuleFileNameA(module, dll, sizeof dll) : 0;
  // GetModuleFileNameA returns the buffer's size when it had to cut the path, so n equal to sizeof
  // dll counts as a failure and a truncated path is never passed on.
  return n > 0 && n < sizeof dll ? std::string(dll, n) : std::string();
}

// What the version resource of a module file says: the file version
// "a.b.c.d" and the build identity (the source revision it was built from);
// each "" when the resource lacks it.
struct VersionFacts {
  std::string fileVersion;
  std::string identity;
};

// Every failure returns what has been gathered so far, so callers test each string for emptiness
// and need no status. The two facts are independent: a resource without a BuildIdentity string
// still yields its file version.
VersionFacts versionFacts(const std::string &path) {
  VersionFacts facts;
  DWORD ignored = 0;
  // An empty path, libraryPath's answer when it finds no module, takes the same exit as a file
  // without a version resource.
  DWORD size = path.empty() ? 0 : GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return facts;
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return facts;
  // VerQueryValueA hands out pointers into data, not copies. Whatever is kept has to be copied
  // into facts before data goes out of scope.
  VS_FIXEDFILEINFO *info = nullptr;
  UINT length = 0;
  if (VerQueryValueA(data.data(), "\\", reinterpret_cast<void **>(&info), &length) &&
      length >= sizeof *info) {
    char text[48];
    // Each 32-bit half holds two 16-bit parts, the higher part first: 0x00020007 in
    // dwFileVersionMS prints as 2.7.
    std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", info->dwFileVersionMS >> 16,
                  info->dwFileVersionMS & 0xFFFF, info->dwFileVersionLS >> 16,
                  info->dwFileVersionLS & 0xFFFF);
    facts.fileVersion = text;
  }
  // The strings of the resource's first language and code page.
  WORD *translation = nullptr;
  // One translation entry is two 16-bit words, language then code page, hence the minimum of 4
  // bytes before both are read.
  if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                     reinterpret_cast<void **>(&translation), &length) &&
      length >= 4) {
    char key[64];
    // Language 0x0409 with code page 0x04B0 gives the block name 040904b0; the four-digit padding
    // matters, as the name is matched as text.
    std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\BuildIdentity", translation[0],
                  translation[1]);
    char *value = nullptr;
    if (VerQueryValueA(data.data(), key, reinterpret_cast<void **>(&value), &length) && value &&
        length > 0)
      facts.identity.assign(value, strnlen(value, length));
  }
  return facts;
}

// "2.7.65535 (0x0207FFFF)": a revision as major.minor.build and in full.
std::string revisionText(VMDWord rev) {
  char text[48];
  // The shift binds before the mask: 0x0207FFFF >> 16 is 0x0207, and & 0xFF drops the major number
  // to leave 7.
  std::snprintf(text, sizeof text, "%u.%u.%u (0x%08lX)", unsigned(rev >> 24),
                unsigned(rev >> 16 & 0xFF), unsigned(rev & 0xFFFF),
                static_cast<unsigned long>(rev));
  return text;
}

const char *platformName(VMDWord kind) {
  switch (kind) {
    case 2: return "Win32s";
    case 3: return "Windows NT";
    case 4: return "Windows 95 family";
  }
  return "unknown";
}

// Missing facts print as a placeholder and do not change the exit status, which is kExitOk in
// every case.
int runInfo(Invocation &) {
  VMDWord kind = VMGetSystemVersion();
  const std::string dll = libraryPath();
  const VersionFacts version = versionFacts(dll);
  const std::string &lang = languageDirectory();
  std::printf("revision   %s\n", revisionText(VMRevision()).c_str());
  std::printf("library    %s\n", dll.empty() ? "(unknown)" : dll.c_str());
  std::printf("version    %s\n",
              version.fileVersion.empty() ? "(no version resource)" : version.fileVersion.c_str());
  std::printf("build      %s\n",
              version.identity.empty() ? "(no build identity)" : version.identity.c_str());
  std::printf("platform   %s (kind %lu)\n", platformName(kind), static_cast<unsigned long>(kind));
  std::printf("language   %s\n", lang.empty() ? "none (no " QELVM_LANG_MODULE
                                                " found; status texts unavailable)"
                                              : lang.c_str());
  return kExitOk;
}

int runErr(Invocation &inv) {
  for (const std::string &arg : inv.args) {
    std::uint32_t code;
    bool negative = !arg.empty() && arg[0] == '-';
    // The sign is stripped before parsing, and the limit of 0x8000 admits -32768 as the lowest
    // negative. A bad argument ends the command, though the codes before it have already been
    // printed.
    if (!parseNumber(negative ? arg.substr(1) : arg, negative ? 0x8000 : 0xFFFF, &code))
      return usage(inv, "not a status word: '" + arg + "'");
    // This is the 16-bit two's complement: 1 becomes 0xFFFF and 0x8000 stays 0x8000. The mask
    // turns the 0x10000 that -0 would give back into 0.
    if (negative) code = (0x10000 - code) & 0xFFFF;
    char text[256];
    bool found = VMErrorStr(static_cast<VMShort>(code), text, sizeof text) != 0;
    std::printf("0x%04X  %s\n", static_cast<unsigned>(code), found ? text : "(no text)");
  }
  return kExitOk;
}

}  // namespace

// The first line describes the tool from constants compiled into it, the second the library
// actually loaded, asked at run time; the two can therefore differ.
void printVersion() {
  const VersionFacts version = versionFacts(libraryPath());
  std::printf("qelvm %d.%d.%d, build %s\n", QELVM_VERSION_MAJOR, QELVM_VERSION_MINOR,
              QELVM_VERSION_BUILD, QELVM_BUILD_IDENTITY);
  std::printf("QELVM32.dll revision %s, file version %s, build %s\n",
              revisionText(VMRevision()).c_str(),
              version.fileVersion.empty() ? "(none)" : version.fileVersion.c_str(),
              version.identity.empty() ? "(none)" : version.identity.c_str());
}

const Command kInfoCommand{
    "info",
    "",
    "revision, platform kind and language directory in use",
    "Shows the library's revision, the file it was loaded from, the file\n"
    "version and build identity (the source revision it was built from) of its\n"
    "version resource, the kind of Windows it runs on, and the\n"
    "language directory whose " QELVM_LANG_MODULE " supplies the status texts.\n",
    {},
    0,
    0,
    runInfo};

const Command kErrCommand{
    "err",
    "CODE...",
    "the status texts of status words, in the current language",
    "Each CODE is a status word in decimal, 0x-hexadecimal or as a negative\n"
    "16-bit number (-1 is 0xFFFF).  Prints the code and its text, or \"(no text)\"\n"
    "where the language module has none.  The shipped modules have texts for\n"
    "1..88, 98, 99 and each of the library's VME_ codes (see qelvm32.h).\n",
    {},
    1,
    -1,
    runErr};

}  // namespace qelvm::tool
