// The digit scan of vrGetShortInt: a small signed number read from text.
// Platform-free core.
#pragma once

#include <cstddef>

#include "qelvm32.h"

namespace qelvm::lang {

// Scans length bytes of text left to right: every '-' anywhere makes the
// result negative (once), every decimal digit d makes the 16-bit
// accumulator acc * 10 + d (wrapping), every other byte is skipped.
// Returns sign * accumulator as a signed 16-bit number (0 without digits).
VMShort scanShortInt(const char *text, std::size_t length);

}  // namespace qelvm::lang
