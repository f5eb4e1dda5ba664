// Native files through the library's file manager.
#include "libfile.h"

#include <string.h>

#include <algorithm>

#include "cli.h"

namespace qelvm::tool {

bool LibFile::init(const std::string &path, VMDWord tag) {
  path_ = path;
  FMWInitFS(&spec_, path.c_str(), tag);
  // A path whose full form does not fit leaves a name without a zero.
  bool fits = memchr(spec_.name, 0, sizeof spec_.name) != nullptr;
  return fits && spec_.name[0] != 0 && !(spec_.flags & FSF_TEMP);
}

VMError LibFile::open(VMDWord mode) {
  VMError status = FMOpen(&spec_, mode);
  open_ = status == 0;
  return status;
}

VMError LibFile::create() {
  VMError status = FMOpenCreate(&spec_);
  open_ = status == 0;
  return status;
}

void LibFile::close() {
  if (open_) FMClose(&spec_);
  open_ = false;
}

void LibFile::remove() {
  FMDelete(&spec_);
  open_ = false;
}

VMError readPieces(FileSpec *spec, uint32_t pos, void *dst, uint32_t count) {
  auto *p = static_cast<char *>(dst);
  while (count) {
    uint32_t n = std::min(count, kPieceBytes);
    VMError status = FMRead(spec, pos, static_cast<VMWord>(n), p);
    if (status) return status;
    pos += n, p += n, count -= n;
  }
  return 0;
}

VMError writePieces(FileSpec *spec, uint32_t pos, const void *src, uint32_t count) {
  auto *p = static_cast<const char *>(src);
  while (count) {
    uint32_t n = std::min(count, kPieceBytes);
    VMError status = FMWrite(spec, pos, static_cast<VMWord>(n), p);
    if (status) return status;
    pos += n, p += n, count -= n;
  }
  return 0;
}

bool initPath(LibFile &file, const std::string &cmd, const std::string &path) {
  if (file.init(path)) return true;
  failText(cmd + " " + path, "not a usable file name");
  return false;
}

int openInOut(const std::string &cmd, const std::string &inPath, const std::string &outPath,
              LibFile &in, LibFile &out) {
  if (!initPath(in, cmd, inPath) || !initPath(out, cmd, outPath)) return kExitFailure;
  if (FMSameFile(in.spec(), out.spec()))
    return failText(cmd + " " + inPath, "input and output are the same file");
  if (VMError st = in.open(FM_MODE_READ)) return fail(cmd + " " + inPath, st);
  return kExitOk;
}

}  // namespace qelvm::tool
