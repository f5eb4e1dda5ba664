// Paths the platform forms: the full form of a path, the host's executable
// and the Windows directory.
//
// Output paths are the platform's 8-bit paths in the ANSI code page,
// terminated, in kPathRoom bytes (util/path_core.h) unless a room is
// given.  A function that gives one returns false when the platform gives
// none or it does not fit; the output is then not to be used.
#pragma once

#include <cstddef>

namespace qelvm::os {

// The full form of path, resolved against the current directory, into out.
bool fullPath(const char *path, char *out);

// The path of the host's executable (the module that started the process,
// not this library) into out (room bytes).  A path that does not fit comes
// back cut to the room: on XP without its terminator, later with one and
// ERROR_INSUFFICIENT_BUFFER; so only a path shorter than the room counts.
bool executablePath(char *out, std::size_t room);

// The Windows directory into out.  On a terminal server
// a host not marked as aware of it gets the user's own Windows directory;
// under Wine it is the prefix's C:\windows.
bool windowsDirectory(char *out);

}  // namespace qelvm::os
