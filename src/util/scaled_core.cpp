// Saturating 16-bit scaled arithmetic (platform-free).
#include "util/scaled_core.h"

#include <cstdint>

namespace qelvm {

namespace {
constexpr std::int32_t kMax = 32767;
constexpr std::int32_t kMin = -32767;
// A magnitude that saturates whatever z is added: the quotient by a c of 0.
constexpr std::int64_t kBeyond = std::int64_t{1} << 40;
}  // namespace

VMShort addSaturated(VMShort a, VMShort b, VMShort c) {
  // The widest sum, three times -32768 or -98304, fits in 32 bits, so the clamp sees the true
  // value; an exact -32768 also becomes -32767.
  const std::int32_t s = std::int32_t{a} + b + c;
  return static_cast<VMShort>(s > kMax ? kMax : s < kMin ? kMin : s);
}

VMShort scaleDivide(VMShort a, VMShort b, VMShort c, VMShort bias) {
  const std::int32_t p = std::int32_t{a} * b;  // |p| <= 2^30: no overflow
  // The bias joins the magnitude before the sign returns, so it acts alike on both signs: a*b of
  // -7 with bias 1 over 2 gives 8 / 2 = 4, then -4.
  const std::int32_t dividend = (p < 0 ? -p : p) + bias;
  const std::int32_t divisor = c < 0 ? -std::int32_t{c} : c;
  std::int32_t q;
  if (divisor != 0) q = dividend / divisor;
  else q = dividend > 0 ? kMax : dividend < 0 ? kMin : 0;
  if (q > kMax) q = kMax;
  return static_cast<VMShort>((c < 0) != (p < 0) ? -q : q);
}

VMShort scaleDivideRound(VMLong a, VMShort b, VMShort c, VMShort z, VMShort *result) {
  const std::int64_t p = std::int64_t{a} * b;
  const std::int64_t magnitude = p < 0 ? -p : p;
  const std::int64_t divisor = c < 0 ? -std::int64_t{c} : c;
  std::int64_t q;
  // Adding half the divisor before truncating rounds halves up in magnitude: 7 over 2 becomes (7 +
  // 1) / 2 = 4, and -7 over 2 gives -4.
  if (divisor != 0) q = (magnitude + divisor / 2) / divisor;
  else q = magnitude != 0 ? kBeyond : 0;
  const std::int64_t sum = ((c < 0) != (p < 0) ? -q : q) + z;
  if (sum > kMax) {
    *result = kMax;
    return 1;
  }
  if (sum < kMin) {
    *result = kMin;
    return -1;
  }
  *result = static_cast<VMShort>(sum);
  return 0;
}

}  // namespace qelvm
