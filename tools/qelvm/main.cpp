// qelvm: the command-line host of QELVM32.dll.  Every command does its file
// work through the library (native specifications, the codec, copy,
// clipboard files, translation); see `qelvm --help`.
#include <stdio.h>

#include <new>

#include "cli.h"
#include "commands.h"

namespace qelvm::tool {

const std::vector<const Command *> &commands() {
  static const std::vector<const Command *> all = {
      &kInfoCommand,
      &kErrCommand,
      &kPackCommand,
      &kUnpackCommand,
      &kCopyCommand,
      &kMvCommand,
      &kRmCommand,
      &kSameCommand,
      &kStatCommand,
      &kClipCommand,
      &kTranslateCommand,
  };
  return all;
}

}  // namespace qelvm::tool

int main(int argc, char **argv) {
  try {
    return qelvm::tool::runTool(argc, argv);
  } catch (const std::bad_alloc &) {
    fputs("qelvm: out of memory\n", stderr);
    return qelvm::tool::kExitFailure;
  }
}
