// The start-up registry script, platform-free: a text file in the registry
// export layout ("REGEDIT4" on its first line, then [ROOT\subkey] sections
// of "name"="text", "name"=dword:decimal and @= lines).  The parser reads
// bytes from a RegScriptSource and turns them into requests to a
// RegScriptSink; the Windows edge (regscript.cpp) answers them with the
// registry.  Nothing in the script can make it read or write outside its
// fixed buffers, whatever the bytes.
#pragma once

#include "qelvm32.h"

namespace qelvm {

// The four root keys a section may name, compared exactly.
enum class RegRoot { kCurrentUser, kClassesRoot, kLocalMachine, kUsers };

// Bytes of the script file.
class RegScriptSource {
 public:
  // Up to size bytes into buffer; 0 at the end of the file or on failure.
  virtual unsigned read(void *buffer, unsigned size) = 0;

 protected:
  ~RegScriptSource() = default;
};

// Where the requests of the script go.  A value name of null is the key's
// default value ("@").
class RegScriptSink {
 public:
  // Create (or open) subkey under root and make it the current key; false
  // skips the section.
  virtual bool createKey(RegRoot root, const char *subkey) = 0;
  // The section has ended: close the current key.
  virtual void closeKey() = 0;
  // Whether the current key holds the value already.  The default value
  // counts as missing while it holds empty text.
  virtual bool valueExists(const char *name) = 0;
  // Store zero-terminated text (string type) or a 32-bit number.  Failures
  // are the sink's to swallow.
  virtual void setString(const char *name, const char *text) = 0;
  virtual void setDword(const char *name, VMLong value) = 0;

 protected:
  ~RegScriptSink() = default;
};

// The directories the two macros stand for, without a trailing backslash;
// null when unknown (the macro then stays as written).
struct RegScriptDirs {
  const char *hostDir;     // "KestraneDir": where the host's executable lies
  const char *windowsDir;  // "WindowsDir": the Windows directory
};

// Line buffer of the reader: a line holds at most kRegLineMax characters,
// a longer one continues as the next line.
constexpr unsigned kRegLineBuffer = 350;
constexpr unsigned kRegLineMax = kRegLineBuffer - 1;

// Reads the whole script and sends its requests.  Silent: a wrong first
// line ends the import; bad lines are skipped as the layout says.  A UTF-8
// byte-order mark at the start of the file is passed over; the bytes after
// it are read as they stand (no conversion to the ANSI code page).
void importRegScript(RegScriptSource &source, RegScriptSink &sink, const RegScriptDirs &dirs);

}  // namespace qelvm
