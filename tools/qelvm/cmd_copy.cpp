// qelvm copy: FMCopyEx into a temporary file beside DST, with a progress
// display; Ctrl+C (or Ctrl+Break) cancels the copy through its progress
// callback.
//
// Divisions: 1. the progress callback  2. the command.
#include <cstdio>

#include "cancel.h"
#include "cli.h"
#include "commands.h"
#include "libfile.h"
#include "progress.h"

namespace qelvm::tool {

namespace {

// --- 1. The progress callback -------------------------------------------------
// FMCopyEx's callback: (caller's value, total, done); 0 stops the copy.
VMDWord QELVMCALLBACK onProgress(VMDWord user, VMDWord total, VMDWord done) {
  reinterpret_cast<Progress *>(static_cast<std::uintptr_t>(user))->update(total, done);
  return cancelRequested() ? 0 : 1;
}

// --- 2. The command --------------------------------------------------------------

int runCopy(Invocation &inv) {
  const std::string what = "copy " + inv.args[0] + " -> " + inv.args[1];
  CancelScope cancel;
  LibFile src;
  OutputFile dst;
  if (int rc = openInput("copy", inv.args[0], src)) return rc;
  src.close();  // the copy opens it, and closes it again
  if (!dst.init("copy", inv.args[1])) return kExitFailure;
  // The library refuses this itself, but only the real DST shows it.
  if (FMSameFile(src.spec(), dst.target().spec())) return fail(what, VME_SAMEFILE);
  if (int rc = dst.begin()) return rc;

  // The temporary is open and empty: the copy sets its length and fills
  // it, and deletes it after a failure or a cancel.
  Progress progress;
  VMError st = FMCopyEx(src.spec(), dst.temp().spec(), onProgress,
                        static_cast<VMDWord>(reinterpret_cast<std::uintptr_t>(&progress)));
  progress.finish(st == VME_OK);
  if (st == VME_FAILED && cancelRequested()) return reportCancelled(what, dst.untouched());
  if (st != VME_OK) return fail(what, st);
  if (cancelRequested()) return reportCancelled(what, dst.untouched());
  double seconds = progress.seconds();
  VMDWord length = FMGetEOF(dst.temp().spec());
  if (int rc = dst.commit()) return rc;
  std::printf("copied %s -> %s: %s bytes, %.3f s, %s\n", inv.args[0].c_str(), inv.args[1].c_str(),
              groupDigits(length).c_str(), seconds, formatRate(length, seconds).c_str());
  return kExitOk;
}

}  // namespace

const Command kCopyCommand{
    "copy",
    "SRC DST",
    "copy a file with a progress bar; Ctrl+C cancels",
    "Copies SRC onto DST (made or replaced) with the library's copy, which\n"
    "gives DST the last-write time of SRC.  The bytes go to a temporary file\n"
    "beside DST, which takes DST's name once the copy is complete.  On a\n"
    "console the progress (percentage, bytes, rate) is redrawn in place a few\n"
    "times a second; otherwise a line is printed at every tenth.  Ctrl+C or\n"
    "Ctrl+Break cancels: no temporary is left and an existing DST is unchanged.\n",
    {},
    2,
    2,
    runCopy,
    "no temporary and an existing DST unchanged"};

}  // namespace qelvm::tool
