// qelvm clip get|put [FORMAT] FILE: the clipboard's data of one format as
// a file, through the library's clipboard-file system.
//
// Divisions: 1. formats  2. the clipboard file system and its owner window
// 3. get  4. put  5. the command.
#include <cstdio>
#include <cstring>

#include <vector>

#include <windows.h>

#include "cancel.h"
#include "cli.h"
#include "commands.h"
#include "libfile.h"

namespace qelvm::tool {

namespace {

// --- 1. Formats ------------------------------------------------------------------
// Formats whose clipboard data is a memory block; the others (bitmaps,
// palettes, metafiles) are GDI handles that a file cannot hold.
struct NamedFormat {
  const char *name;
  UINT format;
};
const NamedFormat kFormats[] = {
    {"text", CF_TEXT},
    {"oemtext", CF_OEMTEXT},
    {"unicodetext", CF_UNICODETEXT},
    {"dib", CF_DIB},
    {"dibv5", 17},
    {"locale", CF_LOCALE},
    {"riff", CF_RIFF},
    {"wave", CF_WAVE},
    {"sylk", CF_SYLK},
    {"dif", CF_DIF},
    {"tiff", CF_TIFF},
    {"hdrop", CF_HDROP},
    // Known so that they are refused rather than registered as new names.
    {"bitmap", CF_BITMAP},
    {"metafilepict", CF_METAFILEPICT},
    {"palette", CF_PALETTE},
    {"enhmetafile", CF_ENHMETAFILE},
};

// Bytes of the terminator that a text format's data ends with; 0 for
// formats that are not text.
unsigned terminatorBytes(UINT f) {
  if (f == CF_TEXT || f == CF_OEMTEXT) return 1;
  if (f == CF_UNICODETEXT) return 2;
  return 0;
}

// Whether a number names a clipboard format: a standard one, a private
// one of a program (0x200..0x2FF, 0x300..0x3FF for GDI objects), or one
// registered by name (0xC000..0xFFFF, known only once registered).
bool isKnownFormat(std::uint32_t f) {
  if ((f >= CF_TEXT && f <= 17) || (f >= CF_OWNERDISPLAY && f <= CF_DSPMETAFILEPICT) ||
      f == CF_DSPENHMETAFILE)
    return true;
  if (f >= CF_PRIVATEFIRST && f <= CF_GDIOBJLAST) return true;
  char name[256];
  return f >= 0xC000 && f <= 0xFFFF && GetClipboardFormatNameA(f, name, sizeof name) > 0;
}

// Formats whose data no memory block holds.
bool isHandleFormat(UINT f) {
  return f == CF_BITMAP || f == CF_METAFILEPICT || f == CF_PALETTE || f == CF_ENHMETAFILE ||
         f == CF_DSPBITMAP || f == CF_DSPMETAFILEPICT || f == CF_DSPENHMETAFILE ||
         f == CF_OWNERDISPLAY || (f >= CF_GDIOBJFIRST && f <= CF_GDIOBJLAST);
}

bool isDigits(const std::string &text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A number, a standard name or a name to register; false for a format this
// command cannot carry (`why` says which).  Anything that reads as a
// number (decimal, or 0x and hexadecimal digits) is a number and is never
// registered as a name.
bool parseFormat(const std::string &text, UINT *out, std::string *why) {
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (isDigits(text) || hex) {
    std::uint32_t n;
    if (!parseNumber(text, 0xFFFF, &n) || n == 0) {
      *why = "clipboard format numbers are 1 to 65535: " + text;
      return false;
    }
    if (!isKnownFormat(n)) {
      *why = "no clipboard format has the number " + text;
      return false;
    }
    *out = n;
  } else {
    *out = 0;
    for (const NamedFormat &f : kFormats)
      if (lstrcmpiA(text.c_str(), f.name) == 0) *out = f.format;
    if (*out == 0) *out = RegisterClipboardFormatA(text.c_str());
    if (*out == 0) {
      *why = "cannot register the clipboard format '" + text + "'";
      return false;
    }
  }
  if (isHandleFormat(*out)) {
    *why = "clipboard format " + text + " is not data a file can hold";
    return false;
  }
  return true;
}

std::string formatName(UINT f) {
  for (const NamedFormat &n : kFormats)
    if (n.format == f) return std::string(n.name) + " (" + std::to_string(f) + ")";
  char name[256];
  if (GetClipboardFormatNameA(f, name, sizeof name) > 0)
    return std::string("\"") + name + "\" (" + std::to_string(f) + ")";
  return std::to_string(f);
}

// --- 2. The clipboard file system and its owner window ------------------------------

class ClipboardFiles {
 public:
  ClipboardFiles() { status_ = CFInstallSFM(&id_); }
  ClipboardFiles(const ClipboardFiles &) = delete;
  ClipboardFiles &operator=(const ClipboardFiles &) = delete;
  ~ClipboardFiles() {
    if (status_ == VME_OK) CFUninstallSFM();
  }
  VMError status() const { return status_; }
  VMShort id() const { return id_; }

 private:
  VMError status_;
  VMShort id_ = -1;
};

// A message-only window that owns what the tool puts on the clipboard:
// data handed over by an owner stays there when the owner goes.
class OwnerWindow {
 public:
  OwnerWindow()
      : hwnd_(CreateWindowExA(0, "STATIC", "qelvm", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleA(nullptr), nullptr)) {}
  OwnerWindow(const OwnerWindow &) = delete;
  OwnerWindow &operator=(const OwnerWindow &) = delete;
  ~OwnerWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_;
};

// --- 3. get -----------------------------------------------------------------------
// The data go through a temporary file beside FILE (see OutputFile), made
// first; Ctrl+C is heard between the pieces read and written.

int clipGet(UINT format, const std::string &path) {
  const std::string what = "clip get " + formatName(format);
  CancelScope cancel;
  OutputFile out;
  if (!out.init("clip get", path) || out.begin() != kExitOk) return kExitFailure;
  ClipboardFiles cf;
  if (cf.status()) return fail(what, cf.status());
  FileSpec clip;
  std::memset(&clip, 0xa5, sizeof clip);
  if (VMError st = FMCreateSpec(&clip, cf.id(), 0, "clipboard", VMDWord{format}, VMDWord{0}))
    return fail(what, st);
  // VME_OPEN: the clipboard holds no data of the format, or another
  // program has it open.
  if (VMError st = FMOpen(&clip, FM_MODE_READ)) {
    if (st == VME_OPEN && !IsClipboardFormatAvailable(format))
      return fail(what, "the clipboard holds no data of this format", st);
    return fail(what,
                st == VME_OPEN ? "the clipboard cannot be opened (busy?)"
                               : "the clipboard's data cannot be read",
                st);
  }
  std::vector<unsigned char> data(FMGetEOF(&clip));
  VMError st = VME_OK;
  for (std::uint32_t pos = 0; st == VME_OK && pos < data.size() && !cancelRequested();) {
    std::uint32_t n = std::min(static_cast<std::uint32_t>(data.size()) - pos, kPieceBytes);
    st = FMRead(&clip, pos, static_cast<VMWord>(n), data.data() + pos);
    pos += n;
  }
  FMClose(&clip);
  if (st) return fail(what, st);
  if (cancelRequested()) return reportCancelled(what, out.untouched());

  // Text ends at its terminator; the block may be longer than the text.
  if (unsigned t = terminatorBytes(format)) {
    std::size_t end = 0;
    while (end + t <= data.size() && !(data[end] == 0 && (t == 1 || data[end + 1] == 0))) end += t;
    data.resize(std::min(end, data.size()));
  }
  for (std::uint32_t pos = 0; pos < data.size();) {
    if (cancelRequested()) return reportCancelled(what, out.untouched());
    std::uint32_t n = std::min(static_cast<std::uint32_t>(data.size()) - pos, kPieceBytes);
    if ((st = out.temp().write(pos, data.data() + pos, n))) return fail("clip get " + path, st);
    pos += n;
  }
  if (cancelRequested()) return reportCancelled(what, out.untouched());
  if (int rc = out.commit()) return rc;
  std::printf("clipboard %s: %s bytes -> %s\n", formatName(format).c_str(),
              groupDigits(data.size()).c_str(), path.c_str());
  return kExitOk;
}

// --- 4. put -----------------------------------------------------------------------
// Ctrl+C is heard until the clipboard is emptied, which leaves it as it
// was; from then on the put (copies in memory) runs to its end, so that the
// clipboard never ends up empty or with part of the data.

int clipPut(UINT format, const std::string &path) {
  const std::string what = "clip put " + formatName(format);
  CancelScope cancel;
  LibFile in;
  if (int rc = openInput("clip put", path, in)) return rc;
  std::vector<unsigned char> data(in.length());
  if (VMError st = in.read(0, data.data(), static_cast<std::uint32_t>(data.size())))
    return fail("clip put " + path, st);
  in.close();
  std::size_t fileBytes = data.size();
  if (unsigned t = terminatorBytes(format)) data.insert(data.end(), t, 0);

  OwnerWindow owner;
  if (!owner.hwnd()) return failText(what, "no window to own the clipboard data");
  // The library adds a format to what is there; the tool replaces it all.
  if (!OpenClipboard(owner.hwnd())) return failText(what, "the clipboard is busy");
  if (cancelRequested()) {
    CloseClipboard();
    return reportCancelled(what, "the clipboard unchanged");
  }
  EmptyClipboard();
  CloseClipboard();

  ClipboardFiles cf;
  if (cf.status()) return fail(what, cf.status());
  FileSpec clip;
  std::memset(&clip, 0xa5, sizeof clip);
  VMDWord window = static_cast<VMDWord>(reinterpret_cast<std::uintptr_t>(owner.hwnd()));
  if (VMError st = FMCreateSpec(&clip, cf.id(), 0, "clipboard", VMDWord{format}, window))
    return fail(what, st);
  if (VMError st = FMOpenCreate(&clip)) return fail(what, st);
  // The whole length first: a memory file grows its block to each write's
  // end, which for many pieces would copy the block again and again.
  VMError st = FMSetEOF(&clip, static_cast<VMDWord>(data.size()));
  if (st == VME_OK)
    st = writePieces(&clip, 0, data.data(), static_cast<std::uint32_t>(data.size()));
  if (st) {
    FMDelete(&clip);  // closes without handing anything to the clipboard
    return fail(what, st);
  }
  FMClose(&clip);  // hands the block to the clipboard; reports nothing
  if (!IsClipboardFormatAvailable(format))
    return failText(what, "the clipboard did not take the data");
  std::printf("%s: %s bytes -> clipboard %s\n", path.c_str(), groupDigits(fileBytes).c_str(),
              formatName(format).c_str());
  return kExitOk;
}

// --- 5. The command ----------------------------------------------------------------

int runClip(Invocation &inv) {
  const std::string &verb = inv.args[0];
  if (verb != "get" && verb != "put") return usage(inv, "the first argument is get or put");
  if (inv.args.size() < 2) return usage(inv, "FILE is missing");
  UINT format = CF_TEXT;
  std::string why;
  if (inv.args.size() == 3 && !parseFormat(inv.args[1], &format, &why)) return usage(inv, why);
  const std::string &path = inv.args.back();
  return verb == "get" ? clipGet(format, path) : clipPut(format, path);
}

}  // namespace

const Command kClipCommand{
    "clip",
    "get|put [FORMAT] FILE",
    "clipboard data of one format to or from a file",
    "get writes the clipboard's data of FORMAT into FILE; put replaces the\n"
    "clipboard's contents with FILE's bytes in FORMAT.  FORMAT is a number, a\n"
    "standard name (text, oemtext, unicodetext, dib, dibv5, locale, riff,\n"
    "wave, sylk, dif, tiff, hdrop) or a name to register; default text.  A\n"
    "number must name a format that exists (a standard or private one, or one\n"
    "registered by name).  Text formats are written without their terminator\n"
    "and put with one.  get writes FILE through a temporary beside it: after a\n"
    "failure or Ctrl+C no temporary is left and an existing FILE is unchanged.\n"
    "put replaces the clipboard's contents whole, or (after a failure or\n"
    "Ctrl+C) leaves them as they were.\n",
    {},
    2,
    3,
    runClip,
    "no temporary and an existing FILE unchanged (get), or the clipboard as it was (put)"};

}  // namespace qelvm::tool
