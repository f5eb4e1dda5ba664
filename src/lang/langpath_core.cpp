#include "lang/langpath_core.h"

#include <cstring>

#include "util/path_core.h"

namespace qelvm::lang {
namespace {

// Writes "\" and langChars bytes of lang at out + at, then the zero.  The
// callers' rules leave room for all of it: at and langChars never exceed
// the lengths those rules counted.
void append(char *out, std::size_t at, const char *lang, std::size_t langChars) {
  out[at] = '\\';
  std::memcpy(out + at + 1, lang, langChars);
  out[at + 1 + langChars] = '\0';
}

}  // namespace

bool appendProfileLanguage(char *out, std::size_t size, std::size_t dirChars, const char *lang,
                           std::size_t langChars) {
  if (dirChars == 0 || langChars == 0) return false;
  if (dirChars + 1 + 1 > size) return false;  // separator and zero
  if (dirChars + 1 + langChars >= size) return false;
  append(out, dirChars, lang, langChars);
  return true;
}

bool appendRegistryLanguage(char *out, std::size_t size, std::size_t dirStored, const char *lang,
                            std::size_t langStored) {
  if (dirStored == 0 || langStored == 0) return false;
  if (dirStored + 1 > size) return false;  // separator and zero
  if (dirStored + 1 + langStored >= size) return false;
  // The values end at their first zero, which lies within the stored
  // lengths (the edge checks the terminators).
  append(out, boundedLength(out, dirStored - 1), lang, boundedLength(lang, langStored - 1));
  return true;
}

}  // namespace qelvm::lang
