// Guarded memory (see guard.h).
#include "reliability/guard.h"

#include <cstdio>
#include <cstring>

#include <vector>

namespace rel {
namespace {

// Places each block so that its trailing canaries end exactly at an inaccessible page, and lists
// it in g_live while it exists. A fault on such a page reaches onFault, which finds the block in
// that list, adds a line to g_violations, marks the block hit and opens the page. damage()
// combines that mark with a scan of both canary runs.
constexpr std::size_t kCanary = 32;
constexpr unsigned char kCanaryByte = 0xc3;

struct Live {
  char *page;  // the inaccessible page
  char *end;   // one past the block's last byte
  std::string label;
  bool hit;
};
std::vector<Live *> g_live;
std::string g_violations;

LONG CALLBACK onFault(EXCEPTION_POINTERS *info) {
  const EXCEPTION_RECORD *r = info->ExceptionRecord;
  if (r->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || r->NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  char *at = reinterpret_cast<char *>(r->ExceptionInformation[1]);
  for (Live *l : g_live) {
    if (at < l->page || at >= l->page + 4096) continue;
    char line[160];
    // The offset is at least 32, since the page starts right after the trailing canaries.
    std::snprintf(line, sizeof line, "%s past the end of %s (offset %ld beyond it)\n",
                  r->ExceptionInformation[0] ? "write" : "read", l->label.c_str(),
                  static_cast<long>(at - l->end));
    g_violations += line;
    l->hit = true;
    // Resuming repeats the faulting instruction, which would fault again if the page were still
    // closed. It stays open, so later run-ons into it go unrecorded.
    DWORD old;
    VirtualProtect(l->page, 4096, PAGE_READWRITE, &old);  // let the call finish
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

void installHandler() {
  static bool done = false;
  if (!done) AddVectoredExceptionHandler(1, onFault);
  done = true;
}

}  // namespace

Guarded::Guarded(std::size_t size, unsigned char fill, const char *label)
    : size_(size), label_(label) {
  installHandler();
  const std::size_t page = 4096;
  // For 10 bytes, 74 are needed, which rounds up to 4096; with the guard that makes two pages, and
  // data_ starts at offset 4054.
  std::size_t usable = (size + 2 * kCanary + page - 1) / page * page;
  pages_ = usable / page + 1;
  base_ = static_cast<char *>(
      VirtualAlloc(nullptr, pages_ * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  char *guard = base_ + usable;
  DWORD old;
  VirtualProtect(guard, page, PAGE_NOACCESS, &old);
  data_ = guard - kCanary - size;
  std::memset(data_ - kCanary, kCanaryByte, kCanary);
  std::memset(data_, fill, size);
  std::memset(data_ + size, kCanaryByte, kCanary);
  g_live.push_back(new Live{guard, data_ + size, label_, false});
}

Guarded::~Guarded() {
  // Unlisted before the memory is released, because a later allocation may reuse the address.
  for (std::size_t i = 0; i < g_live.size(); ++i) {
    if (g_live[i]->end == data_ + size_) {
      delete g_live[i];
      g_live.erase(g_live.begin() + static_cast<long>(i));
      break;
    }
  }
  VirtualFree(base_, 0, MEM_RELEASE);
}

bool Guarded::intact() const { return damage().empty(); }

std::string Guarded::damage() const {
  std::string out;
  for (std::size_t i = 0; i < kCanary; ++i) {
    if (static_cast<unsigned char>(data_[-1 - static_cast<long>(i)]) != kCanaryByte) {
      out += "written before the start of " + label_ + "; ";
      break;
    }
  }
  for (std::size_t i = 0; i < kCanary; ++i) {
    if (static_cast<unsigned char>(data_[size_ + i]) != kCanaryByte) {
      out += "written past the end of " + label_ + " (byte " + std::to_string(i) + " after it); ";
      break;
    }
  }
  // A read changes no canary, so only this mark reveals it; violations() clears the text but not
  // the mark.
  for (const Live *l : g_live)
    if (l->end == data_ + size_ && l->hit)
      out += "the guard page after " + label_ + " was reached; ";
  return out;
}

std::string violations() {
  std::string v;
  v.swap(g_violations);
  return v;
}

}  // namespace rel
