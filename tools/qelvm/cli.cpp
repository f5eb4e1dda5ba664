// The command line of `qelvm`: parsing, help, reporting, status texts.
//
// Divisions: 1. help texts  2. parsing and running  3. reporting
// 4. language directory and status texts  5. small parsers, formats and a
// clock.
#include "cli.h"

#include <cstdio>
#include <cstring>

#include <windows.h>
#include <shellapi.h>

namespace qelvm::tool {

namespace {

// Options every command knows.
const OptionSpec kLangOption{"--lang", "DIR",
                             "language directory of the status texts (default: lang\\en "
                             "beside qelvm.exe)"};
// A null value name marks an option without a value; runTool then refuses the form "--help=x".
const OptionSpec kHelpOption{"--help", nullptr, "show this help (also -h)"};

// Full path with a trailing backslash, set only when setLanguage succeeds; empty before that and
// unchanged by a refused switch.
std::string g_langDir;

// --- 1. Help texts ---------------------------------------------------------

// `text` in lines of at most `width` characters, broken at spaces, each
// line ending in a line feed.
std::string wrap(const std::string &text, std::size_t width) {
  std::string out, line;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find(' ', from);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(from, end - from);
    // The comma makes both actions depend on the condition: the finished line is flushed, then
    // emptied. The + 1 counts the joining space. A word longer than `width` is not split but gets
    // a line to itself.
    if (!line.empty() && line.size() + 1 + word.size() > width) out += line + "\n", line.clear();
    line += (line.empty() ? "" : " ") + word;
    from = end + 1;
  }
  return out + line + "\n";
}

void printOverview(std::FILE *out) {
  std::fputs(
      "usage: qelvm [--lang DIR] COMMAND [OPTIONS] ARGS...\n"
      "       qelvm --help | -h | --version\n"
      "A host of QELVM32.dll: every command does its work through the library.\n\n"
      "commands:\n",
      out);
  for (const Command *c : commands()) std::fprintf(out, "  %-10s %s\n", c->name, c->summary);
  std::fputs(
      "\n'qelvm COMMAND --help' describes one command.\n\n"
      "Exit status: 0 success; 1 failure, with 'qelvm: <what>: <status text>\n"
      "(0xNNNN)' on stderr; 2 usage error; 130 cancelled by Ctrl+C or Ctrl+Break\n"
      "(same: 1 not the same file, 3 a name that names no file).\n"
      "A command that writes a file (pack, unpack, copy, clip get, translate)\n"
      "writes a temporary file beside it and puts it in place only when it is\n"
      "complete: after a failure or a cancel no output and no temporary file is\n"
      "left, and an existing output file keeps its bytes.\n",
      out);
}

void printCommandHelp(const Command &c) {
  std::printf("usage: qelvm %s%s%s\n%s\n", c.name, *c.synopsis ? " " : "", c.synopsis, c.summary);
  if (c.details && *c.details) std::printf("\n%s", c.details);
  std::printf("\noptions:\n");
  std::vector<OptionSpec> all = c.options;
  all.push_back(kLangOption);
  all.push_back(kHelpOption);
  for (const OptionSpec &o : all) {
    std::string left = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
    std::printf("  %-12s %s\n", left.c_str(), o.help);
  }
  std::string status = c.exits ? c.exits : "Exit status: 0 success, 1 failure, 2 usage error";
  status += c.writes ? std::string(", 130 cancelled by Ctrl+C or Ctrl+Break, which leaves ") +
                           c.writes + "."
                     : std::string(".");
  std::printf("\n%s", wrap(status, 76).c_str());
}

const Command *findCommand(const std::string &name) {
  for (const Command *c : commands())
    if (name == c->name) return c;
  return nullptr;
}

// The command's own options are searched first, so one named like a shared option would take
// precedence. The pointer returned refers into the command or to a static object and is not owned
// by the caller.
const OptionSpec *findOption(const Command &c, const std::string &name) {
  for (const OptionSpec &o : c.options)
    if (name == o.name) return &o;
  if (name == kLangOption.name) return &kLangOption;
  if (name == kHelpOption.name) return &kHelpOption;
  return nullptr;
}

// A token that starts an option (a lone "-" and negative numbers are
// operands).
bool isOption(const std::string &t) {
  // "-" and "-5" are operands, while "--" passes as an option, which is why runTool has to test
  // for it separately.
  return t.size() >= 2 && t[0] == '-' && !(t[1] >= '0' && t[1] <= '9');
}

// Makes `dir` the library's language directory.  VME_OK or the status of the
// library's existence test of the module in it.
VMError setLanguage(const std::string &dir) {
  VMError status = VMSetDLLLanguage(dir.c_str());
  if (status == VME_OK) {
    // The library keeps the directory in full form; so does the display.
    char full[MAX_PATH];
    // On success the return value is the length without the terminator; for a buffer too small it
    // is the size needed. Hence a result of sizeof full or more falls back to `dir` as given, like
    // a result of 0.
    DWORD n = GetFullPathNameA(dir.c_str(), sizeof full, full, nullptr);
    g_langDir = n > 0 && n < sizeof full ? std::string(full, n) : dir;
    if (g_langDir.empty() || g_langDir.back() != '\\') g_langDir += '\\';
  }
  return status;
}

}  // namespace

