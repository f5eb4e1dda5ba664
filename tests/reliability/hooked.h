// The fixture of the cases that fail or stand in for a platform call of
// the DLL (faults.h, iat.h): a scratch directory of their own, and the
// library's imports hooked.  Each such case sits beside the tests of the
// behaviour it pins, in its subsystem's folder.
#pragma once

#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"
#include "reliability/faults.h"
#include "reliability/iat.h"
#include "reliability/sweep.h"
#include "support/scratch.h"

namespace rel {

class Hooked : public qelvm::test::Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    ASSERT_NE(hookedLibrary(), nullptr);
  }
  // A native file of `bytes` (f.dat in the scratch directory), open for
  // writing.
  FileSpec openFile(const std::string &bytes) {
    writeFile(path("f.dat"), bytes);
    FileSpec f = nativeSpec(path("f.dat"));
    EXPECT_EQ(FMOpen(&f, FM_MODE_WRITE), VME_OK);
    return f;
  }
};

}  // namespace rel
