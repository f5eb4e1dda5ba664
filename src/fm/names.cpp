// The exports of names and paths: a native FileSpec from a path (its core
// in native_core.cpp), the full name as a memory block, the earlier record
// forms, and the path queries (the byte work is in util/path_core.cpp and
// names_core.cpp).  Each export's contract is in qelvm32.h.
//
//   1. Native FileSpecs from paths
//   2. The full name as a memory block
//   3. Earlier record forms
//   4. Path queries
#include <cstring>

#include "fm/names_core.h"
#include "fm/native_core.h"
#include "os/memory.h"
#include "os/text.h"
#include "qelvm32.h"
#include "util/path_core.h"

using namespace qelvm;
using namespace qelvm::fm;

// ---- 1. Native FileSpecs from paths -----------------------------------

/* ===== FMWInitFS (QELVM32.@25) ===== */
extern "C" void QELVMAPI FMWInitFS(FileSpec *spec, const char *path, VMDWord tag) {
  if (spec) fmWInitFS(spec, path, tag);
}

// ---- 2. The full name as a memory block -------------------------------------

/* ===== FMFullName (QELVM32.@28) ===== */
extern "C" VMError QELVMAPI FMFullName(FileSpec *spec, VMBool dirOnly, VMHandle *out) {
  if (out) *out = nullptr;
  if (!spec || !out) return VME_NOSPEC;
  // A name without its zero inside the field is taken as the whole field.
  std::size_t n = boundedLength(spec->name, sizeof spec->name);
  os::Block block = os::allocBlock(n + 1);
  if (!block) return VME_NOMEM;
  char *text = static_cast<char *>(os::lockBlock(block));
  if (!text) {
    os::freeBlock(block);
    return VME_NOLOCK;
  }
  *out = block;
  std::memcpy(text, spec->name, n);
  text[n] = 0;
  if (dirOnly) cutToDirectory(text, os::isLeadByte);
  os::unlockBlock(block);
  return VME_OK;
}

// ---- 3. Earlier record forms -----------------------------------------------

/* ===== FMNewToOld (QELVM32.@26) ===== */
extern "C" void QELVMAPI FMNewToOld(const FileSpec *spec, OldFileSpec *old) {
  if (spec && old) newToOld(*spec, *old);
}

/* ===== FileSpec5to6 (QELVM32.@150) ===== */
extern "C" void QELVMAPI FileSpec5to6(const FileSpec5 *old5, FileSpec *spec) {
  if (old5 && spec) fileSpec5to6(*old5, *spec);
}

// ---- 4. Path queries -------------------------------------------------------

/* ===== FMLocateName (QELVM32.@147) ===== */
extern "C" char *QELVMAPI FMLocateName(const char *path) {
  return const_cast<char *>(locateName(path));
}

/* ===== FMLocateExt (QELVM32.@148) ===== */
extern "C" char *QELVMAPI FMLocateExt(const char *path) {
  return const_cast<char *>(locateExt(path));
}

/* ===== FMFileHasExt (QELVM32.@151) ===== */
extern "C" VMBool QELVMAPI FMFileHasExt(const char *path, const char *ext) {
  const char *have = locateExt(path);
  if (!have || !ext) return 0;
  return os::compareIgnoringCase(ext, have) == 0 ? 1 : 0;  // as vstrcmpi compares
}

/* ===== FMExtractDirectory (QELVM32.@149) ===== */
extern "C" char *QELVMAPI FMExtractDirectory(const char *path, char *out) {
  return extractDirectory(path, out, os::isLeadByte);
}

/* ===== FMGetRootPathName (QELVM32.@154) ===== */
extern "C" void QELVMAPI FMGetRootPathName(const char *path, char *out, VMWord size) {
  rootPathName(path, out, size);
}
