// Settings: keys and values of the registry, through its ANSI calls, and
// the Windows initialization file (win.ini), where Win32s keeps what
// other platforms keep in the registry.
//
// A 32-bit host on 64-bit Windows (WOW64) sees HKEY_LOCAL_MACHINE\Software
// through the registry's redirection, at Software\Wow6432Node there;
// HKEY_CURRENT_USER\Software is shared by 32- and 64-bit programs.  The
// tests' Wine prefix is 32-bit and redirects nothing.
#pragma once

#include "qelvm32.h"

namespace qelvm::os {

enum class Root { kCurrentUser, kClassesRoot, kLocalMachine, kUsers };

// An open key (an HKEY); null is none.
using Key = void *;

// Types of values (checked in registry.cpp).
inline constexpr VMDWord kTypeString = 1;        // REG_SZ
inline constexpr VMDWord kTypeExpandString = 2;  // REG_EXPAND_SZ
inline constexpr VMDWord kTypeDword = 4;         // REG_DWORD

// Opens the key subkey of root, creating it (and the keys above it) where
// it is missing, for reading and writing; kept when the system restarts.
// False, *key null, when the registry refuses: write access to
// HKEY_LOCAL_MACHINE is refused to ordinary users, except that on Vista
// and later a 32-bit host whose manifest names no execution level has
// its writes under HKEY_LOCAL_MACHINE\Software moved to the user's
// VirtualStore instead, where only that user sees them.  The tests' Wine
// prefix refuses and moves nothing.
bool createKey(Root root, const char *subkey, Key *key);

// Opens the existing key subkey of root for reading only.  False, *key
// null, when it is missing or refused.
bool openKeyToRead(Root root, const char *subkey, Key *key);

void closeKey(Key key);

// What a query found.
enum class Lookup {
  kFound,    // the value is there; what was asked for is given
  kMissing,  // the key holds no value of that name
  kRefused,  // anything else, a value longer than the room given among it
};

// The value `name` of key ("" for the key's default value): its type
// through type, and its data through data, at most *size bytes, *size
// becoming the length stored.  type, data and size may each be null (data
// and size together), to ask only what is there.  A text value comes back
// as stored, without its terminator where it was written without one.
// When the data do not fit, the answer is kRefused and data is not to be
// used.
Lookup queryValue(Key key, const char *name, VMDWord *type, void *data, VMDWord *size);

// Writes the value `name` ("" for the default value) as text (with its
// terminator) or as a 32-bit number.  False when the registry refuses.
bool setString(Key key, const char *name, const char *text);
bool setDword(Key key, const char *name, VMDWord value);

// The entry `name` of section in the Windows initialization file into out
// (size bytes): the characters written without the terminator, 0 when the
// entry is missing or empty; a longer entry is cut to size - 1 characters.
// On Windows NT the file's sections may be mapped to the registry
// (IniFileMapping); the answer is the same.
VMDWord profileString(const char *section, const char *name, char *out, VMDWord size);

}  // namespace qelvm::os
