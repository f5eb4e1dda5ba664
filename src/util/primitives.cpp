// Exports of the string and memory primitives.
//
//   fills, copies, lengths   the C library or the core in primitives_core.h
//   comparisons              bytes (core) or the user's locale (os/text.h)
//   vstrncmpi                lowercased copies in global memory
#include <cstring>

#include "os/memory.h"
#include "os/text.h"
#include "qelvm32.h"
#include "util/primitives_core.h"

namespace {

// A locked movable copy of at most `room` bytes of s, zero-terminated.  The
// copy never needs more: vstrncmpi compares at most `room` characters, and
// the lowering maps each character on its own.
struct LowerCopy {
  qelvm::os::Block block = nullptr;
  char *text = nullptr;

  bool make(const char *s, VMWord room) {
    const char *end = static_cast<const char *>(std::memchr(s, 0, room));
    const std::size_t length = end ? static_cast<std::size_t>(end - s) : room;
    block = qelvm::os::allocBlock(static_cast<VMDWord>(length + 1));
    if (!block) return false;
    text = static_cast<char *>(qelvm::os::lockBlock(block));
    if (!text) return false;
    std::memcpy(text, s, length);
    text[length] = 0;
    qelvm::os::lowerInPlace(text);
    return true;
  }
  ~LowerCopy() {
    if (text) qelvm::os::unlockBlock(block);
    if (block) qelvm::os::freeBlock(block);
  }
};

}  // namespace

extern "C" {

/* ===== vmemset (QELVM32.@125) ===== */
void *QELVMAPI vmemset(void *dest, VMLong value, VMDWord count) {
  return std::memset(dest, static_cast<unsigned char>(value), count);
}

/* ===== vmemcpy (QELVM32.@126) ===== */
// memmove, since the ranges may overlap.
void *QELVMAPI vmemcpy(void *dest, const void *src, VMDWord count) {
  return std::memmove(dest, src, count);
}

/* ===== vmemcmp (QELVM32.@127) ===== */
VMLong QELVMAPI vmemcmp(const void *a, const void *b, VMDWord count) {
  return qelvm::compareBytes(a, b, count);
}

/* ===== vwordset (QELVM32.@128) ===== */
void *QELVMAPI vwordset(void *dest, VMWord value, VMDWord count) {
  qelvm::fillWords(dest, value, count);
  return dest;
}

/* ===== vstrcmp (QELVM32.@129) ===== */
VMLong QELVMAPI vstrcmp(const char *a, const char *b) { return qelvm::os::compareInLocale(a, b); }

/* ===== vstrcmpi (QELVM32.@130) ===== */
// Linguistic (os/text.h): the file manager tells file names apart
// character by character instead (FMSameFile).
VMLong QELVMAPI vstrcmpi(const char *a, const char *b) {
  return qelvm::os::compareIgnoringCase(a, b);
}

/* ===== vstrncmp (QELVM32.@131) ===== */
VMShort QELVMAPI vstrncmp(const char *a, const char *b, VMWord count) {
  return qelvm::compareStringsN(a, b, count);
}

/* ===== vstrncmpi (QELVM32.@132) ===== */
// The copies hold at most count bytes each, so strings of any length fit.
VMShort QELVMAPI vstrncmpi(const char *a, const char *b, VMWord count) {
  LowerCopy x, y;
  if (!x.make(a, count) || !y.make(b, count)) return -1;
  return qelvm::compareStringsN(x.text, y.text, count);
}

/* ===== vstrlen (QELVM32.@133) ===== */
VMDWord QELVMAPI vstrlen(const char *s) { return static_cast<VMDWord>(std::strlen(s)); }

/* ===== vstrcpy (QELVM32.@134) ===== */
char *QELVMAPI vstrcpy(char *dest, const char *src) { return std::strcpy(dest, src); }

/* ===== vstrncpy (QELVM32.@135) ===== */
char *QELVMAPI vstrncpy(char *dest, const char *src, VMWord count) {
  return std::strncpy(dest, src, count);
}

/* ===== vstrcat (QELVM32.@136) ===== */
char *QELVMAPI vstrcat(char *dest, const char *src) { return std::strcat(dest, src); }

}  // extern "C"
