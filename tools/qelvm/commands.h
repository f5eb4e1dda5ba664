// The commands of `qelvm`, one definition each in its command file.
#pragma once

#include "cli.h"

namespace qelvm::tool {

extern const Command kInfoCommand;
extern const Command kErrCommand;
extern const Command kPackCommand;
extern const Command kUnpackCommand;
extern const Command kCopyCommand;
extern const Command kMvCommand;
extern const Command kRmCommand;
extern const Command kSameCommand;
extern const Command kStatCommand;
extern const Command kClipCommand;
extern const Command kTranslateCommand;

}  // namespace qelvm::tool
