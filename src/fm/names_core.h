// The earlier FileSpec record forms as plain bytes: the platform-free half
// of FMNewToOld and FileSpec5to6 (names.cpp).
#pragma once

#include "qelvm32.h"

namespace qelvm::fm {

// The earlier record: flag bits 0-2, tag, and the name cut to 127
// characters with its zero.  Every byte of *old is written.
void newToOld(const FileSpec &spec, OldFileSpec &old);

// The version-5 record copied over a cleared FileSpec.
void fileSpec5to6(const FileSpec5 &old5, FileSpec &spec);

}  // namespace qelvm::fm
