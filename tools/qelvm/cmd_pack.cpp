// qelvm pack, qelvm unpack: a file compressed strip by strip with the
// library's LZW codec, in the container of container_core.h.
//
// Divisions: 1. memory blocks and codec states  2. pack  3. unpack
// 4. the command records.
#include <cstdio>

#include <algorithm>
#include <vector>

#include <windows.h>

#include "cancel.h"
#include "cli.h"
#include "commands.h"
#include "container_core.h"
#include "libfile.h"

namespace qelvm::tool {

namespace {

// --- 1. Memory blocks and codec states ------------------------------------

// A movable global memory block: the codec takes handles, not pointers.
class Block {
 public:
  // A movable block of size 0 is created discarded and cannot be locked, so at least one byte is
  // requested. A failed allocation leaves a null handle, which the user of the block has to test.
  explicit Block(SIZE_T size) : handle_(GlobalAlloc(GMEM_MOVEABLE, size ? size : 1)) {}
  // A copy would free the same handle a second time.
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  ~Block() {
    if (handle_) GlobalFree(handle_);
  }
  HGLOBAL handle() const { return handle_; }

 private:
  HGLOBAL handle_;
};

// Locks a block for one scope; null pointer when the lock failed.
class Locked {
 public:
  // The block must outlive this object, since the destructor unlocks it. Only a lock that
  // succeeded is undone, which keeps the lock count balanced.
  explicit Locked(HGLOBAL block) : block_(block), data_(GlobalLock(block)) {}
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;
  ~Locked() {
    if (data_) GlobalUnlock(block_);
  }
  unsigned char *data() const { return static_cast<unsigned char *>(data_); }

