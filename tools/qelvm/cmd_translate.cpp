// qelvm translate: a file's bytes through the language module's
// character-translation table (the shipped modules convert Mac OS Roman to
// Windows-1252).
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "libfile.h"

namespace qelvm::tool {

namespace {

int runTranslate(Invocation &inv) {
  const std::string what = "translate " + inv.args[0];
  LibFile in, out;
  if (int rc = openInOut("translate", inv.args[0], inv.args[1], in, out)) return rc;

  // 0xFFFF: the language module or its table is missing.
  if (VMError st = StartTranslation(nullptr)) {
    EndTranslation();
    return fail("translate: the translation table of " +
                    (languageDirectory().empty() ? std::string("no language directory")
                                                 : languageDirectory() + QELVM_LANG_MODULE),
                st);
  }
  uint32_t length = in.length();
  VMError st = out.create();
  std::string where = "translate " + inv.args[1];
  std::vector<unsigned char> buf(kPieceBytes);
  for (uint32_t pos = 0; st == 0 && pos < length;) {
    uint32_t n = std::min(length - pos, kPieceBytes);
    if ((st = in.read(pos, buf.data(), n))) {
      where = what;
    } else if ((st = TransText(buf.data(), buf.data(), static_cast<VMWord>(n)))) {
      where = what;
    } else {
      st = out.write(pos, buf.data(), n);
    }
    pos += n;
  }
  EndTranslation();
  if (st == 0) st = FMFlush(out.spec());
  if (st != 0) {
    if (out.isOpen()) out.remove();
    return fail(where, st);
  }
  out.close();
  printf("translated %s -> %s: %s bytes\n", inv.args[0].c_str(), inv.args[1].c_str(),
         groupDigits(length).c_str());
  return kExitOk;
}

}  // namespace

const Command kTranslateCommand{
    "translate", "IN OUT", "translate a file's characters through the language module's table",
    "Every byte of IN goes through the 256-byte translation table of the\n"
    "language module (the shipped modules convert Mac OS Roman to\n"
    "Windows-1252) into OUT, which is made or emptied.\n",
    {}, 2, 2, runTranslate};

}  // namespace qelvm::tool
