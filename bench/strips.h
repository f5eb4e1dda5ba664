// The benchmark's shapes of strips: the kinds of data TIFF writers compress
// (text, gray photographs, machine code, zeros, noise) cut into strips of 16
// bytes to 23,309 (the largest strip), and the rows and strips of images as
// writers lay them out (photographs in gray, RGB and RGBA, a 16-colour
// palette image, colour gradients, a document page at 300 dpi, screenshots)
// and short periodic patterns and runs.  Besides our own streams, the
// streams of other encoders (clear codes after entry 4095 or later) and a
// code room no larger than the strip.
//
// Every strip of a shape differs from the others, as the strips of a real
// image do (a decoder run on one strip over and over learns it and flatters
// the slower code).  Shapes are made on demand, the same way in every
// process that asks (lzw_bench and lzw_wine_bench.exe each make the shape
// they time): integer arithmetic only, from the files scripts/bench.sh
// gathers and from fixed seeds.
//
//   1. Strips and cuts
//   2. Files of the machine
//   3. Generated images: a font, a document page, a screenshot, gradients
//   4. Another encoder's streams
//   5. The shapes
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace qelvmbench {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kMaxStrip = 23309;

// ---------------------------------------------------------------------------
// 1. Strips and cuts

// Strips of one size, back to back.
struct Strips {
  Bytes data;
  std::size_t size = 0;  // bytes of each strip
  std::size_t count() const { return size ? data.size() / size : 0; }
  const std::uint8_t *strip(std::size_t i) const { return data.data() + i * size; }
};

// Bytes a pass over a shape of small strips covers, so that a pass takes
// long enough to time; shapes of larger strips have at least 256.
constexpr std::size_t kPassBytes = 2u << 20;
constexpr std::size_t kMinStrips = 256;

inline std::size_t stripsFor(std::size_t size) {
  const std::size_t n = kPassBytes / size;
  return n > kMinStrips ? n : kMinStrips;
}

// `n` strips of `size` bytes cut evenly from `all` (apart where it is long
// enough, overlapping where it is not); none if it is shorter than a strip.
// With `align`, each strip begins at a multiple of it (whole rows).
inline Strips cut(const Bytes &all, std::size_t size, std::size_t n, std::size_t align = 1) {
  Strips s;
  s.size = size;
  if (all.size() < size || n == 0) return s;
  const std::size_t span = (all.size() - size) / align;  // last start, in units of align
  s.data.reserve(n * size);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = (n > 1 ? span * i / (n - 1) : 0) * align;
    s.data.insert(s.data.end(), all.begin() + static_cast<std::ptrdiff_t>(at),
                  all.begin() + static_cast<std::ptrdiff_t>(at + size));
  }
  return s;
}

// A fixed sequence of pseudo-random numbers (the same on every build).
class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : seed_(seed) {}
  std::uint32_t next() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return seed_ >> 8;
  }
  std::uint8_t byte() { return static_cast<std::uint8_t>(next() >> 16); }

 private:
  std::uint32_t seed_;
};

inline Bytes noise(std::size_t n, std::uint32_t seed) {
  Bytes b(n);
  Lcg lcg(seed);
  for (auto &x : b) x = lcg.byte();
  return b;
}

// ---------------------------------------------------------------------------
// 2. Files of the machine

inline Bytes readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A binary PNM image (P5 gray or P6 RGB, 8 bits): its pixels, row by row.
struct Image {
  std::size_t width = 0, height = 0, channels = 0;
  Bytes pixels;
  std::size_t rowBytes() const { return width * channels; }
};

inline Image readPnm(const std::string &path) {
  const Bytes file = readFile(path);
  Image img;
  if (file.size() < 3 || file[0] != 'P' || (file[1] != '5' && file[1] != '6')) return img;
  std::size_t pos = 2, fields[3] = {0, 0, 0};
  for (std::size_t &field : fields) {
    while (pos < file.size() && (file[pos] == ' ' || file[pos] == '\n' || file[pos] == '\r')) ++pos;
    while (pos < file.size() && file[pos] >= '0' && file[pos] <= '9')
      field = field * 10 + (file[pos++] - '0');
  }
  ++pos;  // the one white-space character before the pixels
  img.channels = file[1] == '5' ? 1 : 3;
  const std::size_t bytes = fields[0] * fields[1] * img.channels;
  if (fields[2] != 255 || file.size() < pos + bytes) return img;
  img.width = fields[0];
  img.height = fields[1];
  img.pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(pos),
                    file.begin() + static_cast<std::ptrdiff_t>(pos + bytes));
  return img;
}

