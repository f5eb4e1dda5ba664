// The rename's move for platforms without a replacing move: the file at the
// new name is parked beside it and put back when the move fails.
#include <gtest/gtest.h>

#include "support/scratch.h"
#include "fm/wholefile_core.h"
#include "support/status.h"

namespace {

using qelvm::test::Scratch;

class MoveAside : public Scratch {};

TEST_F(MoveAside, ReplacesOnlyWhenTheMoveSucceeds) {
  struct Case {
    const char *from, *to;  // names in the scratch directory
    bool fromExists, toExists;
    VMError status;
    const char *atTo;  // content at `to` afterwards
  } cases[] = {
      {"a.txt", "b.txt", true, true, VME_OK, "from"},
      {"a.txt", "b.txt", true, false, VME_OK, "from"},
      {"a.txt", "b.txt", false, true, ERROR_FILE_NOT_FOUND, "to"},
      {"a.txt", "A.TXT", true, false, VME_OK, "from"},  // one file: a change of case
  };
  for (const Case &c : cases) {
    DeleteFileA(path(c.from).c_str());
    DeleteFileA(path(c.to).c_str());
    if (c.toExists) writeFile(path(c.to), "to");
    if (c.fromExists) writeFile(path(c.from), "from");
    EXPECT_STATUS(qelvm::fm::moveAside(path(c.from).c_str(), path(c.to).c_str()), c.status)
        << c.from << " -> " << c.to;
    EXPECT_EQ(readFile(path(c.to)), c.atTo);
    // Nothing parked is left behind.
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(path("qvm*").c_str(), &entry);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE);
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
  }
}

}  // namespace
