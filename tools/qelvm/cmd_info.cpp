// qelvm info, qelvm err: what the library is and says.
#include <windows.h>

#include <stdio.h>

#include "cli.h"
#include "commands.h"

namespace qelvm::tool {

namespace {

const char *platformName(VMDWord kind) {
  switch (kind) {
    case 2: return "Win32s";
    case 3: return "Windows NT";
    case 4: return "Windows 95 family";
  }
  return "unknown";
}

int runInfo(Invocation &) {
  VMDWord rev = VMRevision();
  VMDWord kind = VMGetSystemVersion();
  char dll[MAX_PATH] = "";
  HMODULE module = GetModuleHandleA("QELVM32.dll");
  if (!module || !GetModuleFileNameA(module, dll, sizeof dll)) dll[0] = 0;
  const std::string &lang = languageDirectory();
  printf("revision   %u.%u.%u (0x%08lX)\n", unsigned(rev >> 24), unsigned(rev >> 16 & 0xFF),
         unsigned(rev & 0xFFFF), static_cast<unsigned long>(rev));
  printf("library    %s\n", *dll ? dll : "(unknown)");
  printf("platform   %s (kind %lu)\n", platformName(kind), static_cast<unsigned long>(kind));
  printf("language   %s\n",
         lang.empty() ? "none (no " QELVM_LANG_MODULE " found; status texts unavailable)"
                      : lang.c_str());
  return kExitOk;
}

int runErr(Invocation &inv) {
  for (const std::string &arg : inv.args) {
    uint32_t code;
    bool negative = !arg.empty() && arg[0] == '-';
    if (!parseNumber(negative ? arg.substr(1) : arg, negative ? 0x8000 : 0xFFFF, &code))
      return usage(inv, "not a status word: '" + arg + "'");
    if (negative) code = (0x10000 - code) & 0xFFFF;
    char text[256];
    bool found = VMErrorStr(static_cast<VMShort>(code), text, sizeof text) != 0;
    printf("0x%04X  %s\n", static_cast<unsigned>(code), found ? text : "(no text)");
  }
  return kExitOk;
}

}  // namespace

const Command kInfoCommand{
    "info", "", "revision, platform kind and language directory in use",
    "Shows the library's revision, the file it was loaded from, the kind of\n"
    "Windows it runs on, and the language directory whose " QELVM_LANG_MODULE "\n"
    "supplies the status texts.\n",
    {}, 0, 0, runInfo};

const Command kErrCommand{
    "err", "CODE...", "the status texts of status words, in the current language",
    "Each CODE is a status word in decimal, 0x-hexadecimal or as a negative\n"
    "16-bit number (-1 is 0xFFFF).  Prints the code and its text, or \"(no text)\"\n"
    "where the language module has none (0, 100..0x3FFF, 0x4200 and above).\n",
    {}, 1, -1, runErr};

}  // namespace qelvm::tool
