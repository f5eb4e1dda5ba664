// qelvm: the command-line host of QELVM32.dll.  Every command does its file
// work through the library (native FileSpecs, the codec, copy,
// clipboard files, translation); see `qelvm --help`.
#include <cstdio>
#include <cstdlib>

#include <new>

#include <windows.h>

#include "cli.h"
#include "commands.h"

namespace qelvm::tool {

const std::vector<const Command *> &commands() {
  static const std::vector<const Command *> all = {
      &kInfoCommand, &kErrCommand,  &kPackCommand, &kUnpackCommand, &kCopyCommand,      &kMvCommand,
      &kRmCommand,   &kSameCommand, &kStatCommand, &kClipCommand,   &kTranslateCommand,
  };
  return all;
}

}  // namespace qelvm::tool

namespace {

// Everything the tool prints (status texts from the language modules, file
// names) is text in the ANSI code page, while a console shows bytes in its
// own output code page (the OEM one by default): a German status text would
// come out with the wrong letters.  While the tool runs, a console's output
// code page is the ANSI one; the console's own is put back at exit.  Output
// to a file or a pipe stays ANSI bytes, untouched.
UINT g_savedConsoleCodePage = 0;

void restoreConsoleCodePage() { SetConsoleOutputCP(g_savedConsoleCodePage); }

void useAnsiOnConsole() {
  DWORD mode;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) &&
      !GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode))
    return;
  g_savedConsoleCodePage = GetConsoleOutputCP();
  if (g_savedConsoleCodePage == 0 || g_savedConsoleCodePage == GetACP()) return;
  if (SetConsoleOutputCP(GetACP())) std::atexit(restoreConsoleCodePage);
}

}  // namespace

int main() {
  useAnsiOnConsole();
  try {
    return qelvm::tool::runTool(qelvm::tool::commandLineArguments());
  } catch (const std::bad_alloc &) {
    std::fputs("qelvm: out of memory\n", stderr);
    return qelvm::tool::kExitFailure;
  }
}