// RGB pixels with an opaque alpha byte after each.
inline Bytes withAlpha(const Bytes &rgb) {
  Bytes out;
  out.reserve(rgb.size() / 3 * 4);
  for (std::size_t i = 0; i + 3 <= rgb.size(); i += 3) {
    out.insert(out.end(), rgb.begin() + static_cast<std::ptrdiff_t>(i),
               rgb.begin() + static_cast<std::ptrdiff_t>(i + 3));
    out.push_back(255);
  }
  return out;
}

// The gray image in 16 levels (a 16-colour palette image's indices),
// error-diffused as an image converter dithers it.
inline Bytes palette16(const Image &gray) {
  const std::size_t w = gray.width;
  Bytes out(gray.pixels.size());
  std::vector<int> err(w + 2, 0), below(w + 2, 0);
  for (std::size_t y = 0; y < gray.height; ++y) {
    std::fill(below.begin(), below.end(), 0);
    for (std::size_t x = 0; x < w; ++x) {
      int v = gray.pixels[y * w + x] * 16 + err[x + 1] / 16;
      v = v < 0 ? 0 : v > 255 * 16 ? 255 * 16 : v;
      const int level = (v * 15 + 255 * 8) / (255 * 16);  // 0 .. 15
      out[y * w + x] = static_cast<std::uint8_t>(level);
      const int e = v - level * 255 * 16 / 15;
      err[x + 2] += e * 7;
      below[x] += e * 3;
      below[x + 1] += e * 5;
      below[x + 2] += e;
    }
    std::swap(err, below);
  }
  return out;
}

// ---------------------------------------------------------------------------
// 3. Generated images

// A canvas of 8-bit channels.
struct Canvas {
  std::size_t width, height, channels;
  Bytes pixels;
  Canvas(std::size_t w, std::size_t h, std::size_t c)
      : width(w), height(h), channels(c), pixels(w * h * c, 0) {}
  std::uint8_t *at(std::size_t x, std::size_t y) { return &pixels[(y * width + x) * channels]; }
  void fill(std::size_t x0, std::size_t y0, std::size_t x1, std::size_t y1,
            const std::uint8_t *colour) {
    for (std::size_t y = y0; y < y1 && y < height; ++y)
      for (std::size_t x = x0; x < x1 && x < width; ++x) std::memcpy(at(x, y), colour, channels);
  }
};

// A font of strokes: each printable character is a few strokes of a grid
// 4 units wide and 8 high (x-height at 2, baseline at 6, descender to 8),
// chosen from the character's code, rendered with 4 x 4 samples a pixel
// at any quarter-pixel position, so that its edges are antialiased as a
// text renderer's are.  Sizes are in samples (a quarter pixel).
class Font {
 public:
  // unit: samples a grid unit; advance: samples from one character to the
  // next; stroke: the strokes' width in samples.
  Font(int unit, int advance, int stroke)
      : unit_(unit),
        advance_(advance),
        stroke_(stroke),
        width_((4 * unit + stroke) / 4 + 2),
        height_((8 * unit + stroke + 3) / 4 + 1),
        glyphs_(96 * 4) {}

