#include "lang/translate_core.h"

#include <string.h>

namespace qelvm::lang {

void translateBytes(const unsigned char *table, const void *src, void *dst, size_t count) {
  const unsigned char *in = static_cast<const unsigned char *>(src);
  unsigned char *out = static_cast<unsigned char *>(dst);
  for (size_t i = 0; i < count; ++i) out[i] = table[in[i]];  // in place too: each byte once
}

bool nameByteAllowed(unsigned char byte) {
  static const char kExcluded[] = "\\\"/:|<>?*";
  return byte >= 32 && memchr(kExcluded, byte, sizeof kExcluded - 1) == nullptr;
}

size_t keepNameBytes(const char *src, size_t length, char *out, size_t room) {
  size_t kept = 0;
  for (size_t i = 0; i < length && kept < room; ++i) {
    if (nameByteAllowed(static_cast<unsigned char>(src[i]))) out[kept++] = src[i];
  }
  return kept;
}

size_t placeName(char *path, size_t pathRoom, size_t at, const char *name, size_t length) {
  size_t fits = pathRoom - 1 - at;  // room before the terminator
  if (length > fits) length = fits;
  memcpy(path + at, name, length);
  path[at + length] = '\0';
  return length;
}

}  // namespace qelvm::lang
