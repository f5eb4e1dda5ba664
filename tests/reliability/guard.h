// Guarded memory for hostile-input tests: a block of exactly the size a
// call is given, with 32 canary bytes on each side and an inaccessible page
// right after the trailing canaries.  A write just outside the block
// changes a canary; a read or write that runs on (an unterminated string
// followed too far) reaches the page, which a vectored exception handler
// records before any handler inside the platform could swallow it: the
// page is then opened so that the call can finish, and the violation is
// reported by violations().
#pragma once

#include <cstddef>

#include <string>

#include <windows.h>

namespace rel {

class Guarded {
 public:
  // size bytes (0 allowed), filled with `fill` (fresh memory: 0xa5).
  explicit Guarded(std::size_t size, unsigned char fill = 0xa5, const char *label = "buffer");
  ~Guarded();
  Guarded(const Guarded &) = delete;
  Guarded &operator=(const Guarded &) = delete;

  char *data() { return data_; }
  template <class T>
  T *as() {
    return reinterpret_cast<T *>(data_);
  }
  std::size_t size() const { return size_; }

  // Both canary runs unchanged and the guard page never reached.
  bool intact() const;
  // What went wrong, for the failure message ("" when intact).
  std::string damage() const;

 private:
  char *base_ = nullptr;
  char *data_ = nullptr;
  std::size_t size_ = 0, pages_ = 0;
  std::string label_;
};

// Guard-page hits recorded since the last call (and clears the record):
// one line each, naming the block and the offset past its end.
std::string violations();

}  // namespace rel
