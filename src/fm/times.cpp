// The exports of file times: thin edges over times_core.cpp (each export's
// contract is in qelvm32.h).
#include "fm/times_core.h"

using namespace qelvm::fm;

/* ===== FMTime (QELVM32.@23) ===== */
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
extern "C" VMError QELVMAPI FormatDateTime(const DosDateTime *value, char *out, VMLong size) {
  return formatDateTime(value, out, size);
}
