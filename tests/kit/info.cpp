// kit_info: what the test kit's runner (run-tests.cmd) asks of the machine
// that cmd.exe cannot tell it.  Not a test program: it runs no case.
//
//   kit_info report DLL   the report's head: the library's file version and
//                         build identity (read from DLL's version resource)
//                         and whether it loads, the date, the user's locale
//                         and code pages, whether the run is elevated
//   kit_info ansi PATH    exit 0 when PATH can be spelt in the ANSI code
//                         page (the test programs' paths are ANSI text), 1
//                         when not
//   kit_info window       exit 0 when the runner's window closes with it, so
//                         that it should wait for a key at the end: the
//                         runner was started by "cmd /c" (its %CMDCMDLINE%,
//                         handed over in QELVM_KIT_CMDLINE), as a double
//                         click in Explorer starts it, and no other program
//                         shares its console; 1 otherwise (a Command Prompt,
//                         output to a file, a script)
//
// Built for Windows XP like every program of the kit: calls newer than XP
// are asked for and their absence reported.
#include <cstdio>
#include <cstring>
#include <cwchar>

#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>

namespace {

// --- report -------------------------------------------------------------

std::string versionString(const std::vector<char> &data, const char *name) {
  WORD *translation = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                      reinterpret_cast<void **>(&translation), &length) ||
      length < 4)
    return "";
  char key[96];
  std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1],
                name);
  char *value = nullptr;
  if (!VerQueryValueA(data.data(), key, reinterpret_cast<void **>(&value), &length) || !value)
    return "";
  return std::string(value, strnlen(value, length));
}

void reportLibrary(const char *dll) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(dll, &ignored);
  std::vector<char> data(size ? size : 1);
  if (size == 0 || !GetFileVersionInfoA(dll, 0, size, data.data())) {
    std::printf("library: %s has no version resource (error %lu)\n", dll, GetLastError());
  } else {
    const std::string version = versionString(data, "FileVersion");
    const std::string identity = versionString(data, "BuildIdentity");
    std::printf("library: QELVM32.dll %s, build %s\n", version.empty() ? "?" : version.c_str(),
                identity.empty() ? "(none)" : identity.c_str());
  }
  // Whether Windows loads it at all (its entry point refuses a processor
  // without SSE2).
  const UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryA(dll);
  const DWORD error = module ? 0 : GetLastError();
  SetErrorMode(mode);
  if (!module) {
    std::printf("library loads: no (error %lu)\n", error);
    return;
  }
  typedef DWORD(WINAPI * Revision)(void);
  Revision revision = reinterpret_cast<Revision>(GetProcAddress(module, "VMRevision"));
  if (revision) std::printf("library loads: yes, revision 0x%08lX\n", revision());
  else std::printf("library loads: yes, but without VMRevision\n");
  FreeLibrary(module);
}

void reportDate() {
  SYSTEMTIME utc, local;
  GetSystemTime(&utc);
  GetLocalTime(&local);
  TIME_ZONE_INFORMATION zone;
  const DWORD which = GetTimeZoneInformation(&zone);
  LONG bias = -zone.Bias;  // minutes to add to UTC
  if (which == TIME_ZONE_ID_DAYLIGHT) bias -= zone.DaylightBias;
  else if (which == TIME_ZONE_ID_STANDARD) bias -= zone.StandardBias;
  const LONG magnitude = bias < 0 ? -bias : bias;
  std::printf(
      "date: %04u-%02u-%02u %02u:%02u:%02u UTC, local %04u-%02u-%02u %02u:%02u:%02u "
      "(UTC%c%02ld:%02ld%s)\n",
      utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond, local.wYear,
      local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, bias < 0 ? '-' : '+',
      magnitude / 60, magnitude % 60,
      which == TIME_ZONE_ID_DAYLIGHT ? ", daylight saving time" : "");
}

// "de-DE (0x0407)": ISO names work from XP on, unlike LOCALE_SNAME.
std::string localeName(LCID lcid) {
  char language[16] = "?", country[16] = "?";
  GetLocaleInfoA(lcid, LOCALE_SISO639LANGNAME, language, sizeof language);
  GetLocaleInfoA(lcid, LOCALE_SISO3166CTRYNAME, country, sizeof country);
  char text[64];
  std::snprintf(text, sizeof text, "%s-%s (0x%04lX)", language, country, lcid);
  return text;
}

void reportLocale() {
  const LCID user = GetUserDefaultLCID();
  char date[64] = "?", time[64] = "?";
  GetLocaleInfoA(user, LOCALE_SSHORTDATE, date, sizeof date);
  GetLocaleInfoA(user, LOCALE_STIMEFORMAT, time, sizeof time);
  std::printf("locale: user %s, system %s; dates %s, times %s\n", localeName(user).c_str(),
              localeName(GetSystemDefaultLCID()).c_str(), date, time);
  std::printf("code pages: ANSI %u, OEM %u\n", GetACP(), GetOEMCP());
}

// Elevation exists from Vista on (TokenElevation, 20); on XP, where it does
// not, what counts is membership of the Administrators group.
void reportElevation() {
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD elevated = 0, size = 0;
    const BOOL known = GetTokenInformation(token, static_cast<TOKEN_INFORMATION_CLASS>(20),
                                           &elevated, sizeof elevated, &size);
    CloseHandle(token);
    if (known) {
      std::printf("elevated: %s\n", elevated ? "yes (as administrator)" : "no");
      return;
    }
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  BOOL member = FALSE;
  if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                               0, 0, 0, 0, &admins)) {
    if (!CheckTokenMembership(nullptr, admins, &member)) member = FALSE;
    FreeSid(admins);
  }
  std::printf("elevated: no elevation on this Windows; administrator: %s\n", member ? "yes" : "no");
}

// --- ansi ----------------------------------------------------------------

bool fitsAnsi(const wchar_t *text) {
  if (GetACP() == CP_UTF8) return true;
  BOOL lost = FALSE;
  const int n =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, &lost);
  return n > 0 && !lost;
}

// --- window --------------------------------------------------------------

bool isConsole(DWORD which) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

bool windowClosesWithRunner() {
  char line[1024];
  const DWORD n = GetEnvironmentVariableA("QELVM_KIT_CMDLINE", line, sizeof line);
  if (n == 0 || n >= sizeof line) return false;
  for (char *p = line; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  if (!std::strstr(line, " /c ")) return false;
  if (!isConsole(STD_INPUT_HANDLE) || !isConsole(STD_OUTPUT_HANDLE)) return false;
  // Those on the console: this program and the cmd.exe that runs the
  // runner, and no shell it was typed into.
  DWORD processes[4];
  const DWORD count = GetConsoleProcessList(processes, 4);
  return count != 0 && count <= 2;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) {
    std::fputs("usage: kit_info report DLL | ansi PATH | window\n", stderr);
    return 2;
  }
  const std::wstring what = argv[1];
  if (what == L"report" && argc == 3) {
    char dll[MAX_PATH];
    if (!WideCharToMultiByte(CP_ACP, 0, argv[2], -1, dll, sizeof dll, nullptr, nullptr)) return 2;
    reportLibrary(dll);
    reportDate();
    reportLocale();
    reportElevation();
    std::fflush(stdout);
    return 0;
  }
  if (what == L"ansi" && argc == 3) return fitsAnsi(argv[2]) ? 0 : 1;
  if (what == L"window" && argc == 2) return windowClosesWithRunner() ? 0 : 1;
  std::fputs("usage: kit_info report DLL | ansi PATH | window\n", stderr);
  return 2;
}
