/* A host program for the start-up tests, linked with QELVM32.dll through
 * its import library.  Loading it runs the attach steps; it prints what a
 * host sees afterwards: "revision <hex> platform <kind>". */
#include <stdio.h>

#include "qelvm32.h"

int main(void) {
  printf("revision %08x platform %u\n", (unsigned)VMRevision(), (unsigned)VMGetSystemVersion());
  return 0;
}
