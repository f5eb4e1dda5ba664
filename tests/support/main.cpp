// The main of every test program: GoogleTest's, with two additions that
// the test kit (tests/kit) relies on when it runs the programs on Windows.
//
//  - A skipped case prints its reason, and a case that applies one
//    platform's expectation (support/platform.h) prints which, each as one
//    line "[qelvm] skipped: ..." or "[qelvm] expectation: ...".
//  - With --one-process-per-case (Windows) the program runs each of its
//    cases in a process of its own, as CTest does (gtest_discover_tests):
//    the library keeps state per process (the file-system registry, the
//    language module cache, the resource slots) that every case expects
//    fresh.  The program then prints one line for itself, below it a line
//    for each skip, expectation and failure (a failure with the case's
//    output), and exits 0 when no case failed, 1 otherwise.  Its other
//    arguments go to every case; a --gtest_filter chooses the cases.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#ifdef _WIN32
#include "support/run.h"
#endif

namespace {

// Prints the skip reasons and the expectations the cases applied.
class Notes : public ::testing::EmptyTestEventListener {
  void OnTestPartResult(const ::testing::TestPartResult &part) override {
    if (part.skipped()) say("skipped", part.message());
  }

  void OnTestEnd(const ::testing::TestInfo &info) override {
    const ::testing::TestResult &result = *info.result();
    for (int i = 0; i < result.test_property_count(); ++i) {
      const ::testing::TestProperty &property = result.GetTestProperty(i);
      if (std::strcmp(property.key(), "expectation") == 0) say("expectation", property.value());
    }
  }

  // One line, whatever the text holds.
  static void say(const char *what, const char *text) {
    std::string line = text != nullptr && *text != '\0' ? text : "(no reason given)";
    while (!line.empty() && line.back() == '\n') line.pop_back();
    for (char &c : line)
      if (c == '\n' || c == '\r') c = ' ';
    std::printf("[qelvm] %s: %s\n", what, line.c_str());
    std::fflush(stdout);
  }
};

#ifdef _WIN32

constexpr char kOwnProcessFlag[] = "--one-process-per-case";
constexpr char kNotePrefix[] = "[qelvm] ";
constexpr DWORD kCaseTimeoutSeconds = 600;

std::string quoted(const std::string &arg) {
  return arg.find_first_of(" \t") == std::string::npos ? arg : "\"" + arg + "\"";
}

std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The cases of a --gtest_list_tests listing as "Suite.Name": a suite line
// ("Suite." or "Prefix/Suite/0.", maybe followed by "  # TypeParam = ...")
// and under it its cases, indented ("  Name", "  Name/0  # GetParam() = ...").
// Disabled cases are left out, as CTest leaves them.
std::vector<std::string> casesOf(const std::string &listing) {
  std::vector<std::string> cases;
  std::string suite;
  for (const std::string &line : linesOf(listing)) {
    if (line.empty()) continue;
    if (line[0] != ' ') {
      suite = line.substr(0, line.find(' '));
      continue;
    }
    const std::size_t start = line.find_first_not_of(' ');
    const std::string name = line.substr(start, line.find(' ', start) - start);
    if (suite.rfind("DISABLED_", 0) == 0 || name.rfind("DISABLED_", 0) == 0) continue;
    cases.push_back(suite + name);
  }
  return cases;
}

// Why a case failed, from how its process ended.
std::string failureOf(const qelvm::test::RunResult &run) {
  char text[96];
  if (!run.started)
    std::snprintf(text, sizeof text, "could not be started (error %lu)", run.startError);
  else if (run.timedOut) std::snprintf(text, sizeof text, "ended after %lu s", kCaseTimeoutSeconds);
  else if (run.exitCode != 0)
    std::snprintf(text, sizeof text, "exit code %lu (0x%08lx)", run.exitCode, run.exitCode);
  else return "the case did not run";  // a listing the filter does not match
  return text;
}

// The lines of a failed case worth reading: GoogleTest's framing left out.
std::string failureDetails(const std::string &output) {
  std::string details;
  for (const std::string &line : linesOf(output)) {
    if (line.rfind("[==========]", 0) == 0 || line.rfind("[----------]", 0) == 0 ||
        line.rfind("Note: Google Test filter", 0) == 0 || line.rfind(kNotePrefix, 0) == 0)
      continue;
    details += "        | " + line + "\n";
  }
  return details;
}

int runEachCaseAlone(int argc, char **argv) {
  // No error box for a case that crashes or misses a file: the run goes on.
  // Processes inherit the mode.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  const std::string self(path, n);
  std::string program = self.substr(self.find_last_of('\\') + 1);
  if (program.size() > 4 && _stricmp(program.c_str() + program.size() - 4, ".exe") == 0)
    program.resize(program.size() - 4);

  std::string listArgs, caseArgs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == kOwnProcessFlag) continue;
    listArgs += " " + quoted(arg);
    if (arg.rfind("--gtest_filter=", 0) != 0) caseArgs += " " + quoted(arg);
  }

  const DWORD timeout = kCaseTimeoutSeconds * 1000;
  const qelvm::test::RunResult listing =
      qelvm::test::runCaptured(self, "--gtest_list_tests" + listArgs, timeout);
  if (!listing.started || listing.timedOut || listing.exitCode != 0) {
    std::printf("FAIL  %-32s cannot list its cases: %s\n%s", program.c_str(),
                failureOf(listing).c_str(), failureDetails(listing.output).c_str());
    return 1;
  }
  const std::vector<std::string> cases = casesOf(listing.output);

  unsigned failed = 0, skipped = 0;
  std::string details;
  for (const std::string &name : cases) {
    const qelvm::test::RunResult run =
        qelvm::test::runCaptured(self, "--gtest_filter=" + name + caseArgs, timeout);
    const bool ran = run.output.find("Running 1 test from") != std::string::npos;
    for (const std::string &line : linesOf(run.output))
      if (line.rfind(kNotePrefix, 0) == 0)
        details += "      - " + name + ": " + line.substr(sizeof kNotePrefix - 1) + "\n";
    if (!run.started || run.timedOut || run.exitCode != 0 || !ran) {
      ++failed;
      details +=
          "      - " + name + ": failed, " + failureOf(run) + "\n" + failureDetails(run.output);
    } else if (run.output.find("[  SKIPPED ] " + name) != std::string::npos) {
      ++skipped;
    }
  }

  std::string counts = std::to_string(cases.size()) + (cases.size() == 1 ? " case" : " cases");
  if (skipped > 0) counts += ", " + std::to_string(skipped) + " skipped";
  if (failed > 0) counts += ", " + std::to_string(failed) + " failed";
  std::printf("%s  %-32s %s\n%s", failed > 0 ? "FAIL" : "pass", program.c_str(), counts.c_str(),
              details.c_str());
  std::fflush(stdout);
  return failed > 0 ? 1 : 0;
}

#endif

}  // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], kOwnProcessFlag) == 0) return runEachCaseAlone(argc, argv);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new Notes);
  return RUN_ALL_TESTS();
}
