// Ctrl+C and Ctrl+Break for the commands that write.  While a CancelScope
// lives, the console's control events only raise a flag; the command reads
// it between its steps, removes what it had begun (its temporary file) and
// ends with kExitCancelled.  Outside a scope the platform's default applies
// (the process ends), which is right for the commands that write nothing.
#pragma once

#include <string>

namespace qelvm::tool {

class CancelScope {
 public:
  CancelScope();
  CancelScope(const CancelScope &) = delete;
  CancelScope &operator=(const CancelScope &) = delete;
  ~CancelScope();
};

// Whether Ctrl+C or Ctrl+Break was pressed since the first scope began.
bool cancelRequested();

// "qelvm: <what>: cancelled; <outcome>" on stderr; returns kExitCancelled.
// `outcome` says what was left, e.g. "OUT unchanged".
int reportCancelled(const std::string &what, const std::string &outcome);

}  // namespace qelvm::tool
