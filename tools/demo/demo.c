/* qelvm-demo: a minimal host of QELVM32.dll. */
#include <stdio.h>

#include "qelvm32.h"

/* Kinds other than 2 and 3, unknown ones included, share the last text. */
static const char *platformName(VMDWord kind) {
  switch (kind) {
    case 2: return "Win32s";
    case 3: return "Windows NT";
    default: return "Windows 95 family";
  }
}

int main(void) {
  VMDWord rev = VMRevision();
  VMDWord kind = VMGetSystemVersion();
  /* The revision packs 8, 8 and 16 bits: 0x01020003 prints as 1.2.3. */
  printf("QELVM32 revision 0x%08lX (%u.%u.%u)\n", (unsigned long)rev,
         (unsigned)(rev >> 24), (unsigned)((rev >> 16) & 0xFF), (unsigned)(rev & 0xFFFF));
  printf("platform kind %lu: %s\n", (unsigned long)kind, platformName(kind));
  return 0;
}