 private:
  HGLOBAL block_;
  void *data_;
};

// Both members are filled by LzwCmOpen. The state alone decides whether there is something to
// close, so returning after a failed open is harmless as long as state is still null.
struct Compressor {
  LzwCmState *state = nullptr;
  VMHandle output = nullptr;
  ~Compressor() {
    if (state) LzwCmClose(state);
  }
};

struct Decompressor {
  VMHandle dictionary = nullptr;
  VMHandle codes = nullptr;
  // Set by the caller only once LzwDeOpen has succeeded; until then the destructor leaves both
  // handles alone.
  bool open = false;
  ~Decompressor() {
    if (open) LzwDeClose(dictionary, codes);
  }
};

std::string percent(std::uint64_t part, std::uint64_t whole) {
  char text[16];
  // An empty input has no ratio, and this return also avoids the division by zero. Otherwise 250
  // of 1000 gives "25.0 %", and a small file can exceed 100 % because part includes the header and
  // table.
  if (whole == 0) return "nothing to pack";
  std::snprintf(text, sizeof text, "%.1f %%", 100.0 * double(part) / double(whole));
  return text;
}

// --- 2. pack ----------------------------------------------------------------

int runPack(Invocation &inv) {
  std::uint32_t strip = kMaxStrip;
  if (inv.has("--strip") && !parseNumber(inv.value("--strip"), kMaxStrip, &strip))
    return usage(inv, "--strip takes 1 to 23309");
  // Zero is within parseNumber's upper limit, so it needs its own refusal: strips of no bytes
  // would never advance through the input.
  if (strip == 0) return usage(inv, "--strip takes 1 to 23309");
  const std::string what = "pack " + inv.args[0];
  const std::string whatOut = "pack " + inv.args[1];

  // Declared before the files, so it is destroyed after them and still in force while they are
  // cleaned up.
  CancelScope cancel;
  LibFile in;
  OutputFile out;
  if (int rc = openInOut("pack", inv.args[0], inv.args[1], in, out)) return rc;
  std::uint32_t length = in.length();
  std::uint32_t count = stripCountFor(length, strip);

  Compressor lzw;
  // The codec is opened before the temporary is made, so a failure here has no output to undo.
  if (VMError st = LzwCmOpen(&lzw.state, strip, &lzw.output)) return fail(what, st);
  if (int rc = out.begin()) return rc;

  // The streams go in first, at their offsets; the header and the table,
  // which need every strip's lengths, last.
  Stopwatch clock;
  std::vector<StripEntry> table(count);
  std::vector<unsigned char> plain(strip);
  const PackHeader header{strip, count, length};
  // The strip count is already known, so the size of the header and table, and with it the first
  // stream's offset, is fixed before anything is compressed. The sum is 64-bit so that the limit
  // test below cannot wrap.
  std::uint64_t pos = streamsOffset(header);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (cancelRequested()) return reportCancelled(what, out.untouched());
    StripEntry &e = table[i];
    // Only the last strip can be short. With 50000 bytes and strips of 23309, strip 2 starts at
    // 46618 and holds the remaining 3382.
    e.plain = std::min(strip, length - i * strip);
    if (VMError st = in.read(i * strip, plain.data(), e.plain)) return fail(what, st);
    // The checksum covers the plain bytes, not the stream, so unpack can test the result of the
    // expansion itself.
    e.crc = crc32(0, plain.data(), e.plain);
    if (VMError st = LzwCmStrip(lzw.state, e.plain, plain.data(), &e.packed))
      return fail(what + ": strip " + std::to_string(i), st);
    // Tested before the write, which also guarantees that the narrowing of pos to 32 bits loses
    // nothing.
    if (pos + e.packed > 0x7FFFFFFF) return failText(what, "the packed file would exceed 2 GiB");
    // The codec puts each strip into this same block, so the stream must be written out before the
    // next LzwCmStrip. The lock ends with each turn of the loop.
    Locked stream(lzw.output);
    if (!stream.data()) return fail(what + ": strip " + std::to_string(i), VME_NOLOCK);
    if (VMError st = out.temp().write(static_cast<std::uint32_t>(pos), stream.data(), e.packed))
      return fail(whatOut, st);
    pos += e.packed;
  }
  // With an empty input the table has no entries, and the container is the header alone.
  std::vector<unsigned char> head(streamsOffset(header));
  encodeHeader(header, head.data());
  for (std::uint32_t i = 0; i < count; ++i)
    encodeEntry(table[i], head.data() + kPackHeaderBytes + kPackEntryBytes * i);
  if (VMError st = out.temp().write(0, head.data(), static_cast<std::uint32_t>(head.size())))
    return fail(whatOut, st);
  // The last point at which a cancel is heard; after it the commit runs.
  if (cancelRequested()) return reportCancelled(what, out.untouched());
  if (int rc = out.commit()) return rc;
  double seconds = clock.seconds();
  std::printf("packed %s: %s bytes -> %s: %s bytes (%s), %s strip%s of %s bytes, %.3f s, %s\n",
              inv.args[0].c_str(), groupDigits(length).c_str(), inv.args[1].c_str(),
              groupDigits(pos).c_str(), percent(pos, length).c_str(), groupDigits(count).c_str(),
              count == 1 ? "" : "s", groupDigits(strip).c_str(), seconds,
              formatRate(length, seconds).c_str());
  return kExitOk;
}

// --- 3. unpack ----------------------------------------------------------------
// Everything the header and table can tell is checked before anything is
// written; the strips are then expanded into the temporary file beside OUT,
// each checked against its CRC, and only a wholly sound result takes OUT's
// name.  A damaged container leaves no output file.

int damaged(const std::string &what, const std::string &why) {
  return failText(what, "damaged container: " + why);
}

int runUnpack(Invocation &inv) {
  const std::string what = "unpack " + inv.args[0];
  const std::string whatOut = "unpack " + inv.args[1];
  CancelScope cancel;
  LibFile in;
  OutputFile out;
  if (int rc = openInOut("unpack", inv.args[0], inv.args[1], in, out)) return rc;
  std::uint32_t fileSize = in.length();

  unsigned char head[kPackHeaderBytes];
  // A file shorter than a header is read as far as it goes, and got tells decodeHeader how many
  // bytes of head are filled. With an empty file nothing is read at all.
  std::uint32_t got = std::min<std::uint32_t>(fileSize, kPackHeaderBytes);
  if (got) {
    if (VMError st = in.read(0, head, got)) return fail(what, st);
  }
  PackHeader h;
  // The header has to pass before the table is read, because its strip count sets the size of the
  // table buffer.
  if (PackFault f = decodeHeader(head, got, fileSize, &h); f != PackFault::None)
    return damaged(what, describePackFault(f));
  if (h.plainLength >= kLibraryLimit)
    return failText(whatOut,
                    "the unpacked file would be larger than the 2 GiB the library "
                    "handles (" +
                        groupDigits(h.plainLength) + " bytes)");
  std::vector<unsigned char> tableBytes(kPackEntryBytes * std::size_t{h.stripCount});
  if (VMError st = in.read(kPackHeaderBytes, tableBytes.data(),
                           static_cast<std::uint32_t>(tableBytes.size())))
    return fail(what, st);
  std::vector<StripEntry> table(h.stripCount);
  if (PackFault f = decodeTable(h, tableBytes.data(), fileSize, table.data()); f != PackFault::None)
    return damaged(what, describePackFault(f));

  // One buffer serves all strips, so it is sized for the longest stream. Without strips the value
  // stays at kMinPacked, which still gives the codec and the block a size.
  std::uint32_t maxPacked = kMinPacked;
  for (const StripEntry &e : table) maxPacked = std::max(maxPacked, e.packed);
  Decompressor lzw;
  if (VMError st = LzwDeOpen(maxPacked, &lzw.dictionary, &lzw.codes)) return fail(what, st);
  lzw.open = true;
  // One byte more than the longest stream: the decompressor reads whole
  // 16-bit words, so an odd stream takes the byte after it along.
  Block chunk(maxPacked + 1);
  // The strips are expanded one after another into this block, so no entry's plain length may
  // exceed stripSize.
  Block plain(h.stripSize);
  if (!chunk.handle() || !plain.handle()) return fail(what, VME_NOMEM);
  if (int rc = out.begin()) return rc;

  Stopwatch clock;
  std::uint64_t pos = streamsOffset(h);
  std::uint32_t written = 0;
  for (std::uint32_t i = 0; i < h.stripCount; ++i) {
    if (cancelRequested()) return reportCancelled(what, out.untouched());
    const StripEntry &e = table[i];
    const std::string where = what + ": strip " + std::to_string(i);
    {
      // The inner scope releases the lock before LzwDeChunk is given the block's handle.
      Locked c(chunk.handle());
      if (!c.data()) return fail(where, VME_NOLOCK);
      if (VMError st = in.read(static_cast<std::uint32_t>(pos), c.data(), e.packed))
        return fail(what, st);
      // The block is reused, so this byte could still come from an earlier, longer stream. A
      // 5-byte stream is read as three words, and the sixth byte is this zero.
      c.data()[e.packed] = 0;
    }
    // The table is used for lengths only: each stream begins where the one before it ended, so pos
    // must advance by exactly e.packed.
    pos += e.packed;
    // The codes handle comes before the dictionary here, the reverse of LzwDeOpen and LzwDeClose.
    // The two LZW statuses blame the container's contents; any other is reported as an ordinary
    // failure.
    if (VMError st = LzwDeChunk(chunk.handle(), e.packed, lzw.codes, lzw.dictionary, e.plain,
                                plain.handle()))
      return st == VME_LZWDATA || st == VME_LZWHEADER ? damaged(where, describeStatus(st))
                                                      : fail(where, st);
    // Held while the strip is checked and written, and released at the end of the turn, before the
    // next strip is expanded into the same block.
    Locked p(plain.handle());
    if (!p.data()) return fail(where, VME_NOLOCK);
    // This catches damage that still decodes as a valid stream. It comes before the write, so a
    // bad strip does not even reach the temporary.
    if (crc32(0, p.data(), e.plain) != e.crc)
      return damaged(where, "the strip does not expand to its bytes");
    if (VMError st = out.temp().write(written, p.data(), e.plain)) return fail(whatOut, st);
    written += e.plain;
  }
  if (cancelRequested()) return reportCancelled(what, out.untouched());
  in.close();
  // Until this call the result exists only under the temporary's name. The time printed below is
  // taken afterwards, so it includes the commit.
  if (int rc = out.commit()) return rc;
  double seconds = clock.seconds();
  std::printf("unpacked %s: %s bytes, %s strip%s -> %s: %s bytes, %.3f s, %s\n",
              inv.args[0].c_str(), groupDigits(fileSize).c_str(), groupDigits(h.stripCount).c_str(),
              h.stripCount == 1 ? "" : "s", inv.args[1].c_str(), groupDigits(h.plainLength).c_str(),
              seconds, formatRate(h.plainLength, seconds).c_str());
  return kExitOk;
}

}  // namespace

