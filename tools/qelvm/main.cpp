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
#if QELVM_TOOL_PACK
      &kPackCommand,
      &kUnpackCommand,
#endif
#if QELVM_TOOL_COPY
      &kCopyCommand,
#endif
#if QELVM_TOOL_FILES
      &kMvCommand,
      &kRmCommand,
      &kSameCommand,
      &kStatCommand,
#endif
#if QELVM_TOOL_CLIP
      &kClipCommand,
#endif
#if QELVM_TOOL_TRANSLATE
      &kTranslateCommand,
#endif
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
