// Path strings as plain bytes: the platform-free string helpers of the
// name and path services, shared by the file manager and the language
// modules.  Paths are 8-bit strings in the system's ANSI code page with
// the backslash as separator; a drive is a letter followed by a colon.
//
//   1. Rooms and bounded lengths
//   2. Taking paths apart (name, extension, directory, root)
#pragma once

#include <cstddef>

#include "qelvm32.h"

namespace qelvm {

// ---- 1. Rooms and bounded lengths ------------------------------------------

// Room of a native path with its zero: the platform's MAX_PATH, and the
// room of a FileSpec's name field, which holds such a path.
inline constexpr std::size_t kPathRoom = 260;
static_assert(kPathRoom == sizeof(FileSpec::name), "a FileSpec name holds a native path");

// Bytes before the first zero of s, looking at no more than `room` bytes
// (room when there is no zero among them).
std::size_t boundedLength(const char *s, std::size_t room);

// Whether the name field holds its zero, so that it can be handed to the
// platform as a string.
inline bool nameTerminated(const FileSpec &spec) {
  return boundedLength(spec.name, sizeof spec.name) < sizeof spec.name;
}

// Room of FMExtractDirectory's output: drive (2) + directory (255) + zero.
inline constexpr std::size_t kExtractRoom = 258;
inline constexpr std::size_t kDirectoryPartMax = 255;

// ---- 2. Taking paths apart ---------------------------------------------------

// Tells whether a byte opens a double-byte character of the code page the
// path is written in; null for a single-byte code page.
using LeadBytePredicate = bool (*)(unsigned char byte);

// Which characters end a directory: the backslash alone, or the slash too
// (the platform accepts both; each export's contract says which it counts).
enum class Separators { kBackslash, kBackslashOrSlash };

// The directory part of a path, the one rule of every service that takes
// one: its length up to and including the last separator, 0 when there is
// none.  Whole characters are stepped over, so that a trail byte equal to
// '\' or '/' is never taken for a separator.  A lead byte just before the
// zero counts as a character of its own.
std::size_t directoryLength(const char *path, LeadBytePredicate isLead, Separators separators);

// Where the file name begins: after the last backslash, else after a
// leading drive, else the path itself.  Byte-wise; null for a null path.
const char *locateName(const char *path);

// Just after the last dot of the file-name part; null when it has none (or
// the path is null).  A name ending in a dot gives an empty extension.
const char *locateExt(const char *path);

// Drive (if the path has one) and the directory part of the rest (slash or
// backslash), the directory part cut to 255 bytes without splitting a
// double-byte character.  Writes at most kExtractRoom bytes; out becomes ""
// for a null path.  Returns out.
char *extractDirectory(const char *path, char *out, LeadBytePredicate isLead);

// Root of a path: "X:\" for a local absolute path, "\\server\share\" for a
// network path whose root with its zero fits in `size`, else "".  Nothing
// is written when size < 4 or a pointer is null; never more than size
// bytes.
void rootPathName(const char *path, char *out, std::size_t size);

// Cuts a path back to its directory part (backslash only), which keeps its
// last backslash: every byte behind it becomes 0.  Without a backslash the
// path becomes "".
void cutToDirectory(char *path, LeadBytePredicate isLead);

// The same directory part copied into dir (room for the path and its
// zero): "" for a name without a backslash, which lies in the current
// directory.  Its length.
std::size_t directoryPart(const char *path, char *dir, LeadBytePredicate isLead);

}  // namespace qelvm
