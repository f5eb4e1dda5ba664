// Native files as the tool reaches them: through the library's file
// manager (FMWInitFS, FMOpen, FMRead, ...), never through the C runtime.
#pragma once

#include <stdint.h>

#include <string>

#include "qelvm32.h"

namespace qelvm::tool {

// The largest piece one FMRead or FMWrite moves here: the library's counts
// are 16-bit.
inline constexpr uint32_t kPieceBytes = 0xF000;

// Whole transfers of any size on any open FileSpec (native or of an
// installed file system), split into pieces the library takes.
VMError readPieces(FileSpec *spec, uint32_t pos, void *dst, uint32_t count);
VMError writePieces(FileSpec *spec, uint32_t pos, const void *src, uint32_t count);

class LibFile {
 public:
  LibFile() = default;
  LibFile(const LibFile &) = delete;
  LibFile &operator=(const LibFile &) = delete;
  ~LibFile() { close(); }

  // Fills the FileSpec from `path`, made absolute by the library.
  // False when no path of its own results (empty, a bare drive, or too long
  // for the 260-byte name): the library would then make a temporary file.
  // `tag` is the library's tag: for a temporary file its bytes are the
  // name's prefix.
  bool init(const std::string &path, VMDWord tag = 0);

  VMError open(VMDWord mode);  // FMOpen; FM_MODE_READ, FM_MODE_WRITE, ...
  VMError create();            // FMOpenCreate: made or emptied, for writing
  void close();                // FMClose when open
  // Closes and deletes the file (FMDelete).
  void remove();

  VMError read(uint32_t pos, void *dst, uint32_t count) {
    return readPieces(&spec_, pos, dst, count);
  }
  VMError write(uint32_t pos, const void *src, uint32_t count) {
    return writePieces(&spec_, pos, src, count);
  }
  uint32_t length() { return FMGetEOF(&spec_); }

  FileSpec *spec() { return &spec_; }
  // The path as the user gave it, for messages.
  const std::string &path() const { return path_; }
  bool isOpen() const { return open_; }

 private:
  FileSpec spec_{};
  std::string path_;
  bool open_ = false;
};

// Fills `file` from `path` for command `cmd`; when the path is not usable,
// reports "qelvm: <cmd> <path>: not a usable file name" and returns false.
bool initPath(LibFile &file, const std::string &cmd, const std::string &path);

// IN and OUT of a command that reads one file into another: both filled,
// OUT not the same file as IN, IN open for reading.  kExitOk, or the exit
// code of the failure it reported.
int openInOut(const std::string &cmd, const std::string &inPath, const std::string &outPath,
              LibFile &in, LibFile &out);

}  // namespace qelvm::tool
