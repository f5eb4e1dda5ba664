// Path strings and FileSpec records as plain bytes: the platform-free
// half of the name and path services.  Paths are 8-bit strings with the
// backslash as separator; a drive is a letter followed by a colon.
//
//   1. Bounded lengths
//   2. Taking paths apart (name, extension, directory, root)
//   3. Record conversions (the earlier FileSpec forms)
#pragma once

#include <stddef.h>

#include "qelvm32.h"

namespace qelvm::fm {

// ---- 1. Bounded lengths ---------------------------------------------------

// Bytes before the first zero of s, looking at no more than `room` bytes
// (room when there is no zero among them).
size_t boundedLength(const char *s, size_t room);

// Whether the name field holds its zero, so that it can be handed to the
// platform as a string.
inline bool nameTerminated(const FileSpec &spec) {
  return boundedLength(spec.name, sizeof spec.name) < sizeof spec.name;
}

// Room of FMExtractDirectory's output: drive (2) + directory (255) + zero.
inline constexpr size_t kExtractRoom = 258;
inline constexpr size_t kDirectoryPartMax = 255;

// ---- 2. Taking paths apart -------------------------------------------------

// Where the file name begins: after the last backslash, else after a
// leading drive, else the path itself.  Byte-wise; null for a null path.
const char *locateName(const char *path);

// Just after the last dot of the file-name part; null when it has none (or
// the path is null).  A name ending in a dot gives an empty extension.
const char *locateExt(const char *path);

// Tells whether a byte opens a double-byte character of the code page the
// path is written in.
using LeadBytePredicate = bool (*)(unsigned char byte);

// Drive (if the path has one) and directory part up to and including the
// last slash or backslash, the directory part cut to 255 bytes without
// splitting a double-byte character.  A trail byte never counts as a
// separator.  Writes at most kExtractRoom bytes; out becomes "" for a null
// path.  isLead may be null (single-byte code page).  Returns out.
char *extractDirectory(const char *path, char *out, LeadBytePredicate isLead);

// Root of a path: "X:\" for a local absolute path, "\\server\share\" for a
// network path whose root with its zero fits in `size`, else "".  Nothing
// is written when size < 4 or a pointer is null; never more than size
// bytes.
void rootPathName(const char *path, char *out, size_t size);

// Cuts a path back to its directory: zeros from the end up to the last
// backslash, which stays.  Without a backslash the path becomes "".
void cutToDirectory(char *path);

// ---- 3. Record conversions -------------------------------------------------

// The earlier record: flag bits 0-2, tag, and the name cut to 127
// characters with its zero.  Every byte of *old is written.
void newToOld(const FileSpec &spec, OldFileSpec &old);

// The version-5 record copied over a cleared FileSpec.
void fileSpec5to6(const FileSpec5 &old5, FileSpec &spec);

}  // namespace qelvm::fm