  // Draws `text` from pixel (x, y) (its top) in `fg` over what lies there,
  // up to pixel xEnd.
  void draw(Canvas &canvas, const std::string &text, std::size_t x, std::size_t y, std::size_t xEnd,
            const std::uint8_t *fg) const {
    std::size_t sample = 4 * x;
    for (unsigned char c : text) {
      const std::size_t left = sample / 4;
      if (left + width_ >= xEnd || left + width_ >= canvas.width) break;
      if (c > ' ' && c < 127) {
        const Bytes &glyph = glyphOf(c, static_cast<int>(sample % 4));
        for (std::size_t py = 0; py < height_ && y + py < canvas.height; ++py)
          for (std::size_t px = 0; px < width_; ++px) {
            const int cov = glyph[py * width_ + px];
            if (cov == 0) continue;
            std::uint8_t *p = canvas.at(left + px, y + py);
            for (std::size_t k = 0; k < canvas.channels; ++k)
              p[k] = static_cast<std::uint8_t>(p[k] + (fg[k] - p[k]) * cov / 16);
          }
      }
      sample += static_cast<std::size_t>(advance_);
    }
  }

 private:
  struct Stroke {
    int x0, y0, x1, y1;  // grid units
  };

  // Coverage, 0 .. 16, of each pixel of character c drawn with its left
  // edge at sample x0 (0 .. 3 within its first pixel).
  const Bytes &glyphOf(unsigned char c, int x0) const {
    Bytes &glyph = glyphs_[(c - 32u) * 4 + static_cast<unsigned>(x0)];
    if (!glyph.empty()) return glyph;
    Stroke s[5];
    const int n = strokesOf(c, s);
    glyph.assign(width_ * height_, 0);
    for (std::size_t py = 0; py < height_; ++py)
      for (std::size_t px = 0; px < width_; ++px)
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            glyph[py * width_ + px] +=
                inside(s, n, static_cast<int>(4 * px) + sx - x0, static_cast<int>(4 * py) + sy);
    return glyph;
  }

  // The strokes of c: bits of a hash of its code pick them, from full
  // height ones for capitals, digits and letters with ascenders, x-height
  // ones for the rest.
  static int strokesOf(unsigned char c, Stroke *s) {
    static const Stroke kTall[] = {{0, 0, 0, 6}, {4, 0, 4, 6}, {0, 0, 4, 0}, {0, 3, 4, 3},
                                   {0, 6, 4, 6}, {0, 6, 4, 0}, {2, 0, 2, 6}, {0, 0, 4, 6}};
    static const Stroke kShort[] = {{0, 2, 0, 6}, {4, 2, 4, 6}, {0, 2, 4, 2}, {0, 4, 4, 4},
                                    {0, 6, 4, 6}, {0, 6, 4, 2}, {2, 2, 2, 6}, {4, 6, 4, 8}};
    if (c == '.' || c == ',' || c == ':' || c == ';' || c == '\'' || c == '"') {
      s[0] = {2, c == '\'' || c == '"' ? 0 : 5, 2, c == ',' || c == ';' ? 7 : 6};
      return 1;
    }
    const bool tall = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == 'b' || c == 'd' ||
                      c == 'f' || c == 'h' || c == 'k' || c == 'l' || c == 't';
    const Stroke *set = tall ? kTall : kShort;
    std::uint32_t h = c * 0x9E3779B1u;
    h ^= h >> 15;
    int n = 0;
    for (int i = 0; i < 8 && n < 4; ++i)
      if ((h >> (i * 3 + 5)) & 1) s[n++] = set[i];
    if (n == 0) s[n++] = set[c % 8];
    if (tall && c >= 'a') s[n++] = {0, 0, 0, 6};  // the ascender of b, d, f ...
    return n;
  }

  // Whether sample (sx, sy) lies on one of the strokes.
  bool inside(const Stroke *s, int n, int sx, int sy) const {
    const int half = stroke_ / 2;
    for (int i = 0; i < n; ++i) {
      const int x0 = s[i].x0 * unit_ + half, y0 = s[i].y0 * unit_ + half;
      const int x1 = s[i].x1 * unit_ + half, y1 = s[i].y1 * unit_ + half;
      if (y0 == y1) {
        if (sy >= y0 - half && sy < y0 + half && sx >= x0 - half && sx < x1 + half) return true;
        continue;
      }
      const int top = y0 < y1 ? y0 : y1, bottom = y0 < y1 ? y1 : y0;
      if (sy < top - half || sy >= bottom + half) continue;
      // The stroke's centre at this row, clamped to its ends.
      const int ty = sy < top ? top : sy > bottom ? bottom : sy;
      const int cx = x0 + (x1 - x0) * (ty - y0) / (y1 - y0);
      if (sx >= cx - half && sx < cx + half) return true;
    }
    return false;
  }