// --- 2. Parsing and running ---------------------------------------------------

namespace {

// `text` in the ANSI code page, each character it lacks as kNotInCodePage
// (no best-fit letter: "\u0141" is not "L").
std::string toAnsi(const wchar_t *text) {
  const UINT codePage = GetACP();
  // A UTF-8 ANSI code page lacks nothing, and takes neither the flag nor a
  // default character.
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char substitute[] = {kNotInCodePage, 0};
  const char *fallback = codePage == CP_UTF8 ? nullptr : substitute;
  int n = WideCharToMultiByte(CP_ACP, flags, text, -1, nullptr, 0, fallback, nullptr);
  if (n <= 0) return std::string(1, kNotInCodePage);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, flags, text, -1, &out[0], n, fallback, nullptr);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

}  // namespace

std::vector<std::string> commandLineArguments() {
  std::vector<std::string> args;
  int count = 0;
  wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return args;
  for (int i = 1; i < count; ++i) args.push_back(toAnsi(wide[i]));
  LocalFree(wide);
  return args;
}

std::string shownArgument(const std::string &arg) {
  std::string shown = arg;
  for (char &c : shown)
    if (c == kNotInCodePage) c = '?';
  return shown;
}

bool Invocation::has(const char *option) const {
  for (const auto &o : options)
    if (o.first == option) return true;
  return false;
}

std::string Invocation::value(const char *option, const std::string &fallback) const {
  // The last occurrence wins, as users expect of repeated options.
  std::string v = fallback;
  for (const auto &o : options)
    if (o.first == option) v = o.second;
  return v;
}

int runTool(const std::vector<std::string> &tokens) {
  Invocation inv;
  std::size_t i = 0;

  // Options before the command: --lang DIR, --help.
  std::vector<std::pair<std::string, std::string>> global;
  while (i < tokens.size() && isOption(tokens[i])) {
    std::string t = tokens[i++];
    std::string v;
    std::size_t eq = t.find('=');
    if (eq != std::string::npos) v = t.substr(eq + 1), t = t.substr(0, eq);
    if (t == "--help" || t == "-h") {
      printOverview(stdout);
      return kExitOk;
    }
    if (t == "--version") {
      printVersion();
      return kExitOk;
    }
    if (t != "--lang") {
      std::fprintf(stderr, "qelvm: unknown option '%s'; 'qelvm --help' lists the options\n",
                   shownArgument(t).c_str());
      return kExitUsage;
    }
    if (eq == std::string::npos) {
      if (i == tokens.size()) {
        std::fputs("qelvm: --lang needs a directory\n", stderr);
        return kExitUsage;
      }
      v = tokens[i++];
    }
    global.emplace_back(t, v);
  }
  if (i == tokens.size()) {
    printOverview(stderr);
    return kExitUsage;
  }
  std::string name = tokens[i++];
  if (name == "help") {
    if (i == tokens.size()) {
      printOverview(stdout);
      return kExitOk;
    }
    name = tokens[i++];
    const Command *c = findCommand(name);
    if (!c) {
      std::fprintf(stderr, "qelvm: no command '%s'\n", name.c_str());
      return kExitUsage;
    }
    printCommandHelp(*c);
    return kExitOk;
  }
  inv.command = findCommand(name);
  if (!inv.command) {
    std::fprintf(stderr, "qelvm: no command '%s'; 'qelvm --help' lists them\n", name.c_str());
    return kExitUsage;
  }
  inv.options = global;

  bool operandsOnly = false;
  while (i < tokens.size()) {
    std::string t = tokens[i++];
    if (operandsOnly || !isOption(t)) {
      inv.args.push_back(t);
      continue;
    }
    if (t == "--") {
      operandsOnly = true;
      continue;
    }
    if (t == "-h") t = "--help";
    std::string v;
    std::size_t eq = t.find('=');
    bool inlineValue = eq != std::string::npos;
    if (inlineValue) v = t.substr(eq + 1), t = t.substr(0, eq);
    const OptionSpec *o = findOption(*inv.command, t);
    if (!o) return usage(inv, "unknown option '" + t + "'");
    if (!o->value && inlineValue) return usage(inv, t + " takes no value");
    if (t == "--help") {
      printCommandHelp(*inv.command);
      return kExitOk;
    }
    if (o->value && !inlineValue) {
      if (i == tokens.size()) return usage(inv, t + " needs a value");
      v = tokens[i++];
    }
    inv.options.emplace_back(t, v);
  }
  int n = static_cast<int>(inv.args.size());
  if (n < inv.command->minArgs) return usage(inv, "too few arguments");
  if (inv.command->maxArgs >= 0 && n > inv.command->maxArgs)
    return usage(inv, "too many arguments");

  // The default first, so that a refused --lang is reported with a text;
  // the library keeps its directory when a switch fails.
  setLanguage(programDirectory() + "lang\\en");
  if (inv.has("--lang")) {
    std::string dir = inv.value("--lang");
    if (dir.find(kNotInCodePage) != std::string::npos)
      return failText("language directory " + shownArgument(dir),
                      "the name holds characters that the ANSI code page of this system lacks");
    if (VMError status = setLanguage(dir)) return fail("language directory " + dir, status);
  }
  return inv.command->run(inv);
}

