// Clipboard files under Wine (no display needed): bytes written through the
// library read back with the platform's own clipboard calls, and the
// reverse.  The clipboard is opened with a message-only window as its
// owner, so that another thread can tell whether it was left open.
#include <cstring>

#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "qelvm32.h"
#include "support/status.h"

namespace {

DWORD WINAPI tryOpen(LPVOID result) {
  BOOL opened = OpenClipboard(nullptr);
  if (opened) CloseClipboard();
  *static_cast<BOOL *>(result) = opened;
  return 0;
}

// Whether the clipboard is free: another thread can open it.
bool clipboardClosed() {
  BOOL opened = FALSE;
  HANDLE thread = CreateThread(nullptr, 0, tryOpen, &opened, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return opened != FALSE;
}

class ClipFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = CreateWindowExA(0, "STATIC", "clip", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(owner, nullptr);
    // One format per test process: parallel tests share the clipboard.
    format = RegisterClipboardFormatA(
        ("qelvm clip test " + std::to_string(GetCurrentProcessId())).c_str());
    ASSERT_NE(format, 0u);
    ASSERT_STATUS(CFInstallSFM(&id), VME_OK);
    ASSERT_GT(id, 0);
  }
  void TearDown() override {
    CFUninstallSFM();
    DestroyWindow(owner);
  }

  VMDWord ownerArg() const { return static_cast<VMDWord>(reinterpret_cast<ULONG_PTR>(owner)); }

  FileSpec spec(VMDWord fmt) {
    FileSpec s;
    std::memset(&s, 0xa5, sizeof s);
    EXPECT_STATUS(FMCreateSpec(&s, id, 0, "clip", fmt, ownerArg()), VME_OK);
    return s;
  }

  // Places bytes on the clipboard under format with the platform's calls.
  void put(const std::string &bytes) {
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    EXPECT_NE(SetClipboardData(format, block), nullptr);
    CloseClipboard();
  }

  // The clipboard's bytes under format, or "(none)".
  std::string get() {
    if (!OpenClipboard(owner)) return "(cannot open)";
    std::string bytes = "(none)";
    if (HANDLE data = GetClipboardData(format)) {
      const char *p = static_cast<const char *>(GlobalLock(data));
      bytes.assign(p, GlobalSize(data));
      GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
  }

  // Empties the clipboard, leaving it owned: the way a host prepares it
  // before a clipboard file is written.
  void empty() {
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    CloseClipboard();
  }

  HWND owner = nullptr;
  UINT format = 0;
  VMShort id = -1;
};

TEST_F(ClipFiles, WrittenBytesLandOnTheClipboardAtClose) {
  empty();
  FileSpec s = spec(format);
  EXPECT_EQ(CF_FIELDS(&s)->clipFormat, format);
  EXPECT_EQ(CF_FIELDS(&s)->clipOwner, ownerArg());
  ASSERT_STATUS(FMOpenCreate(&s), VME_OK);
  EXPECT_FALSE(clipboardClosed());  // held for the whole time the file is open
  ASSERT_STATUS(FMWrite(&s, 0, 5, "hello"), VME_OK);
  ASSERT_STATUS(FMWrite(&s, 5, 6, " world"), VME_OK);
  EXPECT_EQ(FMGetEOF(&s), 11u);
  FMClose(&s);
  EXPECT_TRUE(clipboardClosed());
  EXPECT_EQ(get(), "hello world");
}

TEST_F(ClipFiles, ClipboardDataReadsAsAFile) {
  put("from the platform");
  FileSpec s = spec(format);
  ASSERT_STATUS(FMOpen(&s, 0), VME_OK);
  EXPECT_FALSE(clipboardClosed());
  EXPECT_EQ(FMGetEOF(&s), 17u);
  char buffer[32];
  std::memset(buffer, 0xa5, sizeof buffer);
  ASSERT_STATUS(FMRead(&s, 9, 8, buffer), VME_OK);
  EXPECT_EQ(std::string(buffer, 8), "platform");
  EXPECT_STATUS(FMRead(&s, 10, 8, buffer), VME_EOF);  // past the end: nothing copied
  EXPECT_STATUS(FMWrite(&s, 0, 4, "nope"), VME_READONLY);
  EXPECT_STATUS(FMSetEOF(&s, 3), VME_READONLY);
  FMClose(&s);
  EXPECT_TRUE(clipboardClosed());
  EXPECT_EQ(get(), "from the platform");  // read in place, never freed
}

TEST_F(ClipFiles, OpeningFailuresLeaveTheClipboardClosed) {
  put("data");
  UINT other = RegisterClipboardFormatA("qelvm clip test: never set");
  struct Case {
    VMDWord fmt;
    bool create;
    VMDWord mode;
    VMError status;
  };
  const Case cases[] = {
      {format, false, 1, VME_OPEN},  // clipboard data cannot be written
      {format, false, 300, VME_OPEN},
      {other, false, 0, VME_OPEN},  // no data of the format
      {0, false, 0, VME_OPEN},
      {0, true, 0, VME_CREATE},  // format 0: the clipboard is not even opened
  };
  for (const Case &c : cases) {
    FileSpec s = spec(c.fmt);
    VMError status = c.create ? FMOpenCreate(&s) : FMOpen(&s, c.mode);
    EXPECT_STATUS(status, c.status) << c.fmt << " " << c.mode;
    EXPECT_EQ(s.flags & FSF_OPEN, 0);
    EXPECT_TRUE(clipboardClosed()) << c.fmt << " " << c.mode;
    FMClose(&s);  // a close after the refusal must not touch the clipboard
  }
  EXPECT_EQ(get(), "data");
}

// Another window holds the clipboard on a thread of its own until `done`.
struct Holder {
  HWND window;
  HANDLE ready, done;
};

DWORD WINAPI holdClipboard(LPVOID p) {
  Holder *h = static_cast<Holder *>(p);
  BOOL opened = OpenClipboard(h->window);
  SetEvent(h->ready);
  WaitForSingleObject(h->done, INFINITE);
  if (opened) CloseClipboard();
  return 0;
}

TEST_F(ClipFiles, AClipboardHeldByAnotherWindowCannotBeOpened) {
  put("data");
  Holder h{CreateWindowExA(0, "STATIC", "holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                           nullptr),
           CreateEventA(nullptr, TRUE, FALSE, nullptr),
           CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  HANDLE thread = CreateThread(nullptr, 0, holdClipboard, &h, 0, nullptr);
  WaitForSingleObject(h.ready, INFINITE);
  FileSpec s = spec(format);
  EXPECT_STATUS(FMOpenCreate(&s), VME_CREATE);
  EXPECT_STATUS(FMOpen(&s, 0), VME_OPEN);
  SetEvent(h.done);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  CloseHandle(h.ready);
  CloseHandle(h.done);
  DestroyWindow(h.window);
  EXPECT_EQ(get(), "data");
}

TEST_F(ClipFiles, DeleteOnlyClosesAndSameFileComparesFormats) {
  put("keep");
  FileSpec s = spec(format);
  FMDelete(&s);
  EXPECT_EQ(get(), "keep");
  ASSERT_STATUS(FMOpen(&s, 0), VME_OK);
  FMDelete(&s);  // closes the open file; the data stays
  EXPECT_TRUE(clipboardClosed());
  EXPECT_EQ(s.flags & FSF_OPEN, 0);
  EXPECT_EQ(get(), "keep");

  FileSpec a = spec(format), b = spec(format), c = spec(format + 1);
  EXPECT_NE(FMSameFile(&a, &b), 0);
  EXPECT_EQ(FMSameFile(&a, &c), 0);
}

TEST_F(ClipFiles, FormatAndInstallCount) {
  FileSpec s = spec(0x1C0DE);  // the low 16 bits serve
  EXPECT_EQ(CFFormat(&s), 0xC0DE);
  FileSpec native;
  std::memset(&native, 0xa5, sizeof native);
  FMWInitFS(&native, "C:\\x.txt", 0);
  EXPECT_EQ(CFFormat(&native), 0);
  EXPECT_EQ(CFFormat(nullptr), 0);
  VMShort memId = -1;
  ASSERT_STATUS(MFInstallSFM(&memId), VME_OK);
  FileSpec memory;
  std::memset(&memory, 0xa5, sizeof memory);
  ASSERT_STATUS(FMCreateSpec(&memory, memId, 0, "m", 0), VME_OK);
  EXPECT_EQ(CFFormat(&memory), 0);
  MFUninstallSFM();

  VMShort again = 0;
  ASSERT_STATUS(CFInstallSFM(&again), VME_OK);
  EXPECT_EQ(again, id);
  CFUninstallSFM();
  EXPECT_EQ(CFFormat(&s), 0xC0DE);  // still installed once
  CFUninstallSFM();
  EXPECT_EQ(CFFormat(&s), 0);
  EXPECT_STATUS(FMOpen(&s, 0), VME_BADFS);
  CFUninstallSFM();                          // nothing left to count off
  ASSERT_STATUS(CFInstallSFM(&id), VME_OK);  // for TearDown
}

TEST(CFInstallSFM, AFailedInstallLeavesTheIdentifierVariableAlone) {
  // Fill the registry: 936 entries are all its 16-bit table size holds.
  static const SFMProcs empty = {};
  VMShort fs = 0;
  int installed = 0;
  while (FMInstall(&empty, &fs) == VME_OK && installed < 2000) ++installed;
  ASSERT_EQ(installed, 936);
  VMShort untouched = 0x5A5A;
  EXPECT_NE(CFInstallSFM(&untouched), VME_OK);
  EXPECT_EQ(untouched, 0x5A5A);
  FMUninstall(fs);  // room for one
  EXPECT_STATUS(CFInstallSFM(&untouched), VME_OK);
  EXPECT_EQ(untouched, fs);
  CFUninstallSFM();
}

}  // namespace