  int unit_, advance_, stroke_;
  std::size_t width_, height_;         // pixels of a glyph's box
  mutable std::vector<Bytes> glyphs_;  // by character and quarter-pixel phase
};

// The lines of a text file (tabs as spaces), from line `first` on, each cut
// at `columns`.
inline std::vector<std::string> textLines(const Bytes &text, std::size_t first, std::size_t count,
                                          std::size_t columns) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t seen = 0;
  for (std::uint8_t b : text) {
    if (b == '\n') {
      if (seen++ >= first) lines.push_back(line.substr(0, columns));
      line.clear();
      if (lines.size() == count) break;
    } else {
      line += b == '\t' ? std::string(8 - line.size() % 8, ' ') : std::string(1, char(b));
    }
  }
  return lines;
}

// A letter page at 300 dpi (2550 x 3300 pixels, 8-bit gray): 9-point text
// from `text`, black on white, antialiased.
inline Bytes documentPage(const Bytes &text) {
  Canvas page(2550, 3300, 1);
  std::fill(page.pixels.begin(), page.pixels.end(), 255);
  const Font font(16, 87, 14);  // 4-pixel units, 21.75-pixel advance
  const std::uint8_t black = 0;
  const auto lines = textLines(text, 40, 72, 94);
  for (std::size_t i = 0; i < lines.size(); ++i)
    font.draw(page, lines[i], 225, 225 + 40 * i, 2325, &black);
  return page.pixels;
}

