// Fault sweeps of the library's families: each scenario is a host's main
// use of a family, run once per failure point of the platform calls it
// makes (see sweep.h for what every run must hold).
//
//   1. Memory blocks, full names and temporary names
#include <windows.h>

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "fm/scratch.h"
#include "qelvm32.h"
#include "reliability/sweep.h"

namespace {

using qelvm::test::Scratch;

class FaultSweep : public Scratch {};

// The host frees a block the library handed it; it must come unlocked.
void hostFree(rel::Run &run, HGLOBAL block, const char *what) {
  if (!block) return;
  if (rel::handOver(block) != 0) run.problem(std::string(what) + " was handed over locked");
  GlobalFree(block);
}

// ---- 1. Memory blocks, full names and temporary names ------------------------

TEST_F(FaultSweep, MemoryBlocksAndNames) {
  const std::string dir = this->dir();
  rel::Scenario s;
  s.family = "memory blocks, full names, temporary names";
  s.reset = [] {};
  s.body = [dir](rel::Run &run) {
    // A fixed block keeps its bytes across a resize.
    auto *p = static_cast<unsigned char *>(MMGlobalFixAlloc(1000));
    if (!run.value("MMGlobalFixAlloc", p != nullptr)) return false;
    memset(p, 0x5a, 1000);
    auto *q = static_cast<unsigned char *>(MMGlobalFixReAlloc(p, 5000));
    if (!run.value("MMGlobalFixReAlloc", q != nullptr)) {
      // The old block is still the host's to free (its address holds).
      MMGlobalFixFree(p);
      return false;
    }
    for (int i = 0; i < 1000; ++i)
      if (q[i] != 0x5a) {
        run.problem("MMGlobalFixReAlloc lost the block's bytes");
        break;
      }
    MMGlobalFixFree(q);

    // The largest block: the host's, unlocked.
    VMWord size = 0xa5a5;
    VMHandle big = MMAllocLargest(&size);
    if (!run.value("MMAllocLargest", big != nullptr)) return false;
    if (size % 2048 != 0 || size == 0) run.problem("MMAllocLargest size not a multiple of 2048");
    VMError st = MMResizeHandle(&big, 100);
    hostFree(run, static_cast<HGLOBAL>(big), "MMAllocLargest's block");
    if (!run.ok("MMResizeHandle", st)) return false;

    // A full name comes in a block of the host's.
    FileSpec spec;
    memset(&spec, 0xa5, sizeof spec);
    FMWInitFS(&spec, (dir + "\\name.dat").c_str(), 0);
    VMHandle full = reinterpret_cast<VMHandle>(0xa5a5a5a5);
    st = FMFullName(&spec, 1, &full);
    if (!run.ok("FMFullName", st)) {
      if (full) run.problem("FMFullName failed but left a handle");
      return false;
    }
    const char *text = static_cast<const char *>(GlobalLock(full));
    if (!text || std::string(text) != dir + "\\") run.problem("FMFullName's directory is wrong");
    GlobalUnlock(full);
    hostFree(run, static_cast<HGLOBAL>(full), "FMFullName's block");

    // Case-insensitive compare through two global copies.
    if (!run.value("vstrncmpi", vstrncmpi("abd", "ABC", 3) == 1)) return false;

    // A temporary name made in a given directory.
    FileSpec temp;
    memset(&temp, 0xa5, sizeof temp);
    FMWInitFS(&temp, "", 'r' | 'e' << 8 | 'l' << 16);
    strcpy(temp.name, (dir + "\\x").c_str());
    st = FMCreateTempName(&temp);
    if (!run.ok("FMCreateTempName", st)) return false;
    if (GetFileAttributesA(temp.name) == INVALID_FILE_ATTRIBUTES)
      run.problem("FMCreateTempName made no file");
    DeleteFileA(temp.name);
    return true;
  };
  EXPECT_GT(rel::sweep(s), 0);
}

}  // namespace
