// Fuzz target: the path helpers and the record conversions.  Each result
// is checked for what its contract promises (a pointer into the path, an
// output within its room, a terminated 128-byte path), and every buffer is
// a heap block of exactly its room, so that any overrun is caught.
//
// Input: byte 0 the room given to the root (0..255) and whether double-byte
// lead bytes count, then the path (its bytes up to the end or a 0 byte).
// The same bytes also fill a FileSpec and a FileSpec5 whole, terminator or
// not.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fm/names_core.h"
#include "util/path_core.h"

using namespace qelvm;
using namespace qelvm::fm;

namespace {

// Lead bytes of a double-byte code page like 932's.
bool lead932(unsigned char b) { return (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned room = data[0];
  const LeadBytePredicate isLead = (data[0] & 1) ? lead932 : nullptr;
  const char *in = reinterpret_cast<const char *>(data + 1);
  const std::size_t n = boundedLength(in, size - 1);
  std::vector<char> path(in, in + n);
  path.push_back('\0');
  const char *p = path.data();

  const char *name = locateName(p);
  if (name < p || name > p + n) std::abort();
  if (const char *ext = locateExt(p)) {
    if (ext <= name || ext > p + n || ext[-1] != '.') std::abort();
  }

  std::vector<char> dir(kExtractRoom);
  if (extractDirectory(p, dir.data(), isLead) != dir.data()) std::abort();
  if (!std::memchr(dir.data(), 0, kExtractRoom)) std::abort();

  std::vector<char> root(room ? room : 1);
  std::memset(root.data(), 0x5a, root.size());
  rootPathName(p, room ? root.data() : nullptr, room);
  if (room >= 4 && !std::memchr(root.data(), 0, room)) std::abort();

  std::vector<char> cut(path);
  cutToDirectory(cut.data(), isLead);
  const std::size_t cutLength = std::strlen(cut.data());
  if (cutLength > n || cutLength != directoryLength(p, isLead, Separators::kBackslash))
    std::abort();
  for (std::size_t i = cutLength; i < n; ++i)
    if (cut[i] != 0) std::abort();

  // Whole records made of the input, the name field terminated or not.
  FileSpec spec;
  std::memset(&spec, 0xa5, sizeof spec);
  std::memcpy(&spec, data, size < sizeof spec ? size : sizeof spec);
  OldFileSpec old;
  newToOld(spec, old);
  if (!std::memchr(old.path, 0, sizeof old.path) || old.zero != 0 || (old.flags & ~7u))
    std::abort();
  if (std::strncmp(old.path, spec.name, std::strlen(old.path)) != 0) std::abort();
  FileSpec5 five;
  std::memset(&five, 0xa5, sizeof five);
  std::memcpy(&five, data, size < sizeof five ? size : sizeof five);
  FileSpec back;
  fileSpec5to6(five, back);
  if (std::memcmp(&back, &five, sizeof five) != 0) std::abort();
  for (std::size_t i = sizeof five; i < sizeof back; ++i)
    if (reinterpret_cast<const unsigned char *>(&back)[i] != 0) std::abort();
  return 0;
}
