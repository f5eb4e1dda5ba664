// Formatter core: every directive and edge case as one table.
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "format_args.h"
#include "util/format_core.h"

namespace {

using fmttest::Arena;
using fmttest::Args;

// One row of the table: args appends the slots the format consumes and puts the strings they point
// to into the arena.
struct Case {
  const char *format;
  std::function<void(Args &, Arena &)> args;
  std::string expected;  // may hold a 0 byte (%c of 0)
};

void none(Args &, Arena &) {}
auto i(std::uint32_t v) {
  return [v](Args &a, Arena &) { a.i(v); };
}
auto d(double v) {
  return [v](Args &a, Arena &) { a.d(v); };
}
// The text is captured by value and copied into the arena only when its row runs, since the 16-bit
// slot has to refer to the region that also holds the format.
auto s16(std::string s) {
  return [s](Args &a, Arena &m) { a.s16(m.put(s)); };
}
auto s32(std::string s) {
  return [s](Args &a, Arena &m) { a.s32(m.put(s)); };
}
auto null32() {
  return [](Args &a, Arena &) { a.i(0); };
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Several rows differ from printf. Zero padding goes before the sign (00-42), and with '-' it goes
// after the digits (42000). Fixed point cuts instead of rounding, so 2.999 at two places is 2.99;
// a precision of 0 or 12 gives ten places. From 4294967296 on, %f prints overflow. %c takes the
// low byte and ignores the width: 0x141 gives 0x41, 'A'. %lp takes two slots and prints the second
// one first.
const Case kCases[] = {
    // Text and the end of the format.
    {"", none, ""},
    {"plain\ntext", none, "plain\ntext"},
    {"%%", none, "%"},
    {"%i%d", i(7), "i7"},  // %i prints itself and takes no slot
    {"%X%h%n", none, "Xhn"},
    {"ab%", none, "ab"},
    {"ab%-0", none, "ab"},
    {"ab%5.3l", none, "ab"},
    // Integers.
    {"%d", i(static_cast<std::uint32_t>(-5)), "-5"},
    {"%d", i(0x80000000u), "-2147483648"},
    {"%ld", i(123), "123"},
    {"%05d", i(static_cast<std::uint32_t>(-42)), "00-42"},
    {"%-5d|", i(42), "42   |"},
    {"%-05d|", i(42), "42000|"},
    {"%+5d", i(7), "    7"},
    {"%+-5d", i(7), "-5d"},  // flags out of order: '-' is the conversion
    {"%.3d", i(7), "7"},
    {"%u", i(0xFFFFFFFFu), "4294967295"},
    {"%x", i(255), "ff"},
    {"%x", i(0), "0"},
    {"%o", i(8), "8"},
    {"%lx", i(0xDEADBEEFu), "deadbeef"},
    {"%6x", i(0xAB), "    ab"},
    // Fixed point.
    {"%f", d(1.5), "1.5000000000"},
    {"%.2f", d(2.999), "2.99"},
    {"%.0f", d(1.5), "1.5000000000"},
    {"%.12f", d(1.5), "1.5000000000"},
    {"%e", d(1.5), "1.5000000000"},
    {"%g", d(1.5), "1.5000000000"},
    {"%f", d(-0.25), "-0.2500000000"},
    {"%.1f", d(0.0), "0.0"},
    {"%8.1f", d(3.25), "     3.2"},
    {"%08.1f", d(-3.25), "0000-3.2"},
    {"%f", d(4294967295.5), "4294967295.5000000000"},
    {"%f", d(4294967296.0), "overflow"},
    {"%f", d(-1e300), "-overflow"},
    {"%5f", d(kNaN), "  nan"},
    {"%f", d(kInf), "inf"},
    {"%f", d(-kInf), "-inf"},
    // Strings.
    {"%ls", null32(), "(null)"},
    {"%8ls", null32(), "  (null)"},
    {"%.3ls", null32(), "(nu"},
    {"%ls", s32("far"), "far"},
    {"%s", s16("near"), "near"},
    {"%.1s", s16("ab"), "a"},
    {"%.0s|", s16("ab"), "|"},
    {"%5s", s16("ab"), "   ab"},
    {"%05s", s16("ab"), "   ab"},
    {"%-05s|", s16("ab"), "ab   |"},
    {"%s", s16("a\nb"), "a\r\nb"},
    {"%4s|", s16("\n"), "   \r\n|"},  // the inserted CR does not count
    {"%s%d", [](Args &a, Arena &m) { a.s16(m.put("ab")).i(9); }, "ab9"},  // 2-byte slot
    // Pointers.
    {"%p", i(0x1F), "  1f"},
    {"%0p", i(0x1F), "001f"},
    {"%-p|", i(0x1F), "  1f|"},
    {"%9p", i(0x12345), "12345"},
    {"%lp", [](Args &a, Arena &) { a.i(0x10).i(0x20); }, "  20:  10"},
    {"%0lp", [](Args &a, Arena &) { a.i(0xBEEF).i(0x1); }, "0001:beef"},
    // Characters.
    {"%c", i(65), "A"},
    {"%5c", i(0x141), "A"},
    {"%c", i(10), "\n"},
    {"%c", i(0), std::string(1, '\0')},
    // Mixed slots in order.
    {"%d %f %ls %c", [](Args &a, Arena &m) { a.i(1).d(0.5).s32(m.put("z")).i('!'); },
     "1 0.5000000000 z !"},
};

TEST(Format, DirectivesTable) {
  Arena arena;
  for (const Case &c : kCases) {
    // Each row starts the region afresh, so nothing may keep a pointer from the row before.
    arena.reset();
    Args args;
    const char *format = arena.put(c.format);
    c.args(args, arena);
    args.i(0xa5a5a5a5);  // a slot too many never changes the result
    // The 16 spare bytes hold the terminator and leave a margin for a result that is somewhat too
    // long, which then fails the checks below.
    std::string out(c.expected.size() + 16, '\xa5');
    const VMLong n = qelvm::formatText(out.data(), format, args.bytes.data());
    EXPECT_EQ(n, static_cast<VMLong>(c.expected.size())) << c.format;
    // Compared by length, not as a C string, so the 0 byte that %c of 0 writes counts as text.
    EXPECT_EQ(out.substr(0, c.expected.size()), c.expected) << c.format;
    EXPECT_EQ(out[c.expected.size()], '\0') << c.format;
    // The byte after the terminator must still be the fill: nothing is written past the end.
    EXPECT_EQ(out[c.expected.size() + 1], '\xa5') << c.format;
  }
}

// The sign, ten integer digits, the point and ten decimals: 1 + 10 + 1 + 10 = 22.
TEST(Format, LongestFixedPointTextIs22Characters) {
  Arena arena;
  Args args;
  args.d(-4294967295.999);
  std::string out(40, '\xa5');
  EXPECT_EQ(qelvm::formatText(out.data(), arena.put("%f"), args.bytes.data()), 22);
  // Only the part up to the point is compared, because a double this large cannot hold .999
  // exactly and its last decimals differ.
  EXPECT_EQ(out.substr(0, 12), "-4294967295.");
}

}  // namespace
