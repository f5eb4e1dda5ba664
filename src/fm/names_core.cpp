// The earlier FileSpec record forms as plain bytes.
#include "fm/names_core.h"

#include <string.h>

#include "util/path_core.h"

namespace qelvm::fm {

namespace {
constexpr VMByte kOldFlagBits = FSF_DETACHED | FSF_WRITE | FSF_TEMP;
}  // namespace

void newToOld(const FileSpec &spec, OldFileSpec &old) {
  memset(&old, 0, sizeof old);
  old.flags = spec.flags & kOldFlagBits;
  old.tag = spec.tag;
  // The earlier record holds 127 characters; a longer name is cut there.
  size_t n = boundedLength(spec.name, sizeof old.path - 1);
  memcpy(old.path, spec.name, n);
}

void fileSpec5to6(const FileSpec5 &old5, FileSpec &spec) {
  memset(&spec, 0, sizeof spec);
  memcpy(&spec, &old5, sizeof old5);
}

}  // namespace qelvm::fm