// --- 4. The command records --------------------------------------------------------

const Command kPackCommand{
    "pack",
    "[--strip N] IN OUT",
    "compress a file strip by strip into a pack container",
    "Each strip of N plain bytes (default and largest 23309) becomes one\n"
    "self-contained LZW stream.  The container holds the magic \"QLZS\", the strip\n"
    "size, the strip count, the plain length, per strip its plain length,\n"
    "packed length and CRC-32, then the streams.  Prints the sizes, the ratio\n"
    "and the time.  OUT is made or replaced once it is complete; after a\n"
    "failure or Ctrl+C no temporary is left and an existing OUT is unchanged.\n",
    {{"--strip", "N", "plain bytes per strip, 1 to 23309 (default 23309)"}},
    2,
    2,
    runPack,
    "no temporary and an existing OUT unchanged"};

const Command kUnpackCommand{
    "unpack",
    "IN OUT",
    "expand a pack container back into the file it was made from",
    "Checks the whole container (header, strip table, lengths, every stream and\n"
    "its CRC-32) and writes OUT only when all of it is sound: a damaged\n"
    "container is refused with the reason, and after a failure or Ctrl+C no\n"
    "temporary is left and an existing OUT is unchanged.\n",
    {},
    2,
    2,
    runUnpack,
    "no temporary and an existing OUT unchanged"};

}  // namespace qelvm::tool
