/*
 * Collects digits into an unsigned accumulator and applies the sign once at the end.
 */
#include "lang/shortint_core.h"

namespace qelvm::lang {

VMShort scanShortInt(const char *text, std::size_t length) {
  VMWord acc = 0;  // wraps at 16 bits by design: "99999" gives -31073
  bool negative = false;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '-') {
      negative = true;
    } else if (c >= '0' && c <= '9') {
      acc = static_cast<VMWord>(acc * 10u + (c - '0'));
    }
  }
  // "5-3" gathers 53, negates to 65483 and returns as -53.
  if (negative) acc = static_cast<VMWord>(0u - acc);
  return static_cast<VMShort>(acc);
}

}  // namespace qelvm::lang
