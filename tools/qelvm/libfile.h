// Native files as the tool reaches them: through the library's file
// manager (FMWInitFS, FMOpen, FMRead, ...), never through the C runtime.
//
// Divisions: 1. transfers in pieces  2. LibFile  3. inputs  4. OutputFile,
// a command's output written through a temporary file beside it.
#pragma once

#include <cstdint>

#include <string>

#include "qelvm32.h"

namespace qelvm::tool {

// --- 1. Transfers in pieces ------------------------------------------------
// The largest piece one FMRead or FMWrite moves here: the library's counts
// are 16-bit.
inline constexpr std::uint32_t kPieceBytes = 0xF000;

// Whole transfers of any size on any open FileSpec (native or of an
// installed file system), split into pieces the library takes.
VMError readPieces(FileSpec *spec, std::uint32_t pos, void *dst, std::uint32_t count);
VMError writePieces(FileSpec *spec, std::uint32_t pos, const void *src, std::uint32_t count);

// --- 2. LibFile ------------------------------------------------------------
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

  VMError read(std::uint32_t pos, void *dst, std::uint32_t count) {
    return readPieces(&spec_, pos, dst, count);
  }
  VMError write(std::uint32_t pos, const void *src, std::uint32_t count) {
    return writePieces(&spec_, pos, src, count);
  }
  std::uint32_t length() { return FMGetEOF(&spec_); }
  // The length as the library has it, told apart from a length it cannot
  // have: `FMGetEOF` gives 0 for an empty file and for one it cannot
  // measure (2^31 bytes or more, beyond the library's limit), and
  // `FMSeek(spec, 0)` then tells them apart, succeeding only on an empty
  // file.  A closed file is opened for reading for the moment.  VME_OK with
  // `*length`, or the status of the query that failed.
  VMError measure(std::uint32_t *length);
  // The file's size as the platform has it, in all 64 bits, for messages;
  // false when it cannot be had (no such file, a directory).
  bool platformSize(std::uint64_t *size) const;

  // Whether the name is that of an existing directory.  The library counts
  // a directory as existing but cannot open it; the tool tells the user.
  bool isDirectory() const;
  // Whether the name is that of an existing file marked read-only.
  bool isReadOnly() const;

  FileSpec *spec() { return &spec_; }
  // The path as the user gave it, for messages.
  const std::string &path() const { return path_; }

 private:
  FileSpec spec_{};
  std::string path_;
  bool open_ = false;
};

// Fills `file` from `path` for command `cmd`; when the path names no file
// of its own (empty, a bare drive, too long for the 260-byte name, a name
// with characters the ANSI code page lacks, or a pattern with '*' or '?',
// which the tool does not expand), reports "qelvm: <cmd> <path>: <why>" and
// returns false.
bool initPath(LibFile &file, const std::string &cmd, const std::string &path);

// The library measures native files below 2^31 bytes only (see `measure`).
inline constexpr std::uint64_t kLibraryLimit = 0x80000000u;
// Reports a file whose length `measure` could not have: "larger than the
// 2 GiB the library handles" when the platform's size shows that, else the
// status.  Returns kExitFailure.
int failUnmeasured(const std::string &what, const LibFile &file, VMError status);

// --- 3. Inputs ---------------------------------------------------------------
// Fills `in` from `path` and opens it for reading, reporting a missing
// input, a directory, a failed open or a file the library cannot measure
// (2 GiB or more).  kExitOk, or the exit code of the failure it reported.
int openInput(const std::string &cmd, const std::string &path, LibFile &in);

// --- 4. OutputFile -------------------------------------------------------------
// A command's output OUT, written through a temporary file beside it (in
// OUT's directory, so that the final rename stays on one volume).  The
// temporary takes OUT's name only when commit() is reached; until then an
// existing OUT keeps its bytes, and a failure, a cancel or the end of the
// object removes the temporary.  Nothing partial is ever left under OUT's
// name.
class OutputFile {
 public:
  // The temporary's name prefix: "qel" (the tag's bytes), then the
  // platform's unique digits and ".tmp".
  static constexpr VMDWord kTempPrefix = 'q' | 'e' << 8 | 'l' << 16;

  OutputFile() = default;
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;
  ~OutputFile() { discard(); }

  // Fills OUT from `path`: a usable name that is not a directory, nor an
  // existing file marked read-only (Windows refuses to replace one, Wine
  // does not: the tool refuses it on both).  False after reporting why.
  bool init(const std::string &cmd, const std::string &path);
  // Makes the temporary beside OUT and opens it for writing.  kExitOk, or
  // the exit code of the failure it reported.
  int begin();
  // Writes out and closes the temporary, and renames it onto OUT (an
  // existing OUT is replaced).  kExitOk, or the exit code of the failure
  // it reported; the temporary is gone either way.
  int commit();
  // Removes the temporary if there is one.
  void discard();

  // The temporary (open for writing between begin() and commit()).
  LibFile &temp() { return temp_; }
  // OUT itself, for comparisons and messages; never opened.
  LibFile &target() { return target_; }
  // What a cancel leaves: "OUT unchanged" or "OUT not made".
  std::string untouched() const;

 private:
  std::string cmd_;
  LibFile target_;
  LibFile temp_;
  bool begun_ = false;
  bool existed_ = false;
};

// IN opened for reading and OUT filled, for a command that reads one file
// into another: OUT must not be IN, which writing it would destroy.
// kExitOk, or the exit code of the failure it reported.
int openInOut(const std::string &cmd, const std::string &inPath, const std::string &outPath,
              LibFile &in, OutputFile &out);

}  // namespace qelvm::tool
