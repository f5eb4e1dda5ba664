// Module integrity check, platform-free.
//
//   header offsets   the few fields of the DOS and PE headers it compares
//   checkModule      read, validate, compare
#include "frame/vdicheck_core.h"

#include <cstring>

namespace qelvm {

namespace {

// DOS header: "MZ" at 0, the PE header's file offset at 0x3C.
constexpr unsigned kDosHeader = 64;
constexpr unsigned kPeOffsetField = 0x3C;
// PE header: "PE\0\0", then the file header (20 bytes), then the optional
// header, whose SizeOfImage (56) and CheckSum (64) sit at the same offsets
// in PE32 and PE32+.
constexpr unsigned kSignature = 4;
constexpr unsigned kFileHeader = 20;
constexpr unsigned kMachine = kSignature + 0;
constexpr unsigned kSections = kSignature + 2;
constexpr unsigned kStamp = kSignature + 4;
constexpr unsigned kOptionalSize = kSignature + 16;
constexpr unsigned kOptional = kSignature + kFileHeader;
constexpr unsigned kMagic = kOptional + 0;
constexpr unsigned kSizeOfImage = kOptional + 56;
constexpr unsigned kCheckSum = kOptional + 64;
constexpr unsigned kHeadersRead = kCheckSum + 4;  // read from the PE header on
constexpr VMWord kMagicPe32 = 0x10B, kMagicPe32Plus = 0x20B;

VMWord word(const VMByte *p) { return static_cast<VMWord>(p[0] | p[1] << 8); }
VMDWord dword(const VMByte *p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<VMDWord>(p[3]) << 24;
}

}  // namespace

VMError checkModule(VdiReader &file, VMDWord fileSize, const VDIDescriptor &desc) {
  VMByte dos[kDosHeader];
  if (fileSize < kDosHeader || !file.readAt(0, dos, kDosHeader)) return VME_TRANSFER;
  if (dos[0] != 'M' || dos[1] != 'Z') return VME_TRANSFER;
  const VMDWord pe = dword(dos + kPeOffsetField);
  if (pe > fileSize || fileSize - pe < kHeadersRead) return VME_TRANSFER;
  VMByte head[kHeadersRead];
  if (!file.readAt(pe, head, kHeadersRead)) return VME_TRANSFER;
  if (std::memcmp(head, "PE\0\0", kSignature) != 0) return VME_TRANSFER;
  const VMWord magic = word(head + kMagic);
  if ((magic != kMagicPe32 && magic != kMagicPe32Plus) ||
      word(head + kOptionalSize) < kHeadersRead - kOptional)
    return VME_TRANSFER;

  // The caller's record: its size field first, the rest only if it is there.
  if (desc.size < sizeof(VDIDescriptor)) return VME_FAILED;
  const bool same = desc.fileSize == fileSize && desc.machine == word(head + kMachine) &&
                    desc.numberOfSections == word(head + kSections) &&
                    desc.timeDateStamp == dword(head + kStamp) &&
                    desc.sizeOfImage == dword(head + kSizeOfImage) &&
                    desc.checkSum == dword(head + kCheckSum);
  return same ? VME_OK : VME_FAILED;
}

}  // namespace qelvm
