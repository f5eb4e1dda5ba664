// The command line of `qelvm`: the command table, argument parsing, and the
// three ways a command ends (success, failure with a status word, usage
// error).
//
// Divisions: 1. commands and their invocation  2. parsing  3. reporting
// 4. the language directory and status texts  5. small parsers, formats and
// a clock.
#pragma once

#include <cstdint>

#include <string>
#include <vector>

#include "qelvm32.h"

namespace qelvm::tool {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
// Ctrl+C or Ctrl+Break ended a command that writes (128 + 2, as shells
// report an interrupt).
inline constexpr int kExitCancelled = 130;

// --- 1. Commands and their invocation -------------------------------------
struct Invocation;

struct OptionSpec {
  const char *name;   // "--strip"
  const char *value;  // placeholder of its value ("N"), or null for a switch
  const char *help;
};

struct Command {
  const char *name;      // "pack"
  const char *synopsis;  // "[--strip N] IN OUT"
  const char *summary;   // one line for `qelvm --help`
  const char *details;   // the rest of `qelvm CMD --help`
  std::vector<OptionSpec> options;
  int minArgs;
  int maxArgs;  // -1: no limit
  int (*run)(Invocation &);
  // For a command that writes: what a cancel leaves, completing "which
  // leaves ..." in its help, where its exit status 130 is listed; null for
  // one that writes nothing.
  const char *writes = nullptr;
  // For a command whose exit statuses differ from the tool's own: the
  // sentence its help gives them in ("Exit status: ..."); null otherwise.
  const char *exits = nullptr;
};

// What a command is run with: its operands and the options given.
struct Invocation {
  const Command *command = nullptr;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> options;

  bool has(const char *option) const;
  // The value of an option, or `fallback` when it was not given.
  std::string value(const char *option, const std::string &fallback = "") const;
};

// Every command of the tool, in the order `qelvm --help` lists them.
const std::vector<const Command *> &commands();

// `qelvm --version`: the tool's version and build identity, and the
// library's (its revision, and the file version and build identity of its
// version resource), on stdout.
void printVersion();

// --- 2. Parsing ------------------------------------------------------------
// A character of an argument that the ANSI code page lacks comes to the
// commands as this byte (ASCII SUB, "substitute"): a control character,
// which no file name holds, so that such a name is told from one with a
// '?' in it (the C runtime's ANSI arguments turn both into '?').
inline constexpr char kNotInCodePage = '\x1A';

// The arguments after the program's name, from the process's command line
// in UTF-16, each in the ANSI code page with kNotInCodePage for what it
// lacks.
std::vector<std::string> commandLineArguments();
// An argument as messages show it: kNotInCodePage as '?'.
std::string shownArgument(const std::string &arg);

// Runs the tool on `tokens` (the arguments after the program's name): finds
// the command, parses its options (`--lang DIR` and `--help` or `-h` are
// known to every command), sets the language directory and runs it.
// Returns the exit code.
int runTool(const std::vector<std::string> &tokens);

// --- 3. Reporting ------------------------------------------------------------
// "qelvm: <what>: <status text> (0xNNNN)" on stderr; returns kExitFailure.
int fail(const std::string &what, VMError status);
// "qelvm: <what>: <why>: <status text> (0xNNNN)" on stderr; returns
// kExitFailure.
int fail(const std::string &what, const std::string &why, VMError status);
// "qelvm: <what>: <why>" on stderr; returns kExitFailure.
int failText(const std::string &what, const std::string &why);
// "qelvm <cmd>: <why>", the synopsis and a hint on stderr; returns kExitUsage.
int usage(const Invocation &inv, const std::string &why);

// --- 4. Language directory and status texts -----------------------------------
// The language directory in use ("" when none could be set).
const std::string &languageDirectory();
// The text of a status word in the current language, or a fallback of the
// tool's own when the language module has none.
std::string statusText(VMError status);
// The text and the code: "<status text> (0xNNNN)".
std::string describeStatus(VMError status);
// The directory of qelvm.exe, with its trailing backslash.
std::string programDirectory();

// --- 5. Small parsers, formats and a clock ---------------------------------------
// A number in decimal or 0x-hexadecimal; false when `text` is not one or
// exceeds `max`.
bool parseNumber(const std::string &text, std::uint32_t max, std::uint32_t *out);
// "1,234,567" style grouping for byte counts.
std::string groupDigits(std::uint64_t n);
// "12.3 MB/s" (decimal megabytes) for `bytes` moved in `seconds`.
std::string formatRate(std::uint64_t bytes, double seconds);

// Seconds since it was made, from the performance counter.
class Stopwatch {
 public:
  Stopwatch();
  double seconds() const;

 private:
  std::int64_t start_;
};

}  // namespace qelvm::tool
