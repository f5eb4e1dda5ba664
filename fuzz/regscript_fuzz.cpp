// Fuzz target: the start-up registry script parser.  Any bytes are a
// script; the source hands them out in chunks of sizes taken from the
// input, and the sink checks what the parser asks of the registry: a key
// is open for every value request and closed exactly once, every name and
// text is a terminated string of at most a line's length, and the parser
// never asks anything outside a section.
//
// Input: byte 0 picks the chunk sizes and which values "exist", byte 1 the
// length of the host directory (0..255 characters); the rest is the script.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/regscript_core.h"

namespace {

using qelvm::kRegLineBuffer;

class ChunkSource final : public qelvm::RegScriptSource {
 public:
  ChunkSource(const std::uint8_t *data, std::size_t size, unsigned pattern)
      : data_(data), size_(size), pattern_(pattern) {}
  unsigned read(void *buffer, unsigned room) override {
    if (at_ == size_) return 0;
    unsigned want = 1 + (pattern_ = pattern_ * 1103515245u + 12345u) % 97;
    if (want > room) want = room;
    if (want > size_ - at_) want = static_cast<unsigned>(size_ - at_);
    std::memcpy(buffer, data_ + at_, want);
    at_ += want;
    return want;
  }

 private:
  const std::uint8_t *data_;
  std::size_t size_, at_ = 0;
  unsigned pattern_;
};

// A string the parser hands out: terminated within a line's room.
void checkText(const char *s) {
  if (!s) return;
  if (std::memchr(s, 0, kRegLineBuffer) == nullptr) std::abort();
}

class CheckingSink final : public qelvm::RegScriptSink {
 public:
  explicit CheckingSink(unsigned exists) : exists_(exists) {}
  ~CheckingSink() {
    if (open_) std::abort();  // a key left open
  }
  bool createKey(qelvm::RegRoot root, const char *subkey) override {
    if (open_ || static_cast<unsigned>(root) > 3) std::abort();
    checkText(subkey);
    open_ = (exists_ = exists_ * 69069u + 1) % 5 != 0;  // some keys cannot be made
    return open_;
  }
  void closeKey() override {
    if (!open_) std::abort();
    open_ = false;
  }
  bool valueExists(const char *name) override {
    if (!open_) std::abort();
    checkText(name);
    return ((exists_ = exists_ * 69069u + 1) >> 16) & 1;
  }
  void setString(const char *name, const char *text) override {
    if (!open_ || !text) std::abort();
    checkText(name);
    checkText(text);
  }
  void setDword(const char *name, VMLong) override {
    if (!open_) std::abort();
    checkText(name);
  }

 private:
  unsigned exists_;
  bool open_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2) return 0;
  std::string hostDir(data[1], 'D');
  if (!hostDir.empty()) hostDir[1 % hostDir.size()] = ':';
  const qelvm::RegScriptDirs dirs = {hostDir.c_str(), data[0] & 1 ? nullptr : "C:\\windows"};
  ChunkSource source(data + 2, size - 2, data[0]);
  CheckingSink sink(data[0]);
  qelvm::importRegScript(source, sink, dirs);
  return 0;
}