// A screen of 1920 x 1080 RGB pixels: a wallpaper gradient, an editor and a
// file list in windows with title bars and toolbars, antialiased text of a
// screen font, a taskbar.
inline Bytes screenshot(const Bytes &text) {
  Canvas s(1920, 1080, 3);
  for (std::size_t y = 0; y < 1080; ++y)
    for (std::size_t x = 0; x < 1920; ++x) {
      std::uint8_t *p = s.at(x, y);
      p[0] = static_cast<std::uint8_t>(20 + (x + y) * 40 / 3000);
      p[1] = static_cast<std::uint8_t>(70 + (x + 2 * y) * 60 / 4080);
      p[2] = static_cast<std::uint8_t>(110 + (3000 - x - y) * 50 / 3000);
    }
  const Font font(6, 33, 6);  // 1.5-pixel units, 8.25-pixel advance
  const std::uint8_t white[] = {255, 255, 255}, frame[] = {96, 96, 96}, title[] = {45, 45, 48},
                     bar[] = {240, 240, 240}, tool[] = {250, 250, 250}, ink[] = {30, 30, 30},
                     gutter[] = {245, 245, 245}, number[] = {150, 150, 150},
                     hilite[] = {220, 235, 255}, stripe[] = {245, 247, 250},
                     selected[] = {0, 120, 215}, task[] = {30, 30, 30}, link[] = {20, 80, 200};
  Lcg lcg(77);
  auto icons = [&](std::size_t x, std::size_t y, std::size_t n, std::size_t size) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t a[] = {lcg.byte(), lcg.byte(), lcg.byte()};
      const std::uint8_t b[] = {static_cast<std::uint8_t>(a[0] / 2),
                                static_cast<std::uint8_t>(a[1] / 2),
                                static_cast<std::uint8_t>(a[2] / 2)};
      const std::size_t x0 = x + i * (size + 8);
      s.fill(x0, y, x0 + size, y + size, b);
      s.fill(x0 + 2, y + 2, x0 + size - 2, y + size - 2, a);
      s.fill(x0 + size / 3, y + size / 3, x0 + size - size / 3, y + size - size / 3, white);
    }
  };
  auto window = [&](std::size_t x0, std::size_t y0, std::size_t x1, std::size_t y1,
                    const std::string &name) {
    s.fill(x0, y0, x1, y1, frame);
    s.fill(x0 + 1, y0 + 1, x1 - 1, y0 + 32, title);
    font.draw(s, name, x0 + 12, y0 + 10, x1 - 100, white);
    s.fill(x0 + 1, y0 + 32, x1 - 1, y0 + 56, bar);
    font.draw(s, "File  Edit  View  Go  Tools  Window  Help", x0 + 10, y0 + 38, x1, ink);
    s.fill(x0 + 1, y0 + 56, x1 - 1, y0 + 92, tool);
    icons(x0 + 10, y0 + 62, 14, 24);
    s.fill(x0 + 1, y0 + 92, x1 - 1, y1 - 1, white);
  };
  // The editor: numbered lines of text, one highlighted.
  window(100, 80, 1100, 760, "notes.txt - Editor");
  const auto lines = textLines(text, 300, 40, 110);
  for (std::size_t i = 0; i < lines.size() && 100 + 16 * i < 740; ++i) {
    const std::size_t y = 100 + 16 * i;
    s.fill(101, y - 2, 150, y + 14, gutter);
    if (i == 11) s.fill(150, y - 2, 1099, y + 14, hilite);
    font.draw(s, std::to_string(i + 1), 110, y, 150, number);
    font.draw(s, lines[i], 160, y, 1090, i % 7 == 3 ? link : ink);
  }
  // The file list: striped rows, one selected, icons and columns.
  window(700, 300, 1800, 1000, "Documents - Files");
  const auto names = textLines(text, 900, 34, 40);
  for (std::size_t i = 0; i < names.size() && 396 + 18 * i < 990; ++i) {
    const std::size_t y = 396 + 18 * i;
    const bool sel = i == 5;
    s.fill(701, y, 1799, y + 18, sel ? selected : i % 2 ? stripe : white);
    icons(710, y + 1, 1, 16);
    const std::uint8_t *fg = sel ? white : ink;
    font.draw(s, names[i], 740, y + 4, 1200, fg);
    font.draw(s, std::to_string(1000 + i * 37) + " KB", 1250, y + 4, 1400, fg);
    font.draw(s, "2024-03-" + std::to_string(10 + i % 18) + " 14:0" + std::to_string(i % 10), 1450,
              y + 4, 1790, fg);
  }
  s.fill(0, 1040, 1920, 1080, task);
  icons(12, 1048, 12, 24);
  font.draw(s, "14:07", 1860, 1054, 1915, white);
  return s.pixels;
}

// A smooth RGB gradient of 1920 x 1080 pixels, as drawing programs make it.
inline Bytes gradient() {
  Bytes g(1920 * 1080 * 3);
  for (std::size_t y = 0; y < 1080; ++y)
    for (std::size_t x = 0; x < 1920; ++x) {
      std::uint8_t *p = &g[(y * 1920 + x) * 3];
      p[0] = static_cast<std::uint8_t>(x * 255 / 1919);
      p[1] = static_cast<std::uint8_t>(y * 255 / 1079);
      p[2] = static_cast<std::uint8_t>((3000 - x - y) * 255 / 3000);
    }
  return g;
}

// Runs of one byte, each `run` bytes long and of a random byte.
inline Bytes runs(std::size_t n, std::size_t run, std::uint32_t seed) {
  Bytes b(n);
  Lcg lcg(seed);
  for (std::size_t i = 0; i < n; i += run) {
    const std::uint8_t v = lcg.byte();
    for (std::size_t k = i; k < i + run && k < n; ++k) b[k] = v;
  }
  return b;
}

// Patterns of `period` random bytes, each repeated over `span` bytes.
inline Bytes periodic(std::size_t n, std::size_t period, std::size_t span, std::uint32_t seed) {
  Bytes b(n);
  Lcg lcg(seed);
  std::uint8_t pattern[8];
  for (std::size_t i = 0; i < n; ++i) {
    if (i % span == 0)
      for (std::size_t k = 0; k < period; ++k) pattern[k] = lcg.byte();
    b[i] = pattern[i % span % period];
  }
  return b;
}

// ---------------------------------------------------------------------------
// 4. Another encoder's streams

