// The exports of file times: thin edges over times_core.cpp.
#include "fm/times_core.h"

using namespace qelvm::fm;

/* ===== FMTime (QELVM32.@23) ===== */
// VME_OK (also for file systems without file times, *out 0), 2 for an
// empty name, the mapped error of the look-up, VME_NOSPEC for a null
// argument.  The time is the file's own (see factsOf): its handle's, or a
// short open's; the directory search only for wildcards, directories and
// files the short open is refused for.
extern "C" VMError QELVMAPI FMTime(FileSpec *spec, DosDateTime *out) {
  if (!out) return VME_NOSPEC;
  *out = 0;
  if (!spec) return VME_NOSPEC;
  return fmTime(spec, out);
}

/* ===== FMSysTime (QELVM32.@24) ===== */
extern "C" void QELVMAPI FMSysTime(DosDateTime *out) {
  if (out) fmSysTime(out);
}

/* ===== FormatDateTime (QELVM32.@153) ===== */
// Writes "<short date>, <time without seconds>" in the user's locale into
// out (size characters, terminator included).  Always VME_OK.  Nothing is
// ever written past out[size - 1]: with no room for the time the text is
// the date alone, with no room for the date (or a value that is no date)
// it is empty.
extern "C" VMError QELVMAPI FormatDateTime(const DosDateTime *value, char *out, VMLong size) {
  return formatDateTime(value, out, size);
}
