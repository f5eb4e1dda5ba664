// Character translation on plain bytes: the table lookup and the making of
// a file name from translated bytes.  Platform-free core.
#pragma once

#include <cstddef>

namespace qelvm::lang {

// A translation table: entry i is the output byte for input byte i.
inline constexpr std::size_t kTableSize = 256;

// Longest translated file name, in characters.
inline constexpr std::size_t kTransNameMax = 31;

// dst[i] = table[src[i]] for each of count bytes, first to last; src and
// dst may be the same buffer.
void translateBytes(const unsigned char *table, const void *src, void *dst, std::size_t count);

// Whether a translated file name may hold the byte: not below 32 and none
// of \ " / : | < > ? *.  Bytes of 128 and above may stay.
bool nameByteAllowed(unsigned char byte);

// Copies the allowed bytes of src (length bytes) in order into out, at most
// room of them; returns how many were written (no terminator).
std::size_t keepNameBytes(const char *src, std::size_t length, char *out, std::size_t room);

// Writes name (length bytes) into path at offset at, cut to what fits
// before the terminator in pathRoom bytes, and terminates it.  at must be
// below pathRoom.  Returns the characters of name written.
std::size_t placeName(char *path, std::size_t pathRoom, std::size_t at, const char *name,
                      std::size_t length);

}  // namespace qelvm::lang