// The greedy LZW of the format as other TIFF writers write it: the clear
// code comes after `k` codes of a generation (ours after 3837, libtiff's
// after 3836), so k = 3839 defines entries up to 4095, and a larger k goes
// on at 12 bits past it, defining no more.
inline Bytes foreignStream(const std::uint8_t *data, std::size_t n, unsigned k) {
  std::vector<std::uint16_t> child(4096 * 256, 0);  // (prefix, byte) -> entry
  std::vector<std::uint32_t> used;
  Bytes out;
  std::uint32_t acc = 0;
  unsigned bits = 0, written = 0, next = 258;  // written: codes since the clear code
  auto put = [&](unsigned code) {
    const unsigned j = written + 1;  // this code's place after the clear code
    const unsigned width = j <= 254 ? 9 : j <= 766 ? 10 : j <= 1790 ? 11 : 12;
    acc = acc << width | code;
    bits += width;
    while (bits >= 8) out.push_back(static_cast<std::uint8_t>(acc >> (bits -= 8)));
    written = code == 256 ? 0 : written + 1;
  };
  put(256);
  std::size_t i = 0;
  while (i < n) {
    unsigned current = data[i++];
    for (;;) {
      if (i == n) {
        put(current);
        break;
      }
      const std::uint32_t key = current * 256 + data[i];
      if (child[key] != 0) {
        current = child[key];
        ++i;
        continue;
      }
      if (next <= 4095) {
        child[key] = static_cast<std::uint16_t>(next);
        used.push_back(key);
      }
      ++next;
      put(current);
      if (written == k) {  // a new generation, from byte i on
        put(256);
        for (std::uint32_t u : used) child[u] = 0;
        used.clear();
        next = 258;
      }
      break;  // byte i starts the next string
    }
  }
  put(257);
  if (bits) out.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
  return out;
}

// ---------------------------------------------------------------------------
// 5. The shapes

enum class Streams {
  kOwn,       // our compressor's
  kTo4095,    // another encoder's, clear code after 3839 codes
  kPast4095,  // another encoder's, clear code after 4862 codes
};

struct Shape {
  std::string name;
  std::function<Strips()> make;
  Streams streams = Streams::kOwn;
  std::uint32_t codeRoom = 32767;  // LzwDeOpen's n: the longest chunk there is
  // Shapes timed against another of the same strips (another encoder's
  // streams, a small code room): that shape's index; -1 for the rest,
  // timed against libtiff.
  int sameStripsAs = -1;
};

constexpr std::size_t kSizes[] = {16, 64, 256, 512, 2048, 8192, kMaxStrip};

