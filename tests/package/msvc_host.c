/* A host built with the Microsoft toolchain's conventions (clang in MSVC
 * mode, lld-link, QELVM32.lib, no C runtime): its calls go through the
 * decorated stdcall symbols (__imp__FMLocateName@4) and must reach the
 * plain exports of the DLL with the stack intact.  The exit code is 0 when
 * every result is right, else the number of the first wrong one. */
#include <qelvm32.h>

int __stdcall hostMain(void *peb) {
  static const char path[] = "C:\\dir\\name.txt";
  char root[16];
  char dir[260];

  (void)peb;
  if (VMRevision() != QELVM_REVISION) return 1;
  if (FMLocateName(path) != path + 7) return 2;
  FMGetRootPathName(path, root, sizeof root);
  if (root[0] != 'C' || root[1] != ':' || root[2] != '\\' || root[3] != 0) return 3;
  if (FMExtractDirectory(path, dir) != dir) return 4;
  DBPrintf("%d %s", 1, "ignored"); /* cdecl: the caller pops */
  if (!FMFileHasExt(path, "TXT")) return 5;
  return 0;
}
