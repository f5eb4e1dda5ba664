/* A host linked through the installed package: the header, the import
 * library and the DLL must agree (a stdcall call with arguments, a cdecl
 * variadic one, a value-returning one).  Exit 0 when they do. */
#include <stdio.h>
#include <string.h>

#include <qelvm32.h>

int main(void) {
  const char *path = "C:\\dir\\name.txt";
  VMDWord rev = VMRevision();
  char *name = FMLocateName(path);

  DBPrintf("%d %s", 1, "ignored");
  printf("consumer: revision 0x%08lX, name \"%s\"\n", (unsigned long)rev, name ? name : "(null)");
  return rev == QELVM_REVISION && name == path + 7 ? 0 : 1;
}
