// Module check core over a small PE image made in memory: a match, each
// field that differs, and headers that are cut short or are not PE.
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "frame/vdicheck_core.h"

namespace {

// The image's bytes; a read outside them is a fault of the caller.
class MemoryReader final : public qelvm::VdiReader {
 public:
  explicit MemoryReader(const std::vector<VMByte> &bytes) : bytes_(bytes) {}
  bool readAt(VMDWord pos, void *buffer, unsigned count) override {
    if (pos > bytes_.size() || bytes_.size() - pos < count) {
      ADD_FAILURE() << "read of " << count << " bytes at " << pos << " past the file";
      return false;
    }
    std::memcpy(buffer, bytes_.data() + pos, count);
    return true;
  }

 private:
  const std::vector<VMByte> &bytes_;
};

constexpr VMDWord kPe = 0x80;

void put16(std::vector<VMByte> &b, VMDWord at, VMWord v) {
  b[at] = static_cast<VMByte>(v);
  b[at + 1] = static_cast<VMByte>(v >> 8);
}
void put32(std::vector<VMByte> &b, VMDWord at, VMDWord v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<VMByte>(v >> (8 * i));
}

// A 512-byte PE32 image and the descriptor stamped for it.
std::vector<VMByte> image() {
  std::vector<VMByte> b(512, 0xa5);
  b[0] = 'M';
  b[1] = 'Z';
  put32(b, 0x3C, kPe);
  std::memcpy(&b[kPe], "PE\0\0", 4);
  put16(b, kPe + 4, 0x14C);         // Machine
  put16(b, kPe + 6, 3);             // NumberOfSections
  put32(b, kPe + 8, 0x12345678);    // TimeDateStamp
  put16(b, kPe + 20, 0xE0);         // SizeOfOptionalHeader
  put16(b, kPe + 24, 0x10B);        // Magic
  put32(b, kPe + 24 + 56, 0x9000);  // SizeOfImage
  put32(b, kPe + 24 + 64, 0xBEEF);  // CheckSum
  return b;
}
const VDIDescriptor kStamp = {24, 512, 0x14C, 3, 0x12345678, 0x9000, 0xBEEF};

VMError check(const std::vector<VMByte> &bytes, const VDIDescriptor &desc) {
  MemoryReader reader(bytes);
  return qelvm::checkModule(reader, static_cast<VMDWord>(bytes.size()), desc);
}

TEST(VdiCheckCore, MatchesOnlyTheStampedFile) {
  EXPECT_EQ(check(image(), kStamp), VME_OK);
  VDIDescriptor longer = kStamp;
  longer.size = 100;  // a later, longer record
  EXPECT_EQ(check(image(), longer), VME_OK);

  const std::function<void(VDIDescriptor &)> changes[] = {
      [](VDIDescriptor &d) { d.fileSize = 511; },
      [](VDIDescriptor &d) { d.machine = 0x8664; },
      [](VDIDescriptor &d) { d.numberOfSections = 4; },
      [](VDIDescriptor &d) { d.timeDateStamp = 0; },
      [](VDIDescriptor &d) { d.sizeOfImage = 0x8000; },
      [](VDIDescriptor &d) { d.checkSum = 0; },
      [](VDIDescriptor &d) { d.size = 23; },
  };
  for (const auto &change : changes) {
    VDIDescriptor d = kStamp;
    change(d);
    EXPECT_EQ(check(image(), d), VME_FAILED);
  }
}

TEST(VdiCheckCore, ShortOrForeignFilesAreTransferErrors) {
  const std::function<void(std::vector<VMByte> &)> faults[] = {
      [](std::vector<VMByte> &b) { b.resize(63); },
      [](std::vector<VMByte> &b) { b[1] = 'X'; },
      [](std::vector<VMByte> &b) { put32(b, 0x3C, 512 - 91); },  // headers cut by one byte
      [](std::vector<VMByte> &b) { put32(b, 0x3C, 0xFFFFFFF0); },
      [](std::vector<VMByte> &b) { b[kPe + 2] = 'X'; },
      [](std::vector<VMByte> &b) { put16(b, kPe + 24, 0x107); },
      [](std::vector<VMByte> &b) { put16(b, kPe + 20, 67); },
      [](std::vector<VMByte> &b) { b.resize(kPe + 40); },
  };
  for (const auto &fault : faults) {
    std::vector<VMByte> b = image();
    fault(b);
    VDIDescriptor d = kStamp;
    d.fileSize = static_cast<VMDWord>(b.size());
    EXPECT_EQ(check(b, d), VME_TRANSFER);
  }
}

TEST(VdiCheckCore, HeadersEndingAtTheLastByteAndPe32Plus) {
  std::vector<VMByte> b = image();
  std::vector<VMByte> moved(b.begin(), b.begin() + 64);
  moved.resize(200 + 92, 0xa5);
  std::copy(b.begin() + kPe, b.begin() + kPe + 92, moved.begin() + 200);
  put32(moved, 0x3C, 200);
  put16(moved, 200 + 24, 0x20B);
  VDIDescriptor d = kStamp;
  d.fileSize = static_cast<VMDWord>(moved.size());
  EXPECT_EQ(check(moved, d), VME_OK);
}

// A record that says it is 4 bytes long is read no further (the sanitizers
// of the native build watch the heap block).
TEST(VdiCheckCore, ReadsNoMoreOfTheRecordThanItsSize) {
  std::unique_ptr<VMByte[]> record(new VMByte[4]);
  const VMDWord four = 4;
  std::memcpy(record.get(), &four, 4);
  EXPECT_EQ(check(image(), *reinterpret_cast<const VDIDescriptor *>(record.get())), VME_FAILED);
}

}  // namespace
