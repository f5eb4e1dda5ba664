// The progress display: a line redrawn in place on a console, a line per
// tenth elsewhere.
#include "progress.h"

#include <cstdio>

#include <windows.h>

namespace qelvm::tool {

namespace {

constexpr unsigned kBarWidth = 30;

}  // namespace

Progress::Progress() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  if (out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode)) console_ = out;
}

void Progress::update(std::uint64_t total, std::uint64_t done) {
  reported_ = true;
  total_ = total;
  if (done >= total) return;  // held back until finish()
  done_ = done;
  if (console_) {
    // The first line after one interval, so that a short transfer draws
    // only its final line.
    double now = clock_.seconds();
    if (now - lastDraw_ >= kRedrawSeconds) {
      draw(done, false);
      lastDraw_ = now;
    }
  } else {
    unsigned tenth = static_cast<unsigned>(done * 10 / total);
    if (tenth != lastTenth_) {
      std::printf("%3u%%  %s\n", static_cast<unsigned>(done * 100 / total), figures(done).c_str());
      std::fflush(stdout);
      lastTenth_ = tenth;
    }
  }
}

void Progress::finish(bool completed) {
  if (!reported_) return;
  if (console_) {
    // Without completion, the line is brought up to where the transfer
    // stopped, if one was drawn at all.
    if (completed || drawn_) draw(completed ? total_ : done_, true);
    drawn_ = false;
    drawnLength_ = 0;
  } else if (completed) {
    std::printf("100%%  %s\n", figures(total_).c_str());
    std::fflush(stdout);
  }
  reported_ = false;
}

std::string Progress::figures(std::uint64_t done) const {
  return groupDigits(done) + " / " + groupDigits(total_) + " bytes  " +
         formatRate(done, clock_.seconds());
}

void Progress::draw(std::uint64_t done, bool last) {
  // The console's width, asked at the first line (a console call costs as
  // much as a line; a short transfer draws only one).
  if (columns_ == 0) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    columns_ = GetConsoleScreenBufferInfo(console_, &info) && info.dwSize.X > 0
                   ? static_cast<unsigned>(info.dwSize.X)
                   : 80;
  }
  unsigned pct = total_ ? static_cast<unsigned>(done * 100 / total_) : 100;
  char head[16];
  std::snprintf(head, sizeof head, "%3u%%  ", pct);
  std::string text = head + figures(done);
  // The bar when the line still fits the console; the line never wraps.
  if (text.size() + kBarWidth + 4 < columns_) {
    unsigned filled = pct * kBarWidth / 100;
    text = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " + text;
  }
  if (text.size() + 1 >= columns_) text.resize(columns_ > 1 ? columns_ - 2 : 0);
  std::size_t length = text.size();
  // Blanks cover what a longer earlier line left.
  if (length < drawnLength_) text += std::string(drawnLength_ - length, ' ');
  writeConsole("\r" + text + (last ? "\n" : ""));
  drawnLength_ = length;
  drawn_ = true;
}

void Progress::writeConsole(const std::string &text) {
  std::fflush(stdout);  // what the C runtime holds goes first
  DWORD written;
  WriteConsoleA(console_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace qelvm::tool
