// qelvm translate: a file's bytes through the language module's
// character-translation table (the shipped modules convert Mac OS Roman to
// Windows-1252).
#include <cstdio>

#include <algorithm>
#include <vector>

#include "cancel.h"
#include "cli.h"
#include "commands.h"
#include "libfile.h"

namespace qelvm::tool {

namespace {

// Ends the translation the library began, on every way out.
struct Translation {
  // The destructor runs EndTranslation without looking at how StartTranslation ended, so it is
  // also called after a failed start.
  ~Translation() { EndTranslation(); }
};

int runTranslate(Invocation &inv) {
  const std::string what = "translate " + inv.args[0];
  CancelScope cancel;
  LibFile in;
  OutputFile out;
  if (int rc = openInOut("translate", inv.args[0], inv.args[1], in, out)) return rc;

  // Declared after out, this object is destroyed first: the translation ends before an unfinished
  // temporary is removed.
  Translation translation;
  // 0xFFFF: the language module or its table is missing.
  if (VMError st = StartTranslation(nullptr))
    return fail("translate: the translation table of " +
                    (languageDirectory().empty() ? std::string("no language directory")
                                                 : languageDirectory() + QELVM_LANG_MODULE),
                st);
  // The temporary is made only after the table has been found, so a missing language module leaves
  // the directory of OUT alone.
  if (int rc = out.begin()) return rc;
  std::uint32_t length = in.length();
  std::vector<unsigned char> buf(kPieceBytes);
  // The step is made by hand at the end of the body, since the last piece may be short. With
  // 100000 bytes the pieces are 61440 and 38560; an empty input makes no pass and yields an empty
  // OUT.
  for (std::uint32_t pos = 0; pos < length;) {
    if (cancelRequested()) return reportCancelled(what, out.untouched());
    // The cap keeps n within the 16-bit count that TransText takes.
    std::uint32_t n = std::min(length - pos, kPieceBytes);
    if (VMError st = in.read(pos, buf.data(), n)) return fail(what, st);
    // Source and destination are the same buffer. One byte becomes one byte, so each piece is
    // written back at the offset it was read from.
    if (VMError st = TransText(buf.data(), buf.data(), static_cast<VMWord>(n)))
      return fail(what, st);
    if (VMError st = out.temp().write(pos, buf.data(), n))
      return fail("translate " + inv.args[1], st);
    pos += n;
  }
  // Catches a cancel that came during the last piece, or with an empty input, before OUT is
  // replaced.
  if (cancelRequested()) return reportCancelled(what, out.untouched());
  if (int rc = out.commit()) return rc;
  std::printf("translated %s -> %s: %s bytes\n", inv.args[0].c_str(), inv.args[1].c_str(),
              groupDigits(length).c_str());
  return kExitOk;
}

}  // namespace

const Command kTranslateCommand{
    "translate",
    "IN OUT",
    "translate a file's characters through the language module's table",
    "Every byte of IN goes through the 256-byte translation table of the\n"
    "language module (the shipped modules convert Mac OS Roman to\n"
    "Windows-1252) into OUT, which is made or replaced once it is complete;\n"
    "after a failure or Ctrl+C no temporary is left and an existing OUT is\n"
    "unchanged.\n",
    {},
    2,
    2,
    runTranslate,
    "no temporary and an existing OUT unchanged"};

}  // namespace qelvm::tool
