/* A host linked through the installed package: the header, the import
 * library and the DLL must agree (a stdcall call with arguments, a cdecl
 * variadic one, a value-returning one), and the language modules must lie
 * in lang\<language> beside the executable, where the package's deploy
 * function put them.  Prints a status text in each language given (by
 * default en); exit 0 when all of it holds. */
#include <stdio.h>
#include <string.h>

#include <windows.h>

#include <qelvm32.h>

int main(int argc, char **argv) {
  const char *path = "C:\\dir\\name.txt";
  VMDWord rev = VMRevision();
  char *name = FMLocateName(path);
  int i, ok = rev == QELVM_REVISION && name == path + 7;

  DBPrintf("%d %s", 1, "ignored");
  printf("consumer: revision 0x%08lX, name \"%s\"\n", (unsigned long)rev, name ? name : "(null)");
  for (i = 1; i < argc || i == 1; ++i) {
    const char *language = i < argc ? argv[i] : "en";
    char dir[MAX_PATH], text[128] = "";
    DWORD n = GetModuleFileNameA(NULL, dir, sizeof dir);
    char *slash = n > 0 && n < sizeof dir ? strrchr(dir, '\\') : NULL;
    VMError status;
    if (!slash || strlen(language) + 6 > sizeof dir - (size_t)(slash + 1 - dir)) return 1;
    sprintf(slash + 1, "lang\\%s", language);
    status = VMSetDLLLanguage(dir);
    if (status != VME_OK || !VMErrorStr(2, text, sizeof text)) ok = 0;
    printf("consumer: %s: %u, \"%s\"\n", language, (unsigned)status, text);
  }
  return ok ? 0 : 1;
}
