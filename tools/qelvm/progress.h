// The progress display of a long transfer, on stdout.
//
// On a console: one line redrawn in place (bar, percentage, bytes, rate),
// at most every kRedrawSeconds and once at the end, each time in a single
// console write.  A console write is slow whatever its length (tens of
// milliseconds under Wine in a terminal), so the display costs a few
// writes a second however fast the transfer runs.  Elsewhere (a pipe, a
// file): a plain line at every tenth of the way.
//
// A report of the whole amount is held back until finish(): the library's
// last progress call after a cancel or a failure also says "all of it".
#pragma once

#include <cstdint>

#include <string>

#include "cli.h"

namespace qelvm::tool {

class Progress {
 public:
  // Seconds between two redraws on a console.
  static constexpr double kRedrawSeconds = 0.2;

  Progress();
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

  // `done` of `total` bytes so far.
  void update(std::uint64_t total, std::uint64_t done);
  // Ends the display.  With `completed` the line of the whole transfer is
  // the last one; without, the display stops where the transfer stopped.
  // Nothing is shown for a transfer that never reported.
  void finish(bool completed);
  // Seconds since the display was made.
  double seconds() const { return clock_.seconds(); }

 private:
  // One line in one console write; the last one ends the line.
  void draw(std::uint64_t done, bool last);
  std::string figures(std::uint64_t done) const;
  void writeConsole(const std::string &text);

  void *console_ = nullptr;      // the console's output handle, or null
  unsigned columns_ = 0;         // the console's width, 0 until the first line
  bool reported_ = false;        // update() was called
  bool drawn_ = false;           // a console line is on the screen
  std::size_t drawnLength_ = 0;  // its characters
  std::uint64_t total_ = 0;
  std::uint64_t done_ = 0;  // the last report short of the whole amount
  unsigned lastTenth_ = ~0u;
  double lastDraw_ = 0;  // seconds at the last redraw
  Stopwatch clock_;
};

}  // namespace qelvm::tool
