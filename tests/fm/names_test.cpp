// Names and paths through the DLL, as a host calls them.
#include <cstring>

#include <string>

#include <gtest/gtest.h>

#include "support/scratch.h"
#include "qelvm32.h"
#include "support/status.h"

namespace {

using qelvm::test::Scratch;

class Names : public Scratch {};

TEST_F(Names, WInitFSFillsANativeFileSpec) {
  struct Case {
    const char *path;
    std::string name;
    VMByte flags;
  } cases[] = {
      {"a.txt", path("a.txt"), 0}, {"sub\\..\\b.dat", path("b.dat"), 0},
      {"D:", "D:", FSF_TEMP},      {"", "", FSF_TEMP},
      {nullptr, "", FSF_TEMP},
  };
  for (const Case &c : cases) {
    FileSpec spec;
    // Junk in every byte first, so a field that FMWInitFS leaves unset shows up as 0xa5 instead of
    // passing as zero.
    std::memset(&spec, 0xa5, sizeof spec);
    FMWInitFS(&spec, c.path, 0x00505251);
    EXPECT_EQ(spec.fsId, 0);
    EXPECT_EQ(spec.tag, 0x00505251u);
    EXPECT_EQ(spec.flags, c.flags) << (c.path ? c.path : "(null)");
    EXPECT_STREQ(spec.name, c.name.c_str());
    EXPECT_EQ(spec.curPos, 0u);
    EXPECT_EQ(spec.osHandle, 0u);
    for (VMByte b : spec.reserved) EXPECT_EQ(b, 0);
  }
  FMWInitFS(nullptr, "a.txt", 0);  // nothing to fill
}

TEST_F(Names, WInitFSKeepsOnlyAFullFormThatFits) {
  // Relative names whose full form in the scratch directory is exactly 259
  // characters (fits with its zero) and 260 (does not).
  std::size_t room = 259 - (dir().size() + 1);
  ASSERT_GT(room, 10u);
  // With a 40-character directory, room is 259 - 41 = 218, the 41 being the directory and its
  // backslash. `huge` is longer than the name field even before a directory is put in front.
  std::string fits(room, 'f'), over(room + 1, 'o'), huge(600, 'h');
  FileSpec spec = nativeSpec(fits);
  EXPECT_EQ(std::strlen(spec.name), 259u);
  EXPECT_EQ(std::string(spec.name), path(fits));
  // A full form that does not fit fills the whole name with '|', which no
  // file name holds, and leaves no zero in it: the record names no file.
  for (const std::string &name : {over, huge}) {
    spec = nativeSpec(name, 7);
    const unsigned char *bytes = (const unsigned char *)&spec;
    // Every byte but the tag's is checked, so no part of the name may keep a half-built path. The
    // tag is left out here and compared by value below.
    for (std::size_t i = 0; i < sizeof spec; ++i) {
      bool inName = i >= offsetof(FileSpec, name) && i < offsetof(FileSpec, osHandle);
      bool inTag = i >= offsetof(FileSpec, tag) && i < offsetof(FileSpec, curPos);
      if (!inTag) {
        ASSERT_EQ(bytes[i], inName ? '|' : 0) << name.size() << " byte " << i;
      }
    }
    EXPECT_EQ(spec.tag, 7u);
    // FSF_TEMP stays clear, which tells a name that is too long from an empty or null one.
    EXPECT_EQ(spec.flags, 0);
  }
}

TEST_F(Names, FullNameCopiesTheNameIntoACallerOwnedBlock) {
  struct Case {
    const char *name;
    VMBool dirOnly;
    const char *text;
  } cases[] = {
      {"C:\\a\\b.txt", 0, "C:\\a\\b.txt"},
      {"C:\\a\\b.txt", 1, "C:\\a\\"},
      {"C:\\a\\", 1, "C:\\a\\"},
      {"plain", 1, ""},
      {"", 0, ""},
  };
  for (const Case &c : cases) {
    FileSpec spec;
    std::memset(&spec, 0xa5, sizeof spec);
    std::strcpy(spec.name, c.name);
    spec.fsId = 3;  // the name is copied whatever the file system
    VMHandle block = (VMHandle)0xdeadbeef;
    ASSERT_STATUS(FMFullName(&spec, c.dirOnly, &block), VME_OK);
    ASSERT_NE(block, nullptr);
    // The block is sized for the whole name even when only the directory is asked for:
    // "C:\a\b.txt" needs 11 bytes, though its directory text takes 6.
    EXPECT_GE(GlobalSize(block), std::strlen(c.name) + 1);
    // The block comes back with a lock count of zero, so the one lock and unlock below balance
    // before the caller frees it.
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u) << "left locked";
    EXPECT_STREQ((const char *)GlobalLock(block), c.text);
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

TEST_F(Names, FullNameOfAnUnterminatedFieldStaysInsideIt) {
  FileSpec spec;
  // No zero anywhere in the record: a copy that only looked for the terminator would run on
  // through the fields after the name.
  std::memset(&spec, 'z', sizeof spec);
  VMHandle block = nullptr;
  ASSERT_STATUS(FMFullName(&spec, 0, &block), VME_OK);
  // All 260 characters arrive, and the zero that ends them is added in the block, as the field has
  // none.
  EXPECT_EQ(std::string((const char *)GlobalLock(block)), std::string(260, 'z'));
  GlobalUnlock(block);
  GlobalFree(block);

  // A non-null start value proves that the failing call itself clears the handle.
  VMHandle out = (VMHandle)0xdeadbeef;
  EXPECT_STATUS(FMFullName(nullptr, 0, &out), VME_NOSPEC);
  EXPECT_EQ(out, nullptr);
  EXPECT_STATUS(FMFullName(&spec, 0, nullptr), VME_NOSPEC);
}

TEST_F(Names, RecordConversionsStayInsideTheirRecords) {
  FileSpec spec;
  std::memset(&spec, 0xa5, sizeof spec);
  std::strcpy(spec.name, std::string(200, 'n').c_str());
  spec.flags = 0xFF;
  // The 16 bytes behind the record are a guard area; the loop below finds any write past its end.
  unsigned char old[sizeof(OldFileSpec) + 16];
  std::memset(old, 0xa5, sizeof old);
  FMNewToOld(&spec, (OldFileSpec *)old);
  const OldFileSpec *o = (const OldFileSpec *)old;
  EXPECT_EQ(o->flags, 7);
  EXPECT_EQ(std::strlen(o->path), 127u);
  for (std::size_t i = sizeof(OldFileSpec); i < sizeof old; ++i) ASSERT_EQ(old[i], 0xa5) << i;

  FileSpec5 v5;
  std::memset(&v5, 'v', sizeof v5);
  std::memset(&spec, 0xa5, sizeof spec);
  FileSpec5to6(&v5, &spec);
  EXPECT_EQ(std::memcmp(&spec, &v5, sizeof v5), 0);
  // The source is all 'v', so this zero comes from the clearing and not the copy. It ends a name
  // that had no terminator of its own.
  EXPECT_EQ(spec.name[126], 0);
  EXPECT_EQ(spec.osHandle, 0u);
  FMNewToOld(nullptr, (OldFileSpec *)old);
  FileSpec5to6(nullptr, &spec);
}

TEST_F(Names, PathQueriesThroughTheExports) {
  const char *path = "C:\\dir.d\\Name.Tar.GZ";
  EXPECT_EQ(FMLocateName(path), path + 9);
  // The extension starts after the last dot: 9 characters of directory and 9 of "Name.Tar." give
  // 18.
  EXPECT_EQ(FMLocateExt(path), path + 18);
  EXPECT_EQ(FMLocateName(nullptr), nullptr);
  EXPECT_EQ(FMLocateExt("C:\\dir.d\\name"), nullptr);

  // Case is ignored, and a dot in a directory name does not count. An empty extension matches
  // "a.", which ends in a dot, but not "a", which has none.
  struct Case {
    const char *path;
    const char *ext;
    VMBool has;
  } cases[] = {
      {"a.TXT", "txt", 1}, {"a.txt", "TxT", 1}, {"a.txt", "doc", 0},   {"dir.txt\\a", "txt", 0},
      {"a.", "", 1},       {"a", "", 0},        {"a.txt", nullptr, 0}, {nullptr, "txt", 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FMFileHasExt(c.path, c.ext), c.has) << (c.path ? c.path : "(null)");

  char out[300];
  std::memset(out, 0xa5, sizeof out);
  EXPECT_EQ(FMExtractDirectory("C:dir/sub\\f.x", out), out);
  EXPECT_STREQ(out, "C:dir/sub\\");
  EXPECT_STREQ(FMExtractDirectory(nullptr, out), "");

  std::memset(out, 0xa5, sizeof out);
  // The root takes 12 characters and its zero, so 13 is the smallest size that holds it. One byte
  // less gives an empty string, not a cut root.
  FMGetRootPathName("\\\\srv\\share\\d\\f", out, 13);
  EXPECT_STREQ(out, "\\\\srv\\share\\");
  std::memset(out, 0xa5, sizeof out);
  FMGetRootPathName("\\\\srv\\share\\d\\f", out, 12);
  EXPECT_STREQ(out, "");
  for (std::size_t i = 12; i < sizeof out; ++i) ASSERT_EQ((unsigned char)out[i], 0xa5) << i;
}

}  // namespace
