// The start-up registry script, platform-free.
//
//   LineReader     bytes -> lines of at most 349 characters (CR LF or LF
//                  ends a line; longer lines are split)
//   string values  backslash runs, escaped quotes, the two directory macros
//   number values  signed decimal after "dword:"
//   sections       one key and its value lines
//   importRegScript  the first line (after a UTF-8 byte-order mark), then
//                    the key search
#include "frame/regscript_core.h"

#include <cstring>

namespace qelvm {

namespace {

// ---- LineReader ---------------------------------------------------------

class LineReader {
 public:
  explicit LineReader(RegScriptSource &source) : source_(source) {}

  // The next line, its end of line removed, zero-terminated in line.  A line
  // of more than kRegLineMax characters gives its first kRegLineMax here and
  // the rest as the following line(s).  A zero byte inside a line ends its
  // text for everything that reads it.  False at the end of the file.
  bool next(char (&line)[kRegLineBuffer]) {
    unsigned n = 0;
    int c = get();
    if (c < 0) return false;
    while (c >= 0 && c != '\n') {
      if (c == '\r' && peek() == '\n') {
        get();
        break;
      }
      line[n++] = static_cast<char>(c);
      if (n == kRegLineMax) {
        // A full line still owns the line end right after it.
        if (peek() == '\r' && peekSecond() == '\n') get();
        if (peek() == '\n') get();
        break;
      }
      c = get();
    }
    line[n] = 0;
    return true;
  }

 private:
  // The next byte, or -1 at the end.
  int get() {
    if (!fill(1)) return -1;
    return buffer_[pos_++];
  }
  int peek() { return fill(1) ? buffer_[pos_] : -1; }
  int peekSecond() { return fill(2) ? buffer_[pos_ + 1] : -1; }

