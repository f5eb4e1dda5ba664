// qelvm copy: FMCopyEx with a progress display; Ctrl+C (or Ctrl+Break)
// cancels the copy through its progress callback, and the library removes
// the unfinished destination.
//
// Divisions: 1. cancellation  2. progress display  3. the command.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "cli.h"
#include "commands.h"
#include "libfile.h"

namespace qelvm::tool {

namespace {

// --- 1. Cancellation ----------------------------------------------------------
// The console's control handler runs on a thread of its own: it only
// raises the flag that the progress callback reads on the copying thread.
volatile LONG g_cancel = 0;

BOOL WINAPI onControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    InterlockedExchange(&g_cancel, 1);
    return TRUE;
  }
  return FALSE;
}

// --- 2. Progress display -------------------------------------------------------
// On a console one line redrawn in place (bar, percentage, bytes, rate);
// elsewhere (a pipe, a file) a plain line at every tenth of the way.
class Progress {
 public:
  Progress() {
    DWORD mode;
    console_ = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  }

  void show(VMDWord total, VMDWord done) {
    unsigned pct = total ? static_cast<unsigned>(uint64_t{done} * 100 / total) : 100;
    std::string rate = formatRate(done, clock_.seconds());
    if (console_) {
      char bar[31];
      unsigned filled = pct * 30 / 100;
      memset(bar, '#', filled);
      memset(bar + filled, '.', 30 - filled);
      bar[30] = 0;
      printf("\r[%s] %3u%%  %s / %s bytes  %s   ", bar, pct, groupDigits(done).c_str(),
             groupDigits(total).c_str(), rate.c_str());
      drawn_ = true;
    } else if (pct / 10 != lastTenth_ || done == total) {
      if (done == total && lastDone_ == total) return;  // the final call repeats
      printf("%3u%%  %s / %s bytes  %s\n", pct, groupDigits(done).c_str(),
             groupDigits(total).c_str(), rate.c_str());
      lastTenth_ = pct / 10;
    }
    lastDone_ = done;
    fflush(stdout);
  }

  // Ends the redrawn line.
  void finish() {
    if (drawn_) printf("\n");
    drawn_ = false;
  }

  double seconds() const { return clock_.seconds(); }

 private:
  bool console_ = false;
  bool drawn_ = false;
  unsigned lastTenth_ = ~0u;
  VMDWord lastDone_ = ~0u;
  Stopwatch clock_;
};

// FMCopyEx's callback: (caller's value, total, done); 0 stops the copy.
VMDWord QELVMCALLBACK onProgress(VMDWord user, VMDWord total, VMDWord done) {
  reinterpret_cast<Progress *>(static_cast<uintptr_t>(user))->show(total, done);
  return g_cancel ? 0 : 1;
}

// --- 3. The command --------------------------------------------------------------

int runCopy(Invocation &inv) {
  const std::string what = "copy " + inv.args[0] + " -> " + inv.args[1];
  LibFile src, dst;
  if (!initPath(src, "copy", inv.args[0]) || !initPath(dst, "copy", inv.args[1]))
    return kExitFailure;

  Progress progress;
  SetConsoleCtrlHandler(onControl, TRUE);
  VMError st = FMCopyEx(src.spec(), dst.spec(), onProgress,
                        static_cast<VMDWord>(reinterpret_cast<uintptr_t>(&progress)));
  SetConsoleCtrlHandler(onControl, FALSE);
  progress.finish();
  if (st == VME_FAILED && g_cancel) {
    VMError ignored;
    bool left = FMFileExists(dst.spec(), &ignored) != 0;
    return failText(what, left ? "cancelled" : "cancelled; " + inv.args[1] + " removed");
  }
  if (st != 0) return fail(what, st);
  VMDWord length = FMGetEOF(dst.spec());
  double seconds = progress.seconds();
  printf("copied %s -> %s: %s bytes, %.3f s, %s\n", inv.args[0].c_str(), inv.args[1].c_str(),
         groupDigits(length).c_str(), seconds, formatRate(length, seconds).c_str());
  return kExitOk;
}

}  // namespace

const Command kCopyCommand{
    "copy", "SRC DST", "copy a file with a progress bar; Ctrl+C cancels",
    "Copies SRC onto DST (made or emptied) with the library's copy, which gives\n"
    "DST the last-write time of SRC.  On a console the progress (percentage,\n"
    "bytes, rate) is redrawn in place; otherwise a line is printed at every\n"
    "tenth.  Ctrl+C or Ctrl+Break cancels: the unfinished DST is removed.\n",
    {}, 2, 2, runCopy};

}  // namespace qelvm::tool
