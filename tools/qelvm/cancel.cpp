// Ctrl+C and Ctrl+Break: a console control handler that raises a flag.
#include "cancel.h"

#include <cstdio>

#include <windows.h>

#include "cli.h"

namespace qelvm::tool {

namespace {

// The handler runs on a thread of its own (the platform starts one for the
// event): it only raises the flag that the command's thread reads.
// Windows delivers CTRL_BREAK_EVENT (the key, or GenerateConsoleCtrlEvent)
// as it does CTRL_C_EVENT; Wine 8 sends no Ctrl+Break at all, so
// tool_cancel_test plays both events at this handler.
volatile LONG g_cancel = 0;

BOOL WINAPI onControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    InterlockedExchange(&g_cancel, 1);
    return TRUE;  // handled: the process goes on and cleans up
  }
  return FALSE;  // closing the console, logging off, shutting down: the default
}

}  // namespace

CancelScope::CancelScope() { SetConsoleCtrlHandler(onControl, TRUE); }

CancelScope::~CancelScope() { SetConsoleCtrlHandler(onControl, FALSE); }

bool cancelRequested() { return g_cancel != 0; }

int reportCancelled(const std::string &what, const std::string &outcome) {
  std::fprintf(stderr, "qelvm: %s: cancelled; %s\n", what.c_str(), outcome.c_str());
  return kExitCancelled;
}

}  // namespace qelvm::tool
