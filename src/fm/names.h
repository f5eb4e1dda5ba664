// Names and paths: the platform's full form of a path, for the file
// manager's other services.
#pragma once

#include "qelvm32.h"
#include "util/path_core.h"

namespace qelvm::fm {

// The full form of path, resolved against the current directory, into out
// (kPathRoom bytes).  False when the platform cannot form it or it does not
// fit; out is then not to be used.
bool fullPathOf(const char *path, char *out);

}  // namespace qelvm::fm
