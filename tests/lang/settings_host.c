/* A host program for the settings tests, run in a process of its own (so
 * that Wine can give it another platform version than the test).  For
 * every triple of arguments "directory-value language-value size" it calls
 * VMBuildLangPath and prints one line "platform status [out]". */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qelvm32.h"

int main(int argc, char **argv) {
  int i;
  for (i = 1; i + 2 < argc; i += 3) {
    char out[1024];
    VMWord size = (VMWord)atoi(argv[i + 2]);
    VMError status;
    memset(out, 0xa5, sizeof out);
    status = VMBuildLangPath(argv[i], argv[i + 1], out, size);
    if (out[size] != (char)0xa5) return 2; /* wrote past size */
    printf("%u %u [%s]\n", (unsigned)VMGetSystemVersion(), (unsigned)status, out);
  }
  return 0;
}
