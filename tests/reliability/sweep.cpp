// The fault sweep (see sweep.h).
#include "reliability/sweep.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <set>

#include "support/status.h"

namespace rel {

// ---- 1. Status words -------------------------------------------------------------

bool isStatusWord(VMError st) { return qelvm::test::isStatusWord(st); }

namespace {

// What a failure of each import may be reported as.  The injected errors
// are those of faults.cpp: CreateFileA 5, ReadFile 30, WriteFile 112 (disk
// full, status 99), CopyFileA 112, SetFilePointer 25, SetEndOfFile 29,
// moves and deletes 32, CreateHardLinkA 1, GetTempFileNameA 19, registry 5.
struct Follows {
  const char *import;
  VMError codes[6];
};
const Follows kFollows[] = {
    {"GlobalAlloc", {VME_NOMEM}},
    {"HeapAlloc", {VME_NOMEM}},
    {"malloc", {VME_NOMEM}},
    {"calloc", {VME_NOMEM}},
    {"realloc", {VME_NOMEM}},
    {"GlobalReAlloc", {VME_NORESIZE, VME_DISKFULL, VME_NOMEM}},
    // A block that cannot be locked after its allocation is memory not had.
    {"GlobalLock", {VME_NOLOCK, VME_NOMEM}},
    {"CreateFileA", {ERROR_ACCESS_DENIED, VME_OPEN, VME_CREATE, VME_TEMP}},
    {"ReadFile", {ERROR_READ_FAULT, VME_TRANSFER}},
    {"WriteFile", {VME_DISKFULL, VME_TRANSFER}},
    {"SetFilePointer", {ERROR_SEEK, VME_TRANSFER}},
    {"SetFilePointerEx", {ERROR_SEEK, VME_TRANSFER}},
    {"SetEndOfFile", {ERROR_WRITE_FAULT}},
    {"MoveFileA", {ERROR_SHARING_VIOLATION}},
    {"MoveFileExA", {ERROR_SHARING_VIOLATION}},
    {"DeleteFileA", {ERROR_SHARING_VIOLATION}},
    {"CopyFileA", {VME_DISKFULL}},
    {"CreateHardLinkA", {ERROR_INVALID_FUNCTION}},
    {"GetTempFileNameA", {VME_TEMP, ERROR_WRITE_PROTECT, VME_FAILED}},
    {"OpenClipboard", {VME_CREATE, VME_OPEN}},
    {"SetClipboardData", {VME_NOSPEC}},
    {"GetClipboardData", {VME_OPEN}},
    {"LoadLibraryExA", {VME_FAILED}},
    {"LoadLibraryA", {VME_FAILED}},
    {"RegOpenKeyExA", {ERROR_PATH_NOT_FOUND}},
    {"RegQueryValueExA", {ERROR_PATH_NOT_FOUND}},
};

}  // namespace

bool followsFrom(const char *import, VMError st) {
  for (const Follows &f : kFollows) {
    if (std::strcmp(f.import, import) != 0) continue;
    for (VMError c : f.codes)
      if (c && c == st) return true;
    return false;
  }
  return false;
}

// ---- 2. One run --------------------------------------------------------------------

namespace {
bool g_persistentRun = false;  // every call after the first failure fails too
}  // namespace

bool Run::expect(const char *what, VMError st, VMError want) {
  if (st == want) return true;
  char text[200];
  const Fired *f = fired();
  if (!isStatusWord(st)) {
    std::snprintf(text, sizeof text, "%s returned 0x%04x, which is no status word of the library",
                  what, st);
    problems_.push_back(text);
  } else if (!f) {
    std::snprintf(text, sizeof text,
                  "%s returned 0x%04x (expected 0x%04x) with no failure injected", what, st, want);
    problems_.push_back(text);
  } else if (!g_persistentRun && !followsFrom(f->import, st)) {
    std::snprintf(text, sizeof text, "%s returned 0x%04x, which does not report the failed %s",
                  what, st, f->import);
    problems_.push_back(text);
  }
  return false;
}

bool Run::value(const char *what, bool good) {
  if (good) return true;
  if (!faulted())
    problems_.push_back(std::string(what) + " gave a failure value with no failure injected");
  return false;
}

void Run::problem(const std::string &what) { problems_.push_back(what); }

bool Run::firedSince(long before, const char *import) { return failedSince(before, import); }

// ---- 3. The sweep ------------------------------------------------------------------------

HMODULE hookedLibrary() {
  static HMODULE module = [] {
    HMODULE m = GetModuleHandleA("QELVM32.dll");
    if (m) installHooks(m);
    return m;
  }();
  return module;
}

namespace {

// Runs the scenario once, armed at n (0: count only).  Adds a gtest failure
// for every problem, labelled with `label`.  Returns whether it completed.
// Reasons of tolerated holdings already printed.
std::set<std::string> tolerated;

bool runOnce(const Scenario &s, long n, const std::string &label, bool persistent = false) {
  s.reset();
  beginLedger();
  Run run;
  arm(n, s.only, persistent);
  bool completed = s.body(run);
  disarm();
  std::string where = label;
  if (const Fired *f = fired()) where += " after " + describe(*f);
  for (const std::string &p : run.problems()) ADD_FAILURE() << where << ": " << p;
  std::vector<std::string> held = heldResources(s.crtLeaksCount);
  if (!run.tolerated().empty() && !held.empty()) {
    if (tolerated.insert(run.tolerated()).second)
      std::printf("[fault-sweep] %s: tolerated: %s\n", s.family, run.tolerated().c_str());
    held.clear();
  }
  for (const std::string &r : held)
    ADD_FAILURE() << where << ": still held after the cleanup: " << r;
  return completed && run.problems().empty();
}

}  // namespace

long sweep(const Scenario &s) {
  if (!hookedLibrary()) {
    ADD_FAILURE() << "QELVM32.dll is not loaded";
    return 0;
  }
  std::string family = s.family;
  if (!runOnce(s, 0, family + " (no injection)")) {
    ADD_FAILURE() << family << ": the scenario does not complete without injection";
    return 0;
  }
  long total = fallibleCalls();
  long points = 0;
  // REL_VERBOSE=1 lists every failure point injected.
  const char *env = std::getenv("REL_VERBOSE");
  bool verbose = env && *env == '1';
  // The count of a clean run bounds the sweep only loosely: a failure may
  // send the scenario down a longer road (retries, fallbacks).
  for (long n = 1; n <= 4 * total + 100; ++n) {
    char label[96];
    std::snprintf(label, sizeof label, "%s, N=%ld", family.c_str(), n);
    runOnce(s, n, label);
    if (!fired()) break;  // ran to its end before the Nth call
    ++points;
    if (verbose) std::printf("  N=%ld: %s\n", n, describe(*fired()).c_str());
    // The library is still usable: the same scenario, at once, cleanly.
    if (!runOnce(s, 0, std::string(label) + ", clean run after it"))
      ADD_FAILURE() << label << ": the scenario fails after the injected run";
    if (::testing::Test::HasFailure() && points > 0) {
      // Keep the report short: the first failing point says enough.
      ADD_FAILURE() << family << ": sweep stopped at N=" << n;
      break;
    }
  }
  // Then with the platform staying broken from the Nth call on: every
  // failure point again, now with everything after it failing too (the
  // roads a scenario takes after a first failure: retries, fallbacks,
  // cleanups).  Which call a status word reports is no longer one; any
  // status word of the library is accepted, the rest holds as before.
  long persistent = 0;
  for (long n = 1; n <= 4 * total + 100 && !::testing::Test::HasFailure(); ++n) {
    char label[112];
    std::snprintf(label, sizeof label, "%s, every call from N=%ld failing", family.c_str(), n);
    g_persistentRun = true;
    runOnce(s, n, label, true);
    g_persistentRun = false;
    if (!fired()) break;
    ++persistent;
    if (!runOnce(s, 0, std::string(label) + ", clean run after it"))
      ADD_FAILURE() << label << ": the scenario fails after the injected run";
  }
  std::printf(
      "[fault-sweep] %s: %ld failure points injected once and %ld with every later call "
      "failing; %ld fallible calls in a clean run\n",
      family.c_str(), points, persistent, total);
  return points;
}

}  // namespace rel
