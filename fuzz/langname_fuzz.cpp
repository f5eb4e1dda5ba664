// Fuzz target: making native file names and language paths from outside
// text.  A translated name is filtered and placed into a template path, and
// a directory and language value are joined by both fitting rules, each in
// a heap buffer of exactly its room so that any overrun is caught.
//
// Input: byte 0 the buffer size for the language path, then the template
// path up to the first 0 byte, then the name bytes (translated through a
// table made from the input's first byte), split once more at a 0 byte for
// the language value.
#include <cstdint>
#include <cstring>
#include <vector>

#include "util/path_core.h"
#include "lang/langpath_core.h"
#include "lang/translate_core.h"

using namespace qelvm::lang;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t pathRoom = qelvm::kPathRoom;
  const char *in = reinterpret_cast<const char *>(data + 1);
  std::size_t rest = size - 1;
  std::size_t tmplLength = qelvm::boundedLength(in, rest < pathRoom - 1 ? rest : pathRoom - 1);
  const char *name = in + tmplLength + (tmplLength < rest ? 1 : 0);
  std::size_t nameLength = static_cast<std::size_t>(in + rest - name);

  // The file name: translate, keep the allowed bytes, place into the path.
  unsigned char table[kTableSize];
  for (std::size_t i = 0; i < kTableSize; ++i) table[i] = static_cast<unsigned char>(i ^ data[0]);
  std::vector<char> translated(nameLength + 1);
  translateBytes(table, name, translated.data(), nameLength);
  std::vector<char> kept(kTransNameMax);
  std::size_t keptLength = keepNameBytes(translated.data(), nameLength, kept.data(), kTransNameMax);
  std::vector<char> path(pathRoom);
  std::memcpy(path.data(), in, tmplLength);
  path[tmplLength] = '\0';
  std::size_t at = static_cast<std::size_t>(qelvm::locateName(path.data()) - path.data());
  placeName(path.data(), pathRoom, at, kept.data(), keptLength);

  // The language path: directory = template, language = the name bytes up
  // to a 0 byte, in an out buffer of data[0] + 1 bytes.
  std::size_t outRoom = static_cast<std::size_t>(data[0]) + 1;
  std::vector<char> out(outRoom);
  std::size_t dirChars = tmplLength < outRoom - 1 ? tmplLength : outRoom - 1;
  std::size_t langChars = qelvm::boundedLength(name, nameLength);
  std::vector<char> lang(name, name + langChars);
  lang.push_back('\0');
  std::memcpy(out.data(), in, dirChars);
  out[dirChars] = '\0';
  appendProfileLanguage(out.data(), outRoom, dirChars, lang.data(), langChars);
  std::memcpy(out.data(), in, dirChars);
  out[dirChars] = '\0';
  appendRegistryLanguage(out.data(), outRoom, dirChars + 1, lang.data(), langChars + 1);
  return 0;
}
