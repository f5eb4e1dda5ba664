// The fault sweep: a scenario run once per failure point.
//
// A scenario is a host's use of one family of services, written as a
// careful host writes it: it checks every status word, stops at the first
// failure and then cleans up (closes, uninstalls, frees what it owns).  The
// sweep runs it once cleanly to count its fallible platform calls, then for
// N = 1, 2, ... with the Nth call failing, until a run completes without
// reaching N.  At every N it requires:
//   - every status word is one the library defines, and a failure follows
//     from the injected one (an allocation failure is VME_NOMEM, a failed
//     write of a full disk 99, ...), never appearing without one;
//   - no resource the library took is still held after the cleanup;
//   - the scenario's own data checks hold (nothing the host was told was
//     written is missing);
//   - the same scenario, run again at once without injection, succeeds.
//
//   1. Which status words follow from which failure
//   2. One run of a scenario (Run)
//   3. The sweep
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qelvm32.h"
#include "reliability/faults.h"

namespace rel {

// ---- 1. Status words ---------------------------------------------------------

// One of the status words the library defines (0, 1..88, 98, 99, 0xFFFF,
// the VME_ codes).
bool isStatusWord(VMError st);

// Whether `st` is a fitting report of a failure of `import` (its injected
// error mapped, or the library's own code for that kind of failure).
bool followsFrom(const char *import, VMError st);

// ---- 2. One run ----------------------------------------------------------------

class Run {
 public:
  // The scenario's checks.  Each returns true when the call succeeded (so
  // the scenario goes on) and records a problem when its failure is not
  // one the injected fault explains.
  bool ok(const char *what, VMError st) { return expect(what, st, 0); }
  bool expect(const char *what, VMError st, VMError want);
  // For exports that deliver a value: `good` says whether it is the value a
  // clean run gives; a failure value is acceptable only after a fault.
  bool value(const char *what, bool good);
  // A data check of the scenario failed.
  void problem(const std::string &what);
  // What the library still holds after this run is what the export leaves
  // by design for this failure (a call with no way to report it, which
  // keeps what it could not release; the reason is printed with the
  // figures); it is not counted as a leak.
  void tolerateHeld(const std::string &reason) { tolerated_ = reason; }
  const std::string &tolerated() const { return tolerated_; }

  // Whether an injected failure was a call of `import` made after the
  // fallible call count was `before` (rel::fallibleCalls()).
  static bool firedSince(long before, const char *import);

  // A fault has been injected so far in this run.
  bool faulted() const { return fired() != nullptr; }
  const std::vector<std::string> &problems() const { return problems_; }

 private:
  std::vector<std::string> problems_;
  std::string tolerated_;
};

// ---- 3. The sweep ------------------------------------------------------------------

struct Scenario {
  const char *family;                 // printed with the figures
  std::function<bool(Run &)> body;    // true when it ran to its end
  std::function<void()> reset;        // platform-side clean slate before each run
  const char *only = "";              // imports to count and fail (all when empty)
  bool crtLeaksCount = true;          // C runtime blocks count as leaks
};

// Runs the sweep (gtest failures for every finding) and returns the number
// of failure points injected.
long sweep(const Scenario &s);

// The library's module, with its imports hooked (once per process).
HMODULE hookedLibrary();

}  // namespace rel
