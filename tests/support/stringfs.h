// A file system of the tests' own, to install with FMInstall (or the
// registry's fmInstall): its files are strings kept by the FileSpec's name,
// and it records the count of every transfer it is given.  It grows a file
// only by its setEOF (filling with spaces), as the file manager asks it to
// before a write past the end; a transfer beyond the end is VME_TRANSFER.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qelvm32.h"

namespace qelvm::test {

struct StringFiles {
  std::map<std::string, std::string> files;  // by name
  std::vector<VMDWord> transfers;            // the counts of its reads and writes, in order
  std::vector<VMDWord> writes;               // those of its writes alone
  int removes = 0;
};

// The one set of files (a test clears it: stringFiles() = {}).
inline StringFiles &stringFiles() {
  static StringFiles instance;
  return instance;
}

namespace stringfs {

inline std::string &fileOf(FileSpec *spec) { return stringFiles().files[spec->name]; }

inline VMError QELVMCALLBACK createSpec(FileSpec *, const void *) { return VME_OK; }
inline VMError QELVMCALLBACK openCreate(FileSpec *spec) {
  fileOf(spec).clear();
  return VME_OK;
}
inline VMError QELVMCALLBACK open(FileSpec *spec, VMDWord) {
  return stringFiles().files.count(spec->name) ? VME_OK : VME_OPEN;
}
inline VMError QELVMCALLBACK remove(FileSpec *spec) {
  ++stringFiles().removes;
  stringFiles().files.erase(spec->name);
  return VME_OK;
}
inline VMError QELVMCALLBACK close(FileSpec *) { return VME_OK; }
inline VMError QELVMCALLBACK read(FileSpec *spec, VMDWord pos, VMDWord count, void *buffer) {
  stringFiles().transfers.push_back(count);
  const std::string &f = fileOf(spec);
  if (pos > f.size() || count > f.size() - pos) return VME_TRANSFER;
  std::memcpy(buffer, f.data() + pos, count);
  return VME_OK;
}
inline VMError QELVMCALLBACK write(FileSpec *spec, VMDWord pos, VMDWord count, const void *buffer) {
  stringFiles().transfers.push_back(count);
  stringFiles().writes.push_back(count);
  std::string &f = fileOf(spec);
  if (pos > f.size() || count > f.size() - pos) return VME_TRANSFER;  // setEOF comes first
  std::memcpy(&f[pos], buffer, count);
  return VME_OK;
}
inline VMError QELVMCALLBACK flush(FileSpec *) { return VME_OK; }
inline VMError QELVMCALLBACK setEOF(FileSpec *spec, VMDWord length) {
  fileOf(spec).resize(length, ' ');
  return VME_OK;
}
inline VMDWord QELVMCALLBACK getEOF(FileSpec *spec) {
  return static_cast<VMDWord>(fileOf(spec).size());
}
inline VMBool QELVMCALLBACK sameFile(FileSpec *a, FileSpec *b) {
  return std::strcmp(a->name, b->name) == 0;
}

}  // namespace stringfs

// Its entry points.
inline const SFMProcs kStringFs = {stringfs::createSpec, stringfs::openCreate, stringfs::open,
                                   stringfs::remove,     stringfs::close,      stringfs::read,
                                   stringfs::write,      stringfs::flush,      stringfs::setEOF,
                                   stringfs::getEOF,     stringfs::sameFile};

}  // namespace qelvm::test
