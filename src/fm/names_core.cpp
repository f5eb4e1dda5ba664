// The earlier FileSpec record forms as plain bytes.
#include "fm/names_core.h"

#include <cstring>

#include "util/path_core.h"

namespace qelvm::fm {

namespace {
constexpr VMByte kOldFlagBits = FSF_DETACHED | FSF_WRITE | FSF_TEMP;
}  // namespace

void newToOld(const FileSpec &spec, OldFileSpec &old) {
  std::memset(&old, 0, sizeof old);
  old.flags = spec.flags & kOldFlagBits;
  old.tag = spec.tag;
  // The earlier record holds 127 characters; a longer name is cut there.
  std::size_t n = boundedLength(spec.name, sizeof old.path - 1);
  std::memcpy(old.path, spec.name, n);
}

void fileSpec5to6(const FileSpec5 &old5, FileSpec &spec) {
  std::memset(&spec, 0, sizeof spec);
  std::memcpy(&spec, &old5, sizeof old5);
}

}  // namespace qelvm::fm
