// Fault sweep of the clipboard files (a program of its own: the clipboard
// is shared by every test, so its tests run one at a time).
#include <cstring>

#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"
#include "reliability/sweep.h"
#include "support/bytes.h"

namespace {

using qelvm::test::letters;

void emptyClipboard() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

// What the clipboard holds under the format ("" when nothing).
std::string onClipboard(UINT format) {
  std::string out;
  if (!OpenClipboard(nullptr)) return out;
  if (HANDLE h = GetClipboardData(format)) {
    if (const char *p = static_cast<const char *>(GlobalLock(h))) {
      out.assign(p, GlobalSize(h));
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return out;
}

// FMClose; false when a failure injected in it kept the file's close from
// running: the dispatcher could not lock the registry table (a live movable
// block of the library's own, which cannot fail on the platform), and
// FMClose has no way to say so.  What that leaves (the clipboard open, the
// block not handed over) is what FMClose does then: it returns nothing, so
// the file's close is skipped and the run tolerates what it keeps.
bool closeFile(rel::Run &run, FileSpec *spec) {
  long before = rel::fallibleCalls();
  FMClose(spec);
  if (rel::Run::firedSince(before, "GlobalLock")) {
    run.tolerateHeld(
        "a registry table that cannot be locked in FMClose leaves the clipboard "
        "file's close unrun (clipboard open, block not handed over)");
    return false;
  }
  return true;
}

// Write a clipboard file in two pieces, flush and close (the data reach the
// clipboard at the close), check the clipboard with the platform's own
// calls, then read it back through a second clipboard file.
bool clipboardBody(rel::Run &run, UINT format) {
  const std::string data = letters(4000);
  VMShort id = -1;
  if (!run.ok("CFInstallSFM", CFInstallSFM(&id))) return false;
  FileSpec w, r;
  std::memset(&w, 0xa5, sizeof w);
  std::memset(&r, 0xa5, sizeof r);
  char buf[4000];
  bool done = [&] {
    if (!run.ok("FMCreateSpec", FMCreateSpec(&w, id, 0, "clip", static_cast<VMDWord>(format), 0)))
      return false;
    if (!run.ok("FMOpenCreate", FMOpenCreate(&w))) return false;
    if (!run.ok("FMWrite", FMWrite(&w, 0, 3000, data.data()))) return false;
    if (!run.ok("FMWrite", FMWrite(&w, 3000, 1000, data.data() + 3000))) return false;
    if (!run.ok("FMFlush", FMFlush(&w))) return false;
    long before = rel::fallibleCalls();
    if (!closeFile(run, &w)) return false;
    const rel::Fired *f = rel::fired();
    bool inClose = f && f->call > before;
    if (onClipboard(format).substr(0, data.size()) != data) {
      // The close is where the data go to the clipboard, and a close
      // reports nothing: a refused hand-over cannot be told to the host.
      if (!(inClose && std::strcmp(f->import, "SetClipboardData") == 0))
        run.problem("the clipboard lacks the bytes written");
      return false;
    }
    if (!run.ok("FMCreateSpec", FMCreateSpec(&r, id, 0, "clip", static_cast<VMDWord>(format), 0)))
      return false;
    if (!run.ok("FMOpen", FMOpen(&r, FM_MODE_READ))) return false;
    if (!run.value("FMGetEOF", FMGetEOF(&r) >= data.size())) return false;
    if (!run.ok("FMRead", FMRead(&r, 0, 4000, buf))) return false;
    if (std::memcmp(buf, data.data(), 4000) != 0) run.problem("FMRead read wrong bytes");
    return true;
  }();
  closeFile(run, &r);
  closeFile(run, &w);
  long before = rel::fallibleCalls();
  CFUninstallSFM();
  if (rel::Run::firedSince(before, "GlobalLock"))
    run.tolerateHeld("FMUninstall that cannot lock its table leaves the entry in use");
  return done;
}

TEST(FaultSweep, ClipboardFile) {
  const UINT format = RegisterClipboardFormatA("QelvmReliability");
  ASSERT_NE(format, 0u);
  rel::Scenario s;
  s.family = "clipboard file";
  s.reset = emptyClipboard;
  s.body = [format](rel::Run &run) { return clipboardBody(run, format); };
  EXPECT_GT(rel::sweep(s), 0);
  emptyClipboard();
}

}  // namespace
