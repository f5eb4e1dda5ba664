// A host that renames a file across volumes and is ended right before one
// of the library's platform calls, as a crash there would end it; the test
// that starts it (windows_test.cpp) then looks at what the names hold.
// The other volume is played (rel::Windows::MoveAcrossVolumes): names
// inside the directory OTHER are on it.
//
// Usage: crashhost FROM TO OTHER N [open]
//   FROM, TO  the rename's source and new name
//   OTHER     the directory that stands for the other volume
//   N         the library's fallible platform call to end the process
//             before (0: none; counted from the rename's start)
//   open      FROM is open for writing during the rename
// Exit code: rel::kEndedByHook when ended; else 0x10000 plus the rename's
// status word.  2 for a wrong use.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "qelvm32.h"
#include "reliability/faults.h"

int main(int argc, char **argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: crashhost FROM TO OTHER N [open]\n");
    return 2;
  }
  HMODULE library = GetModuleHandleA("QELVM32.dll");
  if (!library) return 2;
  rel::installHooks(library);
  rel::play(rel::Windows::MoveAcrossVolumes, rel::kUntilStopped, argv[3]);

  FileSpec from, to;
  FMWInitFS(&from, argv[1], 0);
  FMWInitFS(&to, argv[2], 0);
  if (argc > 5 && std::strcmp(argv[5], "open") == 0 && FMOpen(&from, FM_MODE_WRITE) != VME_OK) {
    return 2;
  }
  rel::arm(0);
  rel::endBefore(std::atol(argv[4]));
  const VMError status = FMRename(&from, &to);
  rel::disarm();
  FMClose(&from);
  return 0x10000 | status;
}