// The shapes, in the order they are timed, over the files in dataDir (see
// scripts/bench.sh).  Files are read when a shape is made.
inline std::vector<Shape> shapes(const std::string &dataDir) {
  std::vector<Shape> list;
  auto add = [&](std::string name, std::function<Strips()> make) {
    list.push_back({std::move(name), std::move(make)});
    return static_cast<int>(list.size() - 1);
  };
  auto file = [dataDir](const char *name) { return readFile(dataDir + "/" + name); };
  auto pnm = [dataDir](const char *name) { return readPnm(dataDir + "/" + name); };

  // The kinds of data at every size.
  const struct {
    const char *name;
    std::function<Bytes(std::size_t)> source;  // at least that many bytes, if it can
  } kinds[] = {
      {"text", [file](std::size_t) { return file("text.bin"); }},
      {"gray", [file](std::size_t) { return file("gray.bin"); }},
      {"code", [file](std::size_t) { return file("code.bin"); }},
      {"zeros", [](std::size_t n) { return Bytes(n, 0); }},
      {"random", [](std::size_t n) { return noise(n, 1); }},
  };
  int full[5] = {};
  for (std::size_t k = 0; k < 5; ++k)
    for (std::size_t size : kSizes) {
      const auto source = kinds[k].source;
      const int at = add(std::string(kinds[k].name) + "/" + std::to_string(size), [source, size] {
        const std::size_t n = stripsFor(size);
        return cut(source(n * size), size, n);
      });
      if (size == kMaxStrip) full[k] = at;
    }

  // Rows of images, one row or a few a strip, and small strips of pages.
  auto rows = [](const Bytes &image, std::size_t rowBytes, std::size_t perStrip) {
    const std::size_t size = rowBytes * perStrip;
    const std::size_t whole = image.size() / size;
    return cut(image, size, whole < stripsFor(size) ? whole : stripsFor(size), rowBytes);
  };
  auto smallStrips = [](const Bytes &image, std::size_t size) {
    return cut(image, size, stripsFor(size), size);
  };
  // A photograph's rows, as a writer of its image lays them out.
  auto photo = [pnm, rows](const char *name, bool alpha, bool palette, std::size_t perStrip) {
    return [=] {
      const Image img = pnm(name);
      if (palette) return rows(palette16(img), img.width, perStrip);
      if (alpha) return rows(withAlpha(img.pixels), img.width * 4, perStrip);
      return rows(img.pixels, img.rowBytes(), perStrip);
    };
  };
  add("gray-photo/row", photo("photo.pgm", false, false, 1));
  add("rgb-photo/row", photo("photo.ppm", false, false, 1));
  add("rgba-photo/row", photo("photo.ppm", true, false, 1));
  add("palette16/row", photo("photo.pgm", false, true, 1));
  add("palette16/5rows", photo("photo.pgm", false, true, 5));
  add("gradient/row", [rows] { return rows(gradient(), 5760, 1); });
  add("gradient/4rows", [rows] { return rows(gradient(), 5760, 4); });
  add("document/256",
      [file, smallStrips] { return smallStrips(documentPage(file("text.bin")), 256); });
  add("document/row", [file, rows] { return rows(documentPage(file("text.bin")), 2550, 1); });
  add("screen-rgb/256",
      [file, smallStrips] { return smallStrips(screenshot(file("text.bin")), 256); });
  add("screen-rgb/row", [file, rows] { return rows(screenshot(file("text.bin")), 5760, 1); });
  add("screen-rgba/row",
      [file, rows] { return rows(withAlpha(screenshot(file("text.bin"))), 7680, 1); });

  // Short periods and runs, in strips of 8 KiB.
  add("runs24/8K", [] { return cut(runs(kPassBytes, 24, 3), 8192, 256, 8192); });
  add("period2x24/8K", [] { return cut(periodic(kPassBytes, 2, 24, 4), 8192, 256, 8192); });
  add("period3x96/8K", [] { return cut(periodic(kPassBytes, 3, 96, 5), 8192, 256, 8192); });

  // The same strips as another shape, read otherwise.
  auto same = [&](const char *suffix, int as, Streams streams, std::uint32_t room) {
    Shape s = list[static_cast<std::size_t>(as)];
    s.name += suffix;
    s.streams = streams;
    s.codeRoom = room;
    s.sameStripsAs = as;
    list.push_back(s);
  };
  same(" n=strip", full[4], Streams::kOwn, kMaxStrip);
  same(" n=strip", full[1], Streams::kOwn, kMaxStrip);
  for (int k : {0, 1, 4}) {
    same(" to-4095", full[k], Streams::kTo4095, 32767);
    same(" past-4095", full[k], Streams::kPast4095, 32767);
  }
  return list;
}

// The streams a shape's strips are read from: ours (made by `ours`, a
// function of a strip's bytes) or another encoder's.
template <class Compress>
std::vector<Bytes> streamsOf(const Shape &shape, const Strips &strips, Compress ours) {
  std::vector<Bytes> streams;
  streams.reserve(strips.count());
  for (std::size_t i = 0; i < strips.count(); ++i) {
    const std::uint8_t *s = strips.strip(i);
    switch (shape.streams) {
      case Streams::kOwn: streams.push_back(ours(s, strips.size)); break;
      case Streams::kTo4095: streams.push_back(foreignStream(s, strips.size, 3839)); break;
      case Streams::kPast4095: streams.push_back(foreignStream(s, strips.size, 4862)); break;
    }
  }
  return streams;
}

}  // namespace qelvmbench
