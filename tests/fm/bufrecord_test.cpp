// The registry lending buffering records to the buffering layer.
#include <gtest/gtest.h>

#include "fm/registry_core.h"

namespace {

using namespace qelvm::fm;

const SFMProcs kNothing = {};

TEST(BufRecord, LibraryRecordsAndEntryRecords) {
  // Native files may be buffered, with no default sizes; FS_RESERVED has
  // nothing allowed.  Neither needs an installed file system.
  FMBufFSParms *native = borrowBufRecord(FS_NATIVE);
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->allowWrite, 1u);
  EXPECT_EQ(native->allowRead, 1u);
  EXPECT_EQ(native->dflt.writeSize | native->dflt.readSize | native->dflt.readCount, 0u);
  returnBufRecord(FS_NATIVE);
  FMBufFSParms *reserved = borrowBufRecord(FS_RESERVED);
  ASSERT_NE(reserved, nullptr);
  EXPECT_EQ(reserved->allowWrite | reserved->allowRead, 0u);
  reserved->allowRead = 1;
  returnBufRecord(FS_RESERVED);

  for (VMShort id : {-1, 1, static_cast<int>(FS_STORAGE), 0x7FFF}) EXPECT_EQ(borrowBufRecord(id), nullptr) << id;

  VMShort id = 0;
  ASSERT_EQ(FMInstall(&kNothing, &id), 0);
  VMShort storage = FS_STORAGE;
  ASSERT_EQ(FMInstall(&kNothing, &storage), 0);
  for (VMShort fs : {id, storage}) {
    FMBufFSParms *record = borrowBufRecord(fs);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->allowWrite | record->allowRead | record->dflt.writeSize, 0u);  // cleared at install
    record->allowWrite = 7;
    returnBufRecord(fs);
  }
  EXPECT_EQ(borrowBufRecord(id)->allowWrite, 7u);
  returnBufRecord(id);

  // Reinstalling clears an entry's record; FS_RESERVED's outlives it.
  FMUninstall(storage);
  VMShort again = FS_RESERVED;
  ASSERT_EQ(FMInstall(&kNothing, &again), 0);
  FMUninstall(FS_RESERVED);
  ASSERT_EQ(FMInstall(&kNothing, &again), 0);
  EXPECT_EQ(borrowBufRecord(FS_RESERVED)->allowRead, 1u);
  FMUninstall(id);
  ASSERT_EQ(FMInstall(&kNothing, &id), 0);
  EXPECT_EQ(borrowBufRecord(id)->allowWrite, 0u);
  returnBufRecord(id);
}

}  // namespace
