// qelvm clip get|put [FORMAT] FILE: the clipboard's data of one format as
// a file, through the library's clipboard-file system.
//
// Divisions: 1. formats  2. the clipboard file system and its owner window
// 3. get  4. put  5. the command.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <vector>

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
    {"text", CF_TEXT},   {"oemtext", CF_OEMTEXT}, {"unicodetext", CF_UNICODETEXT},
    {"dib", CF_DIB},     {"dibv5", 17},           {"locale", CF_LOCALE},
    {"riff", CF_RIFF},   {"wave", CF_WAVE},       {"sylk", CF_SYLK},
    {"dif", CF_DIF},     {"tiff", CF_TIFF},       {"hdrop", CF_HDROP},
    // Known so that they are refused rather than registered as new names.
    {"bitmap", CF_BITMAP}, {"metafilepict", CF_METAFILEPICT}, {"palette", CF_PALETTE},
    {"enhmetafile", CF_ENHMETAFILE},
};

bool isHandleFormat(UINT f) {
  return f == CF_BITMAP || f == CF_METAFILEPICT || f == CF_PALETTE || f == CF_ENHMETAFILE ||
         f == CF_DSPBITMAP || f == CF_DSPMETAFILEPICT || f == CF_DSPENHMETAFILE;
}

// Bytes of the terminator that a text format's data ends with; 0 for
// formats that are not text.
unsigned terminatorBytes(UINT f) {
  if (f == CF_TEXT || f == CF_OEMTEXT) return 1;
  if (f == CF_UNICODETEXT) return 2;
  return 0;
}

// A number, a standard name or a name to register; false for a format this
// command cannot carry (`why` says which).
bool parseFormat(const std::string &text, UINT *out, std::string *why) {
  uint32_t n;
  if (parseNumber(text, 0xFFFF, &n)) {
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
  if (*out == 0 || isHandleFormat(*out)) {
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
    if (status_ == 0) CFUninstallSFM();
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

int clipGet(UINT format, const std::string &path) {
  const std::string what = "clip get " + formatName(format);
  ClipboardFiles cf;
  if (cf.status()) return fail(what, cf.status());
  FileSpec clip;
  memset(&clip, 0xa5, sizeof clip);
  if (VMError st = FMCreateSpec(&clip, cf.id(), 0, "clipboard", VMDWord{format}, VMDWord{0}))
    return fail(what, st);
  // 0x4014: the clipboard holds no data of the format (or is busy).
  if (VMError st = FMOpen(&clip, FM_MODE_READ)) return fail(what, st);
  std::vector<unsigned char> data(FMGetEOF(&clip));
  VMError st = readPieces(&clip, 0, data.data(), static_cast<uint32_t>(data.size()));
  FMClose(&clip);
  if (st) return fail(what, st);

  // Text ends at its terminator; the block may be longer than the text.
  if (unsigned t = terminatorBytes(format)) {
    size_t end = 0;
    while (end + t <= data.size() && !(data[end] == 0 && (t == 1 || data[end + 1] == 0)))
      end += t;
    data.resize(std::min(end, data.size()));
  }
  LibFile out;
  if (!initPath(out, "clip get", path)) return kExitFailure;
  if ((st = out.create()) || (st = out.write(0, data.data(), static_cast<uint32_t>(data.size()))) ||
      (st = FMFlush(out.spec()))) {
    if (out.isOpen()) out.remove();
    return fail("clip get " + path, st);
  }
  out.close();
  printf("clipboard %s: %s bytes -> %s\n", formatName(format).c_str(),
         groupDigits(data.size()).c_str(), path.c_str());
  return kExitOk;
}

// --- 4. put -----------------------------------------------------------------------

int clipPut(UINT format, const std::string &path) {
  const std::string what = "clip put " + formatName(format);
  LibFile in;
  if (!initPath(in, "clip put", path)) return kExitFailure;
  if (VMError st = in.open(FM_MODE_READ)) return fail("clip put " + path, st);
  std::vector<unsigned char> data(in.length());
  if (VMError st = in.read(0, data.data(), static_cast<uint32_t>(data.size())))
    return fail("clip put " + path, st);
  in.close();
  size_t fileBytes = data.size();
  if (unsigned t = terminatorBytes(format)) data.insert(data.end(), t, 0);

  OwnerWindow owner;
  if (!owner.hwnd()) return failText(what, "no window to own the clipboard data");
  // The library adds a format to what is there; the tool replaces it all.
  if (!OpenClipboard(owner.hwnd())) return failText(what, "the clipboard is busy");
  EmptyClipboard();
  CloseClipboard();

  ClipboardFiles cf;
  if (cf.status()) return fail(what, cf.status());
  FileSpec clip;
  memset(&clip, 0xa5, sizeof clip);
  VMDWord window = static_cast<VMDWord>(reinterpret_cast<uintptr_t>(owner.hwnd()));
  if (VMError st = FMCreateSpec(&clip, cf.id(), 0, "clipboard", VMDWord{format}, window))
    return fail(what, st);
  if (VMError st = FMOpenCreate(&clip)) return fail(what, st);
  VMError st = writePieces(&clip, 0, data.data(), static_cast<uint32_t>(data.size()));
  if (st) {
    FMDelete(&clip);  // closes without handing anything to the clipboard
    return fail(what, st);
  }
  FMClose(&clip);  // hands the block to the clipboard; reports nothing
  if (!IsClipboardFormatAvailable(format))
    return failText(what, "the clipboard did not take the data");
  printf("%s: %s bytes -> clipboard %s\n", path.c_str(), groupDigits(fileBytes).c_str(),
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
    "clip", "get|put [FORMAT] FILE", "clipboard data of one format to or from a file",
    "get writes the clipboard's data of FORMAT into FILE; put replaces the\n"
    "clipboard's contents with FILE's bytes in FORMAT.  FORMAT is a number, a\n"
    "standard name (text, oemtext, unicodetext, dib, dibv5, locale, riff,\n"
    "wave, sylk, dif, tiff, hdrop) or a name to register; default text.  Text\n"
    "formats are written without their terminator and put with one.\n",
    {}, 2, 3, runClip};

}  // namespace qelvm::tool
