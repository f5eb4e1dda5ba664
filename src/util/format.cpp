// Formatted output exports over the core in format_core.h.
#include <cstdarg>

#include "qelvm32.h"
#include "util/format_core.h"

/* ===== lsprintf (QELVM32.@81) ===== */
// cdecl: the caller pushed the variable arguments as consecutive 4-byte
// stack slots, which are the argument block as they lie.  On i386 a va_list
// is the address of the first of them.
extern "C" VMLong QELVMAPIV lsprintf(char *buffer, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  const void *block = ap;
  const VMLong n = qelvm::formatText(buffer, format, block);
  va_end(ap);
  return n;
}

/* ===== lvsprintf (QELVM32.@82) ===== */
extern "C" VMLong QELVMAPI lvsprintf(char *buffer, const char *format, const void *args) {
  return qelvm::formatText(buffer, format, args);
}