// --- 3. Reporting --------------------------------------------------------------

int fail(const std::string &what, VMError status) { return failText(what, describeStatus(status)); }

// `why` goes in front of the status text, giving "qelvm: <what>: <why>: <text> (0xNNNN)".
int fail(const std::string &what, const std::string &why, VMError status) {
  return failText(what, why + ": " + describeStatus(status));
}

int failText(const std::string &what, const std::string &why) {
  std::fprintf(stderr, "qelvm: %s: %s\n", what.c_str(), why.c_str());
  return kExitFailure;
}

// Needs inv.command to be set, so runTool calls it only after the command has been found.
int usage(const Invocation &inv, const std::string &why) {
  const Command &c = *inv.command;
  std::fprintf(stderr, "qelvm %s: %s\nusage: qelvm %s%s%s\nTry 'qelvm %s --help'.\n", c.name,
               why.c_str(), c.name, *c.synopsis ? " " : "", c.synopsis, c.name);
  return kExitUsage;
}

// --- 4. Language directory and status texts ---------------------------------------

const std::string &languageDirectory() { return g_langDir; }

std::string statusText(VMError status) {
  char text[256];
  // A zero result means no text was found; the fixed texts below then keep the message from being
  // empty.
  if (VMErrorStr(static_cast<VMShort>(status), text, sizeof text)) return text;
  // The library has texts for 1..99 and its own codes only, and only while
  // a language module is found.
  if (status == VME_FAILED) return "the operation failed";
  return "status without a text";
}

std::string describeStatus(VMError status) {
  char code[16];
  // The code follows the text even when only a fallback is available, so the status can still be
  // identified. The 16 bytes hold up to eight hex digits with the punctuation.
  std::snprintf(code, sizeof code, " (0x%04X)", static_cast<unsigned>(status));
  return statusText(status) + code;
}

std::string programDirectory() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A result as large as the buffer means the path was cut, and a cut path would name a wrong
  // directory; the function returns an empty string then.
  if (n == 0 || n >= sizeof path) return "";
  std::string dir(path, n);
  std::size_t slash = dir.find_last_of("\\/");
  // The separator is kept, so callers can append a relative name directly, as runTool does with
  // "lang\\en".
  return slash == std::string::npos ? "" : dir.substr(0, slash + 1);
}

// --- 5. Small parsers, formats and a clock ------------------------------------------

bool parseNumber(const std::string &text, std::uint32_t max, std::uint32_t *out) {
  // Accepts decimal digits, or hex digits after 0x or 0X, with no sign or blanks. *out is written
  // only on success.
  const char *p = text.c_str();
  unsigned base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) base = 16, p += 2;
  // Refuses an empty text as well as a bare "0x", whose prefix has just been skipped.
  if (!*p) return false;
  std::uint64_t v = 0;
  for (; *p; ++p) {
    unsigned d;
    if (*p >= '0' && *p <= '9') d = *p - '0';
    else if (base == 16 && *p >= 'a' && *p <= 'f') d = *p - 'a' + 10;
    else if (base == 16 && *p >= 'A' && *p <= 'F') d = *p - 'A' + 10;
    else return false;
    v = v * base + d;
    // Checked after every digit, so v enters each step at no more than a 32-bit max and v * 16 +
    // 15 cannot overflow 64 bits. With max 255, "300" passes 3 and 30 and is refused at 300.
    if (v > max) return false;
  }
  *out = static_cast<std::uint32_t>(v);
  return true;
}

std::string groupDigits(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: 1234567 gets one before the 2
    // (six left) and one before the 5 (three left). Testing i keeps "123" from starting with a
    // comma.
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string formatRate(std::uint64_t bytes, double seconds) {
  char text[32];
  // An elapsed time of 0 would divide by zero, so a placeholder is returned. Otherwise a megabyte
  // is 1e6 bytes: 5000000 bytes in 2 seconds give "2.5 MB/s".
  if (seconds <= 0) return "-- MB/s";
  std::snprintf(text, sizeof text, "%.1f MB/s", bytes / seconds / 1e6);
  return text;
}

namespace {
std::int64_t counterNow() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}
}  // namespace

Stopwatch::Stopwatch() : start_(counterNow()) {}

// Does not stop or reset the watch, so it can be read repeatedly for progress.
double Stopwatch::seconds() const {
  LARGE_INTEGER freq;
  QueryPerformanceFrequency(&freq);
  // The ticks are subtracted as integers before the conversion, so a large counter value costs no
  // precision in a short interval.
  return double(counterNow() - start_) / double(freq.QuadPart);
}

}  // namespace qelvm::tool
