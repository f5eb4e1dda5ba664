// What the logic tests share: a fresh store for every test, and nothing
// left held in it afterwards (handles, memory blocks).
#pragma once

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "fm/buffer_core.h"
#include "support/memstore.h"
#include "fm/native_core.h"
#include "fm/open_core.h"
#include "fm/queries_core.h"
#include "fm/registry_core.h"
#include "fm/times_core.h"
#include "fm/transfer_core.h"
#include "fm/wholefile_core.h"
#include "qelvm32.h"
#include "support/bytes.h"
#include "support/status.h"

// The tests call the exports' cores (fmOpen for FMOpen, readCore(...,
// true) for FMRead, ...): the exports themselves are the DLL's thin edges.
namespace qelvm::test {

using namespace qelvm::fm;

class Logic : public ::testing::Test {
 protected:
  void SetUp() override { store().reset(); }
  void TearDown() override {
    EXPECT_EQ(store().openHandles(), 0) << "handles left open";
    EXPECT_EQ(store().liveBlocks(), 0) << "memory blocks left allocated";
  }

  MemStore &disk = store();

  // A native FileSpec of path, as FMWInitFS makes it.
  static FileSpec native(const std::string &path) {
    FileSpec spec;
    fmWInitFS(&spec, path.c_str(), 0);
    return spec;
  }

  // A native file of these bytes, open in mode 300 and given up at once
  // (detached).
  FileSpec detached(const std::string &path, const std::string &bytes) {
    disk.put(path, bytes);
    FileSpec spec = native(path);
    EXPECT_STATUS(fmOpen(&spec, FM_MODE_SHAREWRITE), VME_OK);
    spec.flags |= FSF_DETACHED;
    EXPECT_STATUS(fmFlush(&spec), VME_OK);
    EXPECT_EQ(spec.osHandle, 0u);
    return spec;
  }
};

}  // namespace qelvm::test