  // Makes at least want unread bytes available if the file has them.
  bool fill(unsigned want) {
    if (len_ - pos_ >= want) return true;
    if (atEnd_) return false;
    std::memmove(buffer_, buffer_ + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
    while (len_ < want && !atEnd_) {
      const unsigned got = source_.read(buffer_ + len_, sizeof buffer_ - len_);
      if (got == 0 || got > sizeof buffer_ - len_) atEnd_ = true;
      else len_ += got;
    }
    return len_ - pos_ >= want;
  }

  RegScriptSource &source_;
  unsigned char buffer_[4096];
  unsigned pos_ = 0, len_ = 0;
  bool atEnd_ = false;
};

// ---- string values ------------------------------------------------------

constexpr unsigned kValueMax = 259;  // longest expanded text, in characters
// Expansion needs 260 bytes of the line buffer from the text's first
// character: a text starting further in stays unexpanded.
constexpr unsigned kExpandFrom = kRegLineBuffer - (kValueMax + 1);

// Removes, in place, every backslash that directly follows a backslash (any
// run becomes one), then every backslash that directly precedes a quote.
void unescape(char *text) {
  char *out = text;
  for (const char *in = text; *in; ++in)
    if (!(*in == '\\' && out > text && out[-1] == '\\')) *out++ = *in;
  *out = 0;
  out = text;
  for (const char *in = text; *in; ++in)
    if (!(*in == '\\' && in[1] == '"')) *out++ = *in;
  *out = 0;
}

bool startsWith(const char *text, const char *prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The text with a leading macro replaced by its directory, into out; false
// (out untouched) when the text starts with no macro or does not qualify.
bool expandMacro(const char *text, unsigned offset, const RegScriptDirs &dirs,
                 char (&out)[kValueMax + 1]) {
  static const char kHost[] = "KestraneDir", kWindows[] = "WindowsDir";
  const char *dir;
  const char *rest;
  if (startsWith(text, kHost)) {
    dir = dirs.hostDir;
    rest = text + sizeof kHost - 1;
  } else if (startsWith(text, kWindows)) {
    dir = dirs.windowsDir;
    rest = text + sizeof kWindows - 1;
  } else {
    return false;
  }
  if (!dir || offset > kExpandFrom) return false;
  const std::size_t dirLen = std::strlen(dir), restLen = std::strlen(rest);
  if (dirLen + restLen > kValueMax) return false;
  std::memcpy(out, dir, dirLen);
  std::memcpy(out + dirLen, rest, restLen + 1);
  return true;
}

// ---- number values ------------------------------------------------------

// Leading white space, an optional sign, decimal digits up to the first
// other character; no digits give 0.  Beyond 32 bits the value saturates.
VMLong parseDecimal(const char *p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (v <= 0x80000000LL) v = v * 10 + (*p - '0');
  if (negative) v = -v;
  if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
  if (v < -0x80000000LL) v = -0x80000000LL;
  return static_cast<VMLong>(v);
}

// ---- sections -----------------------------------------------------------

// One line of a section; false when it ends the section.
bool valueLine(char *line, RegScriptSink &sink, const RegScriptDirs &dirs) {
  const char *name;
  char *p;
  if (line[0] == '"') {
    char *close = std::strchr(line + 1, '"');
    if (!close) return false;
    *close = 0;
    name = line + 1;
    p = close + 1;
  } else if (line[0] == '@') {
    name = nullptr;
    p = line + 1;
  } else {
    return false;
  }
  if (*p++ != '=') return false;

  if (*p == '"') {
    char *text = p + 1;
    char *last = std::strrchr(text, '"');
    if (!last) return false;
    *last = 0;
    unescape(text);
    char expanded[kValueMax + 1];
    if (expandMacro(text, static_cast<unsigned>(text - line), dirs, expanded))
      sink.setString(name, expanded);  // macro values follow every load
    else if (!sink.valueExists(name)) sink.setString(name, text);
  } else if (std::strncmp(p, "dword:", 6) == 0) {
    if (!sink.valueExists(name)) sink.setDword(name, parseDecimal(p + 6));
  }
  // Any other value line is passed over; the section goes on.
  return true;
}

// The key of a "[ROOT\subkey]" line, or false to skip the line.
bool keyLine(char *line, RegRoot &root, const char *&subkey) {
  static const struct {
    const char *name;
    RegRoot root;
  } kRoots[] = {{"HKEY_CURRENT_USER", RegRoot::kCurrentUser},
                {"HKEY_CLASSES_ROOT", RegRoot::kClassesRoot},
                {"HKEY_LOCAL_MACHINE", RegRoot::kLocalMachine},
                {"HKEY_USERS", RegRoot::kUsers}};
  if (line[0] != '[') return false;
  char *close = std::strrchr(line, ']');
  if (!close) return false;
  *close = 0;
  char *slash = std::strchr(line + 1, '\\');
  if (!slash) return false;
  *slash = 0;
  for (const auto &r : kRoots) {
    if (std::strcmp(line + 1, r.name) == 0) {
      root = r.root;
      subkey = slash + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

// ---- importRegScript ----------------------------------------------------

void importRegScript(RegScriptSource &source, RegScriptSink &sink, const RegScriptDirs &dirs) {
  // Editors that save UTF-8 (Notepad among them) begin the file with the
  // byte-order mark EF BB BF; the first line is read after it.  The mark
  // counts only there, once.
  static const char kUtf8Mark[] = "\xEF\xBB\xBF";
  LineReader in(source);
  char line[kRegLineBuffer];
  if (!in.next(line)) return;
  const char *first = line;
  if (std::strncmp(first, kUtf8Mark, sizeof kUtf8Mark - 1) == 0) first += sizeof kUtf8Mark - 1;
  if (std::strcmp(first, "REGEDIT4") != 0) return;
  while (in.next(line)) {
    RegRoot root;
    const char *subkey;
    if (!keyLine(line, root, subkey) || !sink.createKey(root, subkey)) continue;
    // The line that ends the section is consumed with it: a key line right
    // after a value line is not taken as a key.
    while (in.next(line) && valueLine(line, sink, dirs)) {
    }
    sink.closeKey();
  }
}

}  // namespace qelvm
