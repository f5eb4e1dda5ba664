// The tool's Ctrl+C and Ctrl+Break handling as the platform delivers the
// events: to the handler that a CancelScope registers, caught here at the
// test's own import of SetConsoleCtrlHandler.  Wine 8 sends no
// CTRL_BREAK_EVENT, so the shell tests press only Ctrl+C for real; on
// Windows both reach the handler the same way.
#include <cstring>

#include <windows.h>

#include <gtest/gtest.h>

#include "cancel.h"
#include "reliability/iat.h"

namespace {

using SetHandler = BOOL(WINAPI *)(PHANDLER_ROUTINE, BOOL);
SetHandler g_real = nullptr;
PHANDLER_ROUTINE g_handler = nullptr;  // the one registered now

BOOL WINAPI recordHandler(PHANDLER_ROUTINE handler, BOOL add) {
  if (add) g_handler = handler;
  else if (handler == g_handler) g_handler = nullptr;
  return g_real(handler, add);
}

// Routes this program's calls of SetConsoleCtrlHandler through
// recordHandler for the life of the object.
class HandlerHook {
 public:
  HandlerHook() {
    rel::forEachImport(GetModuleHandleA(nullptr), [this](const rel::ImportSlot &s) {
      if (std::strcmp(s.name, "SetConsoleCtrlHandler") == 0) slot_ = s.slot;
    });
    if (slot_)
      g_real = reinterpret_cast<SetHandler>(
          rel::writeSlot(slot_, reinterpret_cast<void *>(recordHandler)));
  }
  ~HandlerHook() {
    if (slot_) rel::writeSlot(slot_, reinterpret_cast<void *>(g_real));
  }
  bool active() const { return slot_ != nullptr; }

 private:
  void **slot_ = nullptr;
};

// One event at the registered handler; its answer (TRUE: handled).
BOOL deliver(DWORD event) { return g_handler ? g_handler(event) : FALSE; }

}  // namespace

TEST(ToolCancel, CtrlBreakIsHandledAsACancel) {
  HandlerHook hook;
  ASSERT_TRUE(hook.active());
  qelvm::tool::CancelScope scope;
  ASSERT_NE(g_handler, nullptr);
  EXPECT_FALSE(qelvm::tool::cancelRequested());
  EXPECT_TRUE(deliver(CTRL_BREAK_EVENT));  // the process lives on to clean up
  EXPECT_TRUE(qelvm::tool::cancelRequested());
}

TEST(ToolCancel, CtrlCIsHandledAsACancel) {
  HandlerHook hook;
  ASSERT_TRUE(hook.active());
  qelvm::tool::CancelScope scope;
  EXPECT_TRUE(deliver(CTRL_C_EVENT));
  EXPECT_TRUE(qelvm::tool::cancelRequested());
}

// Closing the console, logging off, shutting down: the platform's default
// (the process ends), and no cancel is noted.
TEST(ToolCancel, OtherEventsAreLeftToThePlatform) {
  HandlerHook hook;
  ASSERT_TRUE(hook.active());
  qelvm::tool::CancelScope scope;
  for (DWORD event :
       {DWORD{CTRL_CLOSE_EVENT}, DWORD{CTRL_LOGOFF_EVENT}, DWORD{CTRL_SHUTDOWN_EVENT}})
    EXPECT_FALSE(deliver(event)) << event;
  EXPECT_FALSE(qelvm::tool::cancelRequested());
}

// Outside a scope the handler is gone: a command that writes nothing ends
// at Ctrl+C as the platform does it.
TEST(ToolCancel, TheScopeRemovesItsHandler) {
  HandlerHook hook;
  ASSERT_TRUE(hook.active());
  { qelvm::tool::CancelScope scope; }
  EXPECT_EQ(g_handler, nullptr);
}
